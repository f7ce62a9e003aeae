/*
 * Keeps the rooms' last values and the recent requests behind one mutex. Apply changes values,
 * Record files the outcome, counts it and raises version_, and ToJson takes one consistent
 * snapshot of both. version_ only moves in Record, so a changed value shows up as a new version
 * once its request has been recorded.
 */
#include "BoxState.h"

#include "BoxText.h"

namespace {

// Rejected falls through to the shared return, so any value not listed also reads "rejected".
const char* OutcomeName(BoxOutcome outcome) {
  switch (outcome) {
    case BoxOutcome::Kept: return "kept";
    case BoxOutcome::Ignored: return "ignored";
    case BoxOutcome::Unauthorised: return "unauthorised";
    case BoxOutcome::Rejected: break;
  }
  return "rejected";
}

}  // namespace

BoxState::Applied BoxState::Apply(const BoxCommand& command) {
  std::lock_guard lock(mutex_);
  // Rooms 8..15 return before any index is used, which keeps rooms_[*command.room] in bounds.
  if (command.room && *command.room >= kBoxRoomCount) return Applied::RoomNotOnThisBox;
  // Only the quantities the command carries are overwritten. Sending R=50 to a room holding G=20
  // leaves G at 20.
  auto setRoom = [&](Room& room) {
    for (std::size_t i = 0; i < kBoxParameterCount; ++i)
      if (command.values[i]) room[i] = command.values[i];
  };
  if (command.room) {
    setRoom(rooms_[*command.room]);
  } else {
    for (Room& room : rooms_) setRoom(room);
  }
  return Applied::Kept;
}

void BoxState::Record(BoxRequestRecord record) {
  std::lock_guard lock(mutex_);
  // A request may carry any bytes; the state only ever holds text that shows.
  record.path = ShowableRequestText(record.path, kRecordedQueryLimit);
  record.query = ShowableRequestText(record.query, kRecordedQueryLimit);
  // Counted here, from the record, so that the counters and the list always agree.
  switch (record.outcome) {
    case BoxOutcome::Kept: ++accepted_; break;
    case BoxOutcome::Ignored: ++ignored_; break;
    case BoxOutcome::Unauthorised: ++unauthorised_; break;
    case BoxOutcome::Rejected: ++rejected_; break;
  }
  recent_.push_back(std::move(record));
  // Keeps only the 20 newest records; the oldest goes first.
  if (recent_.size() > kRecentLimit) recent_.pop_front();
  ++version_;
}

nlohmann::json BoxState::ToJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json rooms = nlohmann::json::array();
  for (std::size_t r = 0; r < rooms_.size(); ++r) {
    nlohmann::json room = {{"room", r}};
    for (std::size_t i = 0; i < kBoxParameterCount; ++i) {
      const auto& value = rooms_[r][i];
      // A quantity never received shows as null.
      room[std::string(kBoxParameters[i].name)] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    }
    rooms.push_back(std::move(room));
  }
  nlohmann::json recent = nlohmann::json::array();
  for (const BoxRequestRecord& record : recent_)
    recent.push_back({{"outcome", OutcomeName(record.outcome)}, {"path", record.path}, {"query", record.query}, {"status", record.status}, {"session", record.session}});
  return {{"version", version_},   {"rooms", std::move(rooms)}, {"accepted", accepted_},   {"ignored", ignored_},
          {"rejected", rejected_}, {"unauthorised", unauthorised_}, {"recent", std::move(recent)}};
}

#pragma once
// What the box remembers: for each of its eight rooms the last value received for every
// quantity, and a short record of the latest requests for the live page. The HTTP
// server's threads apply requests while the page reads, hence the lock.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "BoxCommand.h"

enum class BoxOutcome { Kept, Ignored, Rejected, Unauthorised };

struct BoxRequestRecord {
  BoxOutcome outcome = BoxOutcome::Rejected;
  std::string path;     // both kept as valid UTF-8 (other bytes as "%XX"), cut to a
  std::string query;    // bounded length
  int status = 0;
  bool session = false;  // carried a session cookie this box had issued
};

class BoxState {
 public:
  enum class Applied { Kept, RoomNotOnThisBox };

  // A request without a room sets every room; one for a room this box lacks (8..15,
  // which the protocol allows) changes nothing.
  Applied Apply(const BoxCommand& command);
  void Record(BoxRequestRecord record);
  // {"version":N,"rooms":[{"room":0,"R":null,...},...],"accepted":N,"ignored":N,
  //  "rejected":N,"unauthorised":N,"recent":[{"outcome":"kept","path":..,"query":..,
  //  "status":200,"session":true},...]}
  nlohmann::json ToJson() const;

  static constexpr std::size_t kRecentLimit = 20;
  static constexpr std::size_t kRecordedQueryLimit = 200;

 private:
  using Room = std::array<std::optional<std::int64_t>, kBoxParameterCount>;

  mutable std::mutex mutex_;
  std::array<Room, kBoxRoomCount> rooms_{};
  std::uint64_t version_ = 0;  // counts every change the page may have to show
  std::uint64_t accepted_ = 0;
  std::uint64_t ignored_ = 0;
  std::uint64_t rejected_ = 0;
  std::uint64_t unauthorised_ = 0;
  std::deque<BoxRequestRecord> recent_;
};

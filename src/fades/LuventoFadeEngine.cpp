#include "fades/LuventoFadeEngine.h"

#include <algorithm>
#include <cmath>

#include "model/LuventoInstallationMgr.h"
#include "platform/CLocale.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

namespace {

// Value reports of a fade's request: "value changed", a good value.
constexpr std::int32_t kValueCode = 1;
constexpr std::int32_t kStatusGood = 192;

FileTime Ticks(std::chrono::milliseconds ms) { return static_cast<FileTime>(ms.count()) * filetime::kPerMillisecond; }

}  // namespace

CLuventoFadeEngine::CLuventoFadeEngine(CLuventoInstallationMgr& installations, ILuventoMessageOutput& messages,
                                       ILuventoValueReports& reports, const IClock& clock)
    : installations_(&installations), messages_(&messages), reports_(&reports), clock_(&clock) {}

CLuventoFadeEngine::~CLuventoFadeEngine() {
  for (const auto& [gid, fade] : fades_)
    if (CLuventoInstallation* installation = installations_->Find(gid);
        installation && installation->GetFadeWatch() == this)
      installation->SetFadeWatch(nullptr);
}

void CLuventoFadeEngine::SetRate(std::uint32_t requestsPerSecond) {
  rate_ = requestsPerSecond == 0 ? kDefaultRate : requestsPerSecond;
}

bool CLuventoFadeEngine::FadeTo(CLuventoInstallation& installation, const std::vector<CLuventoFadeTarget>& targets,
                                std::chrono::milliseconds duration) {
  if (!installation.IsConnected() || targets.empty()) return false;
  for (const CLuventoFadeTarget& target : targets) {
    const CLuventoDataPoint* point = installation.GetDataPointByType(target.type);
    if (!point || !installation.BuildQuery(*point)) return false;
    if (target.type == LuventoTypeStartSequence || target.type == LuventoTypeSequenceName ||
        target.type == LuventoTypeExt)
      return false;  // switches and names do not glide
  }
  const FileTime now = clock_->Now();
  const GUID gid = installation.GetGid();
  auto [it, added] = fades_.try_emplace(gid, now, filetime::kPerSecond / rate_);
  CLuventoFade& fade = it->second;
  duration = std::clamp(duration, kShortest, kLongest);
  // The groups in the order first named; each glides from where its values stand now.
  std::vector<int> groups;
  for (const CLuventoFadeTarget& target : targets)
    if (int group = LuventoParameterGroup(target.type); std::find(groups.begin(), groups.end(), group) == groups.end())
      groups.push_back(group);
  for (int group : groups) {
    std::vector<int> types = LuventoGroupTypes(group);
    std::vector<double> from, to;
    for (int type : types) from.push_back(std::round(installation.GetDataPointByType(type)->GetValue()));
    to = fade.TargetOf(group).value_or(from);
    for (const CLuventoFadeTarget& target : targets) {
      if (LuventoParameterGroup(target.type) != group) continue;
      const CLuventoDataPoint* point = installation.GetDataPointByType(target.type);
      const std::size_t i =
          static_cast<std::size_t>(std::find(types.begin(), types.end(), target.type) - types.begin());
      to[i] = std::round(std::clamp(target.value, point->GetMinimum(), point->GetMaximum()));
    }
    fade.Glide(group, std::move(types), std::move(from), std::move(to), now, Ticks(duration));
  }
  installation.SetFadeWatch(this);
  nextDue_ = std::min(nextDue_, fade.NextDueAt());
  return true;
}

void CLuventoFadeEngine::End(const GUID& installation) {
  if (!fades_.count(installation)) return;
  Finish(installation, installations_->Find(installation), true);
}

void CLuventoFadeEngine::EndAll() {
  while (!fades_.empty()) {
    const GUID gid = fades_.begin()->first;
    Finish(gid, installations_->Find(gid), true);
  }
}

void CLuventoFadeEngine::WriteArrived(CLuventoInstallation& installation, int type) {
  auto it = fades_.find(installation.GetGid());
  if (it == fades_.end()) return;
  if (type == LuventoTypeStartSequence) {
    Finish(it->first, &installation, true);
    return;
  }
  if (it->second.EndTrack(LuventoParameterGroup(type)) && it->second.Empty()) Finish(it->first, &installation, true);
}

void CLuventoFadeEngine::Run() {
  const FileTime now = clock_->Now();
  if (now < lastRunAt_) {
    // The system clock went back (a manual setting, a large correction): the fades would
    // stand still for as long; they go on from where they were instead.
    nextDue_ = CLuventoFade::kNever;
    for (auto& [gid, fade] : fades_) {
      fade.ShiftBack(lastRunAt_ - now);
      nextDue_ = std::min(nextDue_, fade.NextDueAt());
    }
  }
  lastRunAt_ = now;
  if (now < nextDue_) return;
  FileTime next = CLuventoFade::kNever;
  std::vector<std::pair<GUID, bool>> finished;  // with whether it was cut short
  for (auto& [gid, fade] : fades_) {
    if (fade.NextDueAt() > now) {
      next = std::min(next, fade.NextDueAt());
      continue;
    }
    CLuventoInstallation* installation = installations_->Find(gid);
    if (!installation || !installation->IsConnected()) {
      finished.emplace_back(gid, true);
      continue;
    }
    std::optional<CLuventoFade::Step> step = fade.TakeStep(now);
    if (step && !Send(*installation, fade, *step)) {
      finished.emplace_back(gid, true);  // the write right was taken away meanwhile
      continue;
    }
    if (fade.Empty()) {
      finished.emplace_back(gid, false);  // its last request said what it sent
      continue;
    }
    next = std::min(next, fade.NextDueAt());
  }
  nextDue_ = next;
  for (const auto& [gid, early] : finished) Finish(gid, installations_->Find(gid), early);
}

bool CLuventoFadeEngine::Send(CLuventoInstallation& installation, CLuventoFade& fade, const CLuventoFade::Step& step) {
  const GUID gid = installation.GetGid();
  // Only the quantities whose value moved are reported on the way (a colour fade that
  // moves red alone does not report green, blue and white ten times a second); the last
  // request reports them all.
  std::vector<std::pair<GUID, int>> moved;
  for (std::size_t i = 0; i < step.types.size(); ++i) {
    CLuventoDataPoint* point = installation.GetDataPointByType(step.types[i]);
    if (point->GetValue() == step.values[i] && !step.last) continue;
    point->SetValue(step.values[i]);
    moved.emplace_back(point->GetGid(), step.types[i]);
  }
  for (const auto& [point, type] : moved) reports_->NotifyDataPointChanged(gid, point);
  if (step.last) Summarise(installation, fade, false);
  // The reports name the owner and the data points, never the fade, which may be gone by
  // the time the box answers.
  ILuventoValueReports* reports = reports_;
  auto report = [reports, moved](bool ok, const std::vector<CLuventoBoxSentValue>& sent) {
    if (!ok) return;
    for (const auto& [point, type] : moved)
      if (const std::optional<double> value = SentValueOf(sent, type))
        reports->SendValue(point, kValueCode, kStatusGood, Variant(static_cast<std::int32_t>(std::lround(*value))));
  };
  // A request of the group is always let in (it takes the waiting one's place); only a
  // group that may no longer be written is refused, and that ends the fade.
  return installation.SendFadeStep(step.group, report, step.first || step.last);
}

void CLuventoFadeEngine::Summarise(const CLuventoInstallation& installation, const CLuventoFade& fade, bool early) {
  const double seconds =
      std::round(static_cast<double>(clock_->Now() - fade.StartedAt()) / filetime::kPerMillisecond / 100.0) / 10.0;
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(early ? IDS_FADE_ENDED : IDS_FADE_SENT).c_str(),
                                          UrlWithoutPassword(installation.GetUrl()).c_str(),
                                          FormatDoubleC(seconds).c_str(), fade.RequestCount()),
                               colours::kTraffic);
}

void CLuventoFadeEngine::Finish(const GUID& gid, CLuventoInstallation* installation, bool early) {
  auto it = fades_.find(gid);
  if (it == fades_.end()) return;
  CLuventoFade fade = std::move(it->second);
  fades_.erase(it);
  if (!installation) return;
  if (installation->GetFadeWatch() == this) installation->SetFadeWatch(nullptr);
  if (early && fade.RequestCount() > 0) Summarise(*installation, fade, true);
}

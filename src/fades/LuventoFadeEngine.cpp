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

SteadyTime Ticks(std::chrono::milliseconds ms) {
  return static_cast<SteadyTime>(ms.count()) * filetime::kPerMillisecond;
}

}  // namespace

CLuventoFadeEngine::CLuventoFadeEngine(CLuventoInstallationMgr& installations, ILuventoMessageOutput& messages,
                                       ILuventoValueReports& reports, const IClock& clock)
    : installations_(&installations), messages_(&messages), reports_(&reports), clock_(&clock) {}

CLuventoFadeEngine::~CLuventoFadeEngine() {
  for (const auto& [gid, running] : fades_)
    if (CLuventoInstallation* installation = installations_->Find(gid);
        installation && installation->GetFadeWatch() == this)
      installation->SetFadeWatch(nullptr);
}

void CLuventoFadeEngine::SetRate(std::uint32_t requestsPerSecond) {
  rate_ = requestsPerSecond == 0 ? kDefaultRate : requestsPerSecond;
}

namespace {

// The colour channels, the colour temperature and x/y: one of them is what the box shows.
bool IsColourKind(int group) {
  return group == LuventoTypeRed || group == LuventoTypeColorTemperature || group == LuventoTypeX;
}
constexpr int kColourKinds[] = {LuventoTypeRed, LuventoTypeColorTemperature, LuventoTypeX};

}  // namespace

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
  const SteadyTime now = clock_->Steady();
  const GUID gid = installation.GetGid();
  auto [it, added] = fades_.try_emplace(gid, Running{CLuventoFade(now, filetime::kPerSecond / rate_)});
  CLuventoFade& fade = it->second.fade;
  duration = std::clamp(duration, kShortest, kLongest);
  // The groups in the order first named; each glides from where its values stand now.
  std::vector<int> groups;
  for (const CLuventoFadeTarget& target : targets)
    if (int group = LuventoParameterGroup(target.type); std::find(groups.begin(), groups.end(), group) == groups.end())
      groups.push_back(group);
  // A colour kind glided to takes the box from the others: their glides end here.
  for (int group : groups)
    if (IsColourKind(group))
      for (int other : kColourKinds)
        if (std::find(groups.begin(), groups.end(), other) == groups.end()) fade.EndTrack(other);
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
  Plan(gid, it->second);
  return true;
}

void CLuventoFadeEngine::Plan(const GUID& installation, Running& running) {
  running.plan = ++plans_;
  const SteadyTime at = running.fade.NextDueAt();
  if (at != CLuventoFade::kNever) due_.push({at, installation, running.plan});
  // Fades planned again and again (a quantity written anew while it glides) leave their
  // old entries behind until those come up: past a bound the heap is made anew.
  if (due_.size() > 2 * fades_.size() + 64) {
    decltype(due_) fresh;
    for (auto& [gid, each] : fades_) {
      each.plan = ++plans_;
      if (const SteadyTime next = each.fade.NextDueAt(); next != CLuventoFade::kNever)
        fresh.push({next, gid, each.plan});
    }
    due_ = std::move(fresh);
  }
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
  CLuventoFade& fade = it->second.fade;
  const int group = LuventoParameterGroup(type);
  bool ended = fade.EndTrack(group);
  if (IsColourKind(group))
    for (int other : kColourKinds) ended = fade.EndTrack(other) || ended;
  if (!ended) return;
  if (fade.Empty()) {
    Finish(it->first, &installation, true);
    return;
  }
  Plan(it->first, it->second);
}

void CLuventoFadeEngine::Run() {
  const SteadyTime now = clock_->Steady();
  std::vector<std::pair<GUID, bool>> finished;  // with whether it was cut short
  while (!due_.empty() && due_.top().at <= now) {
    const Due entry = due_.top();
    due_.pop();
    auto it = fades_.find(entry.installation);
    if (it == fades_.end() || it->second.plan != entry.plan) continue;  // ended or planned anew since
    CLuventoFade& fade = it->second.fade;
    CLuventoInstallation* installation = installations_->Find(entry.installation);
    if (!installation || !installation->IsConnected()) {
      finished.emplace_back(entry.installation, true);
      continue;
    }
    std::optional<CLuventoFade::Step> step = fade.TakeStep(now);
    if (step && !Send(*installation, fade, *step)) {
      finished.emplace_back(entry.installation, true);  // the write right was taken away meanwhile
      continue;
    }
    if (fade.Empty()) {
      finished.emplace_back(entry.installation, false);  // its last request said what it sent
      continue;
    }
    Plan(entry.installation, it->second);
  }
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
      std::round(static_cast<double>(clock_->Steady() - fade.StartedAt()) / filetime::kPerMillisecond / 100.0) / 10.0;
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(early ? IDS_FADE_ENDED : IDS_FADE_SENT).c_str(),
                                          UrlWithoutPassword(installation.GetUrl()).c_str(),
                                          FormatDoubleC(seconds).c_str(), fade.RequestCount()),
                               colours::kTraffic);
}

void CLuventoFadeEngine::Finish(const GUID& gid, CLuventoInstallation* installation, bool early) {
  auto it = fades_.find(gid);
  if (it == fades_.end()) return;
  CLuventoFade fade = std::move(it->second.fade);
  fades_.erase(it);  // its entries in the heap are left out when they come up
  if (!installation) return;
  if (installation->GetFadeWatch() == this) installation->SetFadeWatch(nullptr);
  if (early && fade.RequestCount() > 0) Summarise(*installation, fade, true);
}

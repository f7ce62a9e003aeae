#include "fades/LuventoFade.h"

#include <algorithm>
#include <cmath>

#include "fades/FadeCurve.h"

namespace {

// Far enough below a whole number that a value computed a hair short of it still counts.
constexpr double kWholeSlack = 1e-7;

double CutTowards(double value, double from, double to) {
  return to >= from ? std::floor(value + kWholeSlack) : std::ceil(value - kWholeSlack);
}

}  // namespace

void CLuventoFade::Glide(int group, std::vector<int> types, std::vector<double> from, std::vector<double> to,
                         SteadyTime now, SteadyTime duration) {
  // The quantities of one command arrive one by one: a write that comes within a period of
  // the track's start, before it has sent anything, from the same values, joins it instead
  // of starting it later. A later command starts afresh, however slow the old track was.
  SteadyTime start = now;
  if (const Track* old = FindTrack(group); old && now - old->start < period_ && !old->requested && old->from == from)
    start = old->start;
  EndTrack(group);
  Track track{
      group, std::move(types), std::move(from), std::move(to), {}, start, start + std::max<SteadyTime>(duration, 1)};
  track.sent = track.from;
  tracks_.push_back(std::move(track));
  if (nextSlot_ == 0) nextSlot_ = start_ + period_;
}

bool CLuventoFade::EndTrack(int group) {
  auto it = std::find_if(tracks_.begin(), tracks_.end(), [group](const Track& t) { return t.group == group; });
  if (it == tracks_.end()) return false;
  tracks_.erase(it);
  return true;
}

const CLuventoFade::Track* CLuventoFade::FindTrack(int group) const {
  auto it = std::find_if(tracks_.begin(), tracks_.end(), [group](const Track& t) { return t.group == group; });
  return it == tracks_.end() ? nullptr : &*it;
}

std::optional<std::vector<double>> CLuventoFade::TargetOf(int group) const {
  const Track* track = FindTrack(group);
  if (!track) return std::nullopt;
  return track->to;
}

double CLuventoFade::Progress(const Track& track, SteadyTime now) {
  if (now >= track.end) return 1.0;
  if (now <= track.start) return 0.0;
  return static_cast<double>(now - track.start) / static_cast<double>(track.end - track.start);
}

std::vector<double> CLuventoFade::WholeValuesAt(const Track& track, SteadyTime now) {
  const double progress = Progress(track, now);
  std::vector<double> values;
  for (std::size_t i = 0; i < track.types.size(); ++i) {
    if (progress >= 1.0) {
      values.push_back(track.to[i]);
      continue;
    }
    const double v = fade_curve::ValueAt(fade_curve::ScaleOf(track.types[i]), track.from[i], track.to[i], progress);
    values.push_back(CutTowards(v, track.from[i], track.to[i]));
  }
  return values;
}

SteadyTime CLuventoFade::NextChangeAt(const Track& track) {
  double earliest = 1.0;
  for (std::size_t i = 0; i < track.types.size(); ++i) {
    const double from = track.from[i], to = track.to[i], sent = track.sent[i];
    if (sent == to) continue;
    // The next whole number on the way: the value is cut towards the start, so it shows
    // once the glide has reached it.
    const double next = to > from ? sent + 1.0 : sent - 1.0;
    earliest = std::min(earliest, fade_curve::ProgressAt(fade_curve::ScaleOf(track.types[i]), from, to, next));
  }
  const double span = static_cast<double>(track.end - track.start);
  const auto offset = static_cast<SteadyTime>(std::floor(earliest * span));
  return std::min(track.start + offset, track.end);
}

SteadyTime CLuventoFade::SlotAtOrAfter(SteadyTime t) const {
  if (t <= nextSlot_) return nextSlot_;
  const SteadyTime slots = (t - start_ + period_ - 1) / period_;
  return start_ + slots * period_;
}

SteadyTime CLuventoFade::NextDueAt() const {
  SteadyTime due = kNever;
  for (const Track& track : tracks_) due = std::min(due, NextChangeAt(track));
  return due == kNever ? kNever : SlotAtOrAfter(due);
}

std::optional<CLuventoFade::Step> CLuventoFade::TakeStep(SteadyTime now) {
  if (tracks_.empty() || now < nextSlot_) return std::nullopt;
  // This slot is used whether or not it carries a request; the next one follows it.
  nextSlot_ = SlotAtOrAfter(now + 1);
  Track* chosen = nullptr;
  std::vector<double> chosenValues;
  for (Track& track : tracks_) {
    std::vector<double> values = WholeValuesAt(track, now);
    // Unchanged values wait, except a target that was never sent, once its time has come.
    if (values == track.sent && (track.requested || now < track.end)) continue;
    if (!chosen || track.sentAt < chosen->sentAt) {
      chosen = &track;
      chosenValues = std::move(values);
    }
  }
  std::optional<Step> step;
  if (chosen) {
    chosen->sent = chosenValues;
    chosen->sentAt = now;
    chosen->requested = true;
    step = Step{chosen->group, chosen->types, std::move(chosenValues), requests_ == 0, false};
    ++requests_;
    step->last = std::all_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return Arrived(t); });
  }
  // A track that stands at its target at its end has done its work.
  std::erase_if(tracks_, [now](const Track& t) { return now >= t.end && Arrived(t); });
  return step;
}

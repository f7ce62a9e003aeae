#pragma once
// One installation's fade, as a plan without any sending: each parameter group written
// with a fade time glides on a track of its own from where it stood to its target, and
// the tracks share the box's pace. A request may go at the fade's slots only (one every
// period, counted from the fade's start), carries one group, and goes only when a whole
// number the box takes has changed. Values are cut towards where the track started, so
// the target is reached at the track's end and not before; a track whose values never
// change (the target is where it stood) still sends its target at its end, since the box
// may not show what the data points hold. Times are on the steady clock.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Clock.h"

class CLuventoFade {
 public:
  static constexpr SteadyTime kNever = ~SteadyTime{0};

  // What a slot sends: the group's quantities and the whole values they take now.
  struct Step {
    int group;
    std::vector<int> types;
    std::vector<double> values;
    bool first;  // the fade's first request
    bool last;   // after it, every track stands at its target
  };

  CLuventoFade(SteadyTime start, SteadyTime period) : start_(start), period_(period > 0 ? period : 1) {}

  // Starts the group's track anew: from the whole values `from` to the whole values `to`
  // over `duration` from `now`; a track of the group already gliding ends where it stands.
  void Glide(int group, std::vector<int> types, std::vector<double> from, std::vector<double> to, SteadyTime now,
             SteadyTime duration);
  // The group's track ends where it stands; false when it had none.
  bool EndTrack(int group);
  bool HasTrack(int group) const { return FindTrack(group) != nullptr; }
  // The values the group's track glides to; none when it has no track.
  std::optional<std::vector<double>> TargetOf(int group) const;
  bool Empty() const { return tracks_.empty(); }

  // When the next request may have to go: a slot at which a whole value has changed (or a
  // track has come to its end); kNever when nothing is left to do.
  SteadyTime NextDueAt() const;
  // At `now`: the request of the slot, when one is due; the slots up to `now` are used up.
  // Tracks at their end leave the fade.
  std::optional<Step> TakeStep(SteadyTime now);

  SteadyTime StartedAt() const { return start_; }
  int RequestCount() const { return requests_; }

 private:
  struct Track {
    int group;
    std::vector<int> types;
    std::vector<double> from, to, sent;
    SteadyTime start, end;
    SteadyTime sentAt = 0;   // when the track last had a request: the longest waiting goes first
    bool requested = false;  // the track has had a request
  };

  const Track* FindTrack(int group) const;
  static double Progress(const Track& track, SteadyTime now);
  // The whole values of the track at `now`, each cut towards its start.
  static std::vector<double> WholeValuesAt(const Track& track, SteadyTime now);
  // When the track's whole values change next (its end at the latest).
  static SteadyTime NextChangeAt(const Track& track);
  static bool Arrived(const Track& track) { return track.requested && track.sent == track.to; }
  // The first slot at or after `t`.
  SteadyTime SlotAtOrAfter(SteadyTime t) const;

  SteadyTime start_;
  SteadyTime period_;
  SteadyTime nextSlot_ = 0;  // slots before it are used up
  std::vector<Track> tracks_;
  int requests_ = 0;
};

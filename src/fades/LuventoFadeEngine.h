#pragma once
// The fades of the open project: per installation at most one (its quantities may glide
// on tracks of their own), driven by the program's loop. A fade stores the values it
// sends into the data points, so the grid, the station and the project file follow it;
// it sends through the installation's request queue (a waiting request of the same group
// gives way to the newer one), at most "FadeRate" requests a second per box and only
// when a whole value changes. Any other write to a gliding quantity ends its track where
// it stands; since the colour channels, the colour temperature and x/y compete for what
// the box shows, a write (or fade) of one colour kind ends the glides of the others;
// lightness and ACV stay independent. A disconnected or deleted installation ends its
// fade.
//
// The fades wait in order of their next due time (a heap), so that a wake-up costs what
// is due, not the number of fades. Every time is on the steady clock.
//
// In the Luvento list a fade shows its first request, a line with the number of its
// requests and the time they took, and its last request; the ones between are counted.
// Failures are listed as every request's are.
#include <chrono>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "fades/LuventoFade.h"
#include "model/LuventoBoxHost.h"
#include "model/LuventoFadeWatch.h"
#include "model/LuventoValueReports.h"
#include "platform/Clock.h"
#include "platform/Guid.h"

class CLuventoInstallation;
class CLuventoInstallationMgr;

// A quantity (LuventoType) and the value it glides to.
struct CLuventoFadeTarget {
  int type;
  double value;
};

class CLuventoFadeEngine final : public ILuventoFadeWatch {
 public:
  static constexpr std::uint32_t kDefaultRate = 10;
  static constexpr std::chrono::milliseconds kShortest{100};
  static constexpr std::chrono::milliseconds kLongest{24LL * 60 * 60 * 1000};

  // reports: where the station's value reports and the views' updates go.
  CLuventoFadeEngine(CLuventoInstallationMgr& installations, ILuventoMessageOutput& messages,
                     ILuventoValueReports& reports, const IClock& clock);
  // Leaves the installations without a watch; no message.
  ~CLuventoFadeEngine() override;
  CLuventoFadeEngine(const CLuventoFadeEngine&) = delete;
  CLuventoFadeEngine& operator=(const CLuventoFadeEngine&) = delete;

  // Requests a second per box (0: the default); fades already running keep their pace.
  void SetRate(std::uint32_t requestsPerSecond);
  std::uint32_t GetRate() const { return rate_; }

  // The quantities glide from where they stand to the targets (clamped into the data
  // points' bounds, whole numbers) over `duration` (held within kShortest..kLongest);
  // quantities of the same group not named keep the values they glide to. False, with
  // nothing changed, when the installation is not connected or a quantity may not be
  // written: the caller writes the values as it would without a fade.
  bool FadeTo(CLuventoInstallation& installation, const std::vector<CLuventoFadeTarget>& targets,
              std::chrono::milliseconds duration);
  // The installation's fade ends where it stands (a sequence's next step, a stop).
  void End(const GUID& installation);
  void EndAll();
  bool IsFading(const GUID& installation) const { return fades_.count(installation) != 0; }
  std::size_t Count() const { return fades_.size(); }

  // Sends what is due at the steady clock's time.
  void Run();
  // When Run has something to do next (steady clock); CLuventoFade::kNever when no fade
  // runs. May be early, never late.
  SteadyTime NextDueAt() const { return due_.empty() ? CLuventoFade::kNever : due_.top().at; }

  // ILuventoFadeWatch: another write ends the written quantities' track where it stands.
  void WriteArrived(CLuventoInstallation& installation, int type) override;

 private:
  struct Running {
    CLuventoFade fade;
    std::uint64_t plan = 0;  // the number of its entry in due_ that counts
  };
  // An entry of the heap; one whose plan is not its fade's any more is left out when it
  // comes up.
  struct Due {
    SteadyTime at;
    GUID installation;
    std::uint64_t plan;
    bool operator>(const Due& o) const { return at > o.at; }
  };

  // Puts the fade into the heap at its next due time (nothing when it has none).
  void Plan(const GUID& installation, Running& running);
  // Ends the fade with a line that says what it sent; the installation loses its watch.
  void Finish(const GUID& installation, CLuventoInstallation* found, bool early);
  // False when the installation refused the request.
  bool Send(CLuventoInstallation& installation, CLuventoFade& fade, const CLuventoFade::Step& step);
  void Summarise(const CLuventoInstallation& installation, const CLuventoFade& fade, bool early);

  CLuventoInstallationMgr* installations_;
  ILuventoMessageOutput* messages_;
  ILuventoValueReports* reports_;
  const IClock* clock_;
  std::uint32_t rate_ = kDefaultRate;
  std::unordered_map<GUID, Running> fades_;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
  std::uint64_t plans_ = 0;
};

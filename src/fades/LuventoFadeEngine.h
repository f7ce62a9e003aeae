#pragma once
// The fades of the open project: per installation at most one (its quantities may glide
// on tracks of their own), driven by the program's loop. A fade stores the values it
// sends into the data points, so the grid, the station and the project file follow it;
// it sends through the installation's request queue (a waiting request of the same group
// gives way to the newer one), at most "FadeRate" requests a second per box and only
// when a whole value changes. Any other write to a gliding quantity ends its track where
// it stands; a disconnected or deleted installation ends its fade.
//
// In the Luvento list a fade shows its first request, a line with the number of its
// requests and the time they took, and its last request; the ones between are counted.
// Failures are listed as every request's are.
#include <chrono>
#include <cstdint>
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

  // Sends what is due at the clock's time.
  void Run();
  // When Run has something to do next; CLuventoFade::kNever when no fade runs.
  FileTime NextDueAt() const { return nextDue_; }

  // ILuventoFadeWatch: another write ends the written quantities' track where it stands.
  void WriteArrived(CLuventoInstallation& installation, int type) override;

 private:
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
  std::unordered_map<GUID, CLuventoFade> fades_;
  FileTime nextDue_ = CLuventoFade::kNever;
  FileTime lastRunAt_ = 0;  // a clock set back moves the fades with it
};

#pragma once
// The open project's schedules at work, in the service and in the windowed editor alike:
// reads them from their file when a project opens, runs the engine on the program's loop
// once the boxes are connected, and carries out what it says through the document's
// roads (the fades, the "Start sequence" switch, the station's writes), one Luvento line
// per action and a red one per box that does not take it. A person's write to an
// installation (the document tells) holds the schedules back. Changes (a schedule
// switched on or off) are written to the file within "SaveDelay".
#include <functional>
#include <optional>
#include <string>

#include "app/KelLuventoEditorDoc.h"
#include "schedules/LuventoScheduleEngine.h"

class CLuventoScheduleService final : public ILuventoScheduleTargets {
 public:
  CLuventoScheduleService(CKelLuventoEditorDoc& document, ILuventoMessageOutput& messages, const IClock& clock,
                          std::uint32_t saveDelayMs = ILuventoDocSettings::kDefaultSaveDelayMs);
  ~CLuventoScheduleService() override;
  CLuventoScheduleService(const CLuventoScheduleService&) = delete;
  CLuventoScheduleService& operator=(const CLuventoScheduleService&) = delete;

  // On the loop's tick: follows the document's project, acts on what holds, saves.
  void Tick();
  // Writes what is not yet in the file; before the project closes.
  void Stop();

  bool HasSchedules() const { return folder_.has_value(); }
  const CLuventoSchedules& Schedules() const { return schedules_; }
  const CLuventoScheduleEngine& Engine() const { return engine_; }
  // Switches a schedule on or off; the reason when there is no such schedule.
  std::string SetEnabled(const std::string& name, bool enabled);
  // Takes changed schedules (checked first); the reason when they are refused.
  std::string Replace(CLuventoSchedules schedules);

  // ILuventoScheduleTargets: installations by name, regardless of case.
  std::vector<GUID> Resolve(const std::vector<std::string>& names, std::vector<std::string>& unknown) const override;

 private:
  void Load();
  void Configure();
  void Act(const CLuventoScheduleCommand& command);
  // False when the installation did not take it.
  bool ActOn(CLuventoInstallation& installation, const CLuventoScheduleCommand& command);
  void MarkChanged();
  void SaveIfDue(bool now);
  std::string Describe(const CLuventoScheduleCommand& command) const;

  CKelLuventoEditorDoc& document_;
  ILuventoMessageOutput& messages_;
  const IClock& clock_;
  std::uint32_t saveDelayMs_;
  CLuventoScheduleEngine engine_;
  CLuventoSchedules schedules_;
  GUID project_;
  std::optional<std::string> folder_;  // the project's folder while its schedules are loaded
  bool mayWrite_ = true;
  SteadyTime saveDueAt_ = 0;  // 0: nothing waits
  // What the names were resolved against (GidGeneration and the installation count).
  std::uint64_t gidsResolved_ = 0;
  int installationsResolved_ = -1;
};

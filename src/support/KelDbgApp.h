#pragma once
// The process's trace log: finds the suite's trace folder through the station's paths in
// the machine settings, prepares it and takes the texts the program traces. Lines that
// cannot be written (a full disk) are counted, said once on standard error, and their
// number written into the trace when it can be written again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RegistryHive.h"
#include "support/KelDbgLogWriter.h"

class CKelDbgApp {
 public:
  static constexpr const char* kStationPathsKey = "SOFTWARE\\Morvanti\\KelC\\KelStation\\Paths";
  static constexpr const char* kMutexName = "{A931DFC8-6A64-4A47-B69E-E8F49E76CAFF}";
  // The share of lines caused from outside (KelUtil::TraceFromOutside): files of their own
  // beside the program's, so that a flood of them never pushes the program's lines out.
  static constexpr const char* kOutsideMutexName = "{5C1E8B2D-93A4-4F07-8E21-6D0B4A7C3F19}";
  static constexpr const char* kOutsideBaseName = "TraceOutside";

  explicit CKelDbgApp(RegistryHive& machine = RegistryHive::LocalMachine(),
                      const IClock& clock = SystemClock::Instance())
      : machine_(&machine), writer_(clock), outsideWriter_(clock) {}
  ~CKelDbgApp();

  // S_OK, or E_FAIL when the station's paths are missing or the folder cannot be made
  // (OpenFailure says which, with the system's reason). On success the program's trace
  // texts go to this log.
  HRESULT Open();
  const std::string& OpenFailure() const { return openFailure_; }
  CKelDbgLogWriter& Writer() { return writer_; }
  const std::filesystem::path& Folder() const { return folder_; }

  // "Data" + "/Trace", else "Root" + "/Data/Trace"; nothing without either.
  static std::optional<std::filesystem::path> FindTraceFolder(RegistryHive& machine);
  // The suite's data folder: "Data", else "Root" + "/Data".
  static std::optional<std::filesystem::path> FindDataFolder(RegistryHive& machine);

 private:
  // The sink: the text into the trace, or counted as lost.
  void Trace(std::string_view text);

  RegistryHive* machine_;
  CKelDbgLogWriter writer_;
  CKelDbgLogWriter outsideWriter_;
  std::filesystem::path folder_;
  bool sinkInstalled_ = false;
  std::uint64_t lostLines_ = 0;
  std::string lostBecause_;
  std::string openFailure_;
};

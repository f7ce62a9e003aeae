/*
 * Finds the trace folder through the station's paths in the machine settings, makes its last level
 * and configures two rotating writers, one for the program's lines and one for lines traced from
 * outside. After a successful Open every trace text passes through Trace, which picks the writer
 * and counts lines that fail to write. The count is written into the trace before the next line
 * once writing works again. The destructor removes the sink only when Open installed it.
 */
#include "support/KelDbgApp.h"

#include <iostream>

#include "platform/ComError.h"
#include "support/KelRegistry.h"
#include "platform/PathJoin.h"
#include "support/TraceSink.h"

namespace fs = std::filesystem;

namespace {

fs::path FolderFromSetting(const std::string& text) { return WithoutTrailingSeparators(text); }

}  // namespace

std::optional<fs::path> CKelDbgApp::FindDataFolder(RegistryHive& machine) {
  KelUtil::CKelRegistry paths(machine, true);
  if (!paths.Open(kStationPathsKey)) return std::nullopt;
  // "Data" wins over "Root"; an empty text stands for a missing value or one that is not a text,
  // so "Root" is tried next.
  if (std::string data = paths.ReadText("Data"); !data.empty()) return FolderFromSetting(data);
  if (std::string root = paths.ReadText("Root"); !root.empty()) return FolderFromSetting(root) / "Data";
  return std::nullopt;
}

std::optional<fs::path> CKelDbgApp::FindTraceFolder(RegistryHive& machine) {
  auto data = FindDataFolder(machine);
  if (!data) return std::nullopt;
  return *data / "Trace";
}

HRESULT CKelDbgApp::Open() {
  openFailure_.clear();
  auto folder = FindTraceFolder(*machine_);
  if (!folder) {
    openFailure_ = "the machine settings name no station \"Data\" or \"Root\" path";
    return E_FAIL;
  }
  std::error_code ec;
  // create_directory makes only the last level, so a missing data folder fails here with the
  // system's reason.
  if (!fs::is_directory(*folder, ec) && !fs::create_directory(*folder, ec)) {  // one level only
    openFailure_ = folder->string() + ": " + (ec ? ec.message() : "not a folder");
    return E_FAIL;
  }
  folder_ = *folder;
  HRESULT hr = writer_.Configure({kMutexName, folder_, "Trace", 4, 100000});
  // The outside writer is configured only when the program's writer was; it keeps two files under
  // its own mutex, the program's writer keeps four.
  if (SUCCEEDED(hr)) hr = outsideWriter_.Configure({kOutsideMutexName, folder_, kOutsideBaseName, 2, 100000});
  if (FAILED(hr)) {
    openFailure_ = folder_.string() + ": not a folder";
    return hr;
  }
  // Installed last, so a failed Open leaves the previous sink alone and the destructor removes
  // nothing.
  KelUtil::SetTraceSink([this](std::string_view text) { Trace(text); });
  sinkInstalled_ = true;
  return S_OK;
}

// Runs under the sink's lock, so one call at a time.
void CKelDbgApp::Trace(std::string_view text) {
  // A trace line that cannot be written must not take the caller down with it, nor vanish
  // without a word.
  try {
    // The loss report goes to the program's writer; if it throws, the counter stays and this text
    // is counted as lost too.
    if (lostLines_ > 0) {
      writer_.Write(std::to_string(lostLines_) + " trace lines were lost (" + lostBecause_ + ")");
      std::cerr << "trace: writing again; " << lostLines_ << " lines were lost" << std::endl;
      lostLines_ = 0;
    }
    CKelDbgLogWriter& writer = KelUtil::TracingFromOutside() ? outsideWriter_ : writer_;
    writer.Write(text);
  } catch (const ComError&) {
    // Only the first lost line of a run records and prints the reason; later ones are only
    // counted.
    if (lostLines_++ == 0) {
      lostBecause_ = (KelUtil::TracingFromOutside() ? outsideWriter_ : writer_).LastFailure();
      std::cerr << "trace: lines are lost until the trace can be written again: " << lostBecause_ << std::endl;
    }
  }
}

CKelDbgApp::~CKelDbgApp() {
  if (sinkInstalled_) KelUtil::SetTraceSink({});
}

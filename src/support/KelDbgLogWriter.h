#pragma once
// Appends time-stamped lines to a set of rotating trace files that several processes
// share; a named mutex serialises whole writes, rotation included.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/HResult.h"
#include "platform/NamedMutex.h"
#include "support/KelDbgLogDir.h"

class CKelDbgLogWriter {
 public:
  struct Config {
    std::string mutexName;
    std::filesystem::path folder;
    std::string baseName;
    int maxFiles = 4;
    std::uintmax_t maxFileSize = 100000;
  };

  explicit CKelDbgLogWriter(const IClock& clock = SystemClock::Instance()) : clock_(&clock) {}

  // Makes sure the folder exists once more under the mutex.
  HRESULT Configure(const Config& config);
  // One line "YYYY.MM.DD hh:mm:ss:mmm: text" in UTC; raises a COM error with E_FAIL when
  // the file cannot be written.
  void Write(std::string_view text);
  // The line as it goes into the file.
  std::string FormatLine(std::string_view text) const;

 private:
  Config config_;
  std::unique_ptr<NamedMutex> mutex_;
  std::unique_ptr<CKelDbgLogDir> dir_;
  const IClock* clock_;
};

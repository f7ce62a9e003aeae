#pragma once
// Appends time-stamped lines to a set of rotating trace files that several processes
// share; a named mutex serialises whole writes, rotation included. Its lock file lives in
// $XDG_RUNTIME_DIR, else in the folder above the trace folder (the data folder), and only
// when that folder is this user's alone. A lock that cannot be had in a short time is
// skipped, with one line on standard error, rather than freezing the program.
#include <chrono>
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
  // the file cannot be written (LastFailure says why).
  void Write(std::string_view text);
  // "<file>: <reason>" of the last write that failed.
  const std::string& LastFailure() const { return lastFailure_; }
  // The line as it goes into the file.
  std::string FormatLine(std::string_view text) const;
  // How long a write waits for the lock; 1 second unless set.
  void SetLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }
  // Empty when there is no folder for it.
  std::filesystem::path LockFile() const { return mutex_ ? mutex_->LockFile() : std::filesystem::path(); }

 private:
  class WriteLock;
  // After one skipped lock, writes try once without waiting until the lock is had again,
  // so a holder that hangs delays one line, not every line.
  bool TakeLock();

  std::chrono::milliseconds lockTimeout_{1000};
  bool skippingLock_ = false;
  Config config_;
  std::string lastFailure_;
  std::unique_ptr<NamedMutex> mutex_;
  std::unique_ptr<CKelDbgLogDir> dir_;
  const IClock* clock_;
};

/*
 * Appends trace lines to a file set shared by processes. Configure builds the named mutex and the
 * file set; each Write takes the lock through WriteLock, rotates when the line would push the
 * current file past maxFileSize, and appends with one write call. TakeLock turns to zero-wait
 * attempts after a failed lock and back once a lock succeeds, so standard error hears once per run
 * of failures.
 */
#include "support/KelDbgLogWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "platform/ComError.h"
#include "platform/StrPrintf.h"

namespace fs = std::filesystem;

class CKelDbgLogWriter::WriteLock {
 public:
  // held_ records whether TakeLock succeeded, so the destructor unlocks only a lock it holds; the
  // write goes ahead either way.
  explicit WriteLock(CKelDbgLogWriter& writer) : writer_(writer), held_(writer.TakeLock()) {}
  ~WriteLock() {
    if (held_) writer_.mutex_->Unlock();
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  CKelDbgLogWriter& writer_;
  bool held_;
};

bool CKelDbgLogWriter::TakeLock() {
  NamedMutex::Result result = mutex_->Lock(skippingLock_ ? std::chrono::milliseconds(0) : lockTimeout_);
  // errno is saved at once, before building messages can change it, for the default case's reason.
  const int error = errno;
  if (result == NamedMutex::Result::Locked) {
    skippingLock_ = false;
    return true;
  }
  if (!skippingLock_) {
    std::string why;
    switch (result) {
      case NamedMutex::Result::NoFolder:
        why = "no folder for it is this user's alone ($XDG_RUNTIME_DIR or " + config_.folder.parent_path().string() + ")";
        break;
      case NamedMutex::Result::Busy:
        why = mutex_->LockFile().string() + " was not free within " + std::to_string(lockTimeout_.count()) + " ms";
        break;
      default:
        why = mutex_->LockFile().string() + ": " + std::strerror(error);
    }
    std::cerr << "trace: writing without the trace lock until it can be had: " << why << std::endl;
    skippingLock_ = true;
  }
  return false;
}

HRESULT CKelDbgLogWriter::Configure(const Config& config) {
  config_ = config;
  // The folder above the trace folder is the suite's data folder.
  mutex_ = std::make_unique<NamedMutex>(config.mutexName, config.folder.parent_path());
  dir_ = std::make_unique<CKelDbgLogDir>(config.folder, config.baseName, config.maxFiles);
  // Held until Configure returns, so the folder check runs under the same lock as writes and
  // rotations.
  WriteLock lock(*this);
  std::error_code ec;
  fs::create_directory(config.folder, ec);
  return fs::is_directory(config.folder, ec) ? S_OK : E_FAIL;
}

std::string CKelDbgLogWriter::FormatLine(std::string_view text) const {
  int ms = 0;
  std::tm t = filetime::ToUtcTm(clock_->Now(), &ms);
  return StrPrintf("%04d.%02d.%02d %02d:%02d:%02d:%03d: %.*s\r\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                   t.tm_hour, t.tm_min, t.tm_sec, ms, static_cast<int>(text.size()), text.data());
}

void CKelDbgLogWriter::Write(std::string_view text) {
  // Write before Configure has no mutex and throws like an unwritable file, but leaves LastFailure
  // unchanged.
  if (!mutex_) throw ComError(E_FAIL);
  WriteLock lock(*this);
  std::string line = FormatLine(text);
  fs::path current = dir_->CurrentFile();
  std::error_code ec;
  std::uintmax_t size = fs::file_size(current, ec);
  // A missing current file gives an error code and no rotation; with 99990 bytes present and a
  // 30-byte line, 100020 exceeds 100000, so the files rotate before the append.
  if (!ec && size + line.size() > config_.maxFileSize) dir_->Rotate();

  auto fail = [&](const char* reason) {
    lastFailure_ = current.string() + ": " + reason;
    throw ComError(E_FAIL);
  };
  // O_APPEND puts the line at the end even when another process wrote meanwhile; a new file is
  // made with mode 0644 before the umask.
  int fd = open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) fail(std::strerror(errno));
  const ssize_t written = write(fd, line.data(), line.size());
  // The write error is saved before close, which may set errno itself; close runs before any fail,
  // so the descriptor is never left open.
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (written < 0) fail(std::strerror(writeError));
  // A short write counts as failure; the rest of the line is not retried.
  if (static_cast<std::size_t>(written) != line.size()) fail("line written in part (no space left?)");
  if (!closed) fail(std::strerror(errno));
}

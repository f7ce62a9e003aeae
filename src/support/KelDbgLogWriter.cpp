#include "support/KelDbgLogWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ComError.h"
#include "platform/StrPrintf.h"

namespace fs = std::filesystem;

HRESULT CKelDbgLogWriter::Configure(const Config& config) {
  config_ = config;
  mutex_ = std::make_unique<NamedMutex>(config.mutexName);
  dir_ = std::make_unique<CKelDbgLogDir>(config.folder, config.baseName, config.maxFiles);
  NamedMutexLock lock(*mutex_);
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
  if (!mutex_) throw ComError(E_FAIL);
  NamedMutexLock lock(*mutex_);
  std::string line = FormatLine(text);
  fs::path current = dir_->CurrentFile();
  std::error_code ec;
  std::uintmax_t size = fs::file_size(current, ec);
  if (!ec && size + line.size() > config_.maxFileSize) dir_->Rotate();

  int fd = open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw ComError(E_FAIL);
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ok = close(fd) == 0 && ok;
  if (!ok) throw ComError(E_FAIL);
}

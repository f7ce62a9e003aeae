#pragma once
// The message archive of one open project: every archived message is appended as a line
// to a text file in the project folder; a file that has grown past MaxFileSize, or that
// is closed because archiving stops or the project closes, moves into
// "LuventoMessages.zip" in the same folder, whose size may be bounded by dropping its
// oldest entries.
//
// Archiving must never disturb the program: every failure is swallowed, and a text file
// that could not be moved into the ZIP stays where it is.
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/Clock.h"

class CZipArchiveWriter;

class CMessageArchive {
 public:
  explicit CMessageArchive(std::string directory, const IClock& clock = SystemClock::Instance());
  ~CMessageArchive();  // moves the current file into the ZIP
  CMessageArchive(const CMessageArchive&) = delete;
  CMessageArchive& operator=(const CMessageArchive&) = delete;

  void SetMaxFileSize(std::uint32_t bytes) { maxFileSize_ = bytes; }
  void SetMaxArchiveSize(std::uint32_t megabytes) { maxArchiveSize_ = megabytes; }
  std::uint32_t GetMaxFileSize() const { return maxFileSize_; }
  std::uint32_t GetMaxArchiveSize() const { return maxArchiveSize_; }

  void ArchiveMessage(const std::string& text);
  // True when a file is open afterwards.
  bool OpenArchiveFile();
  void CloseArchiveFile();
  // The timer's check: at most every 300 seconds, rolls a file over that is too large.
  void CheckArchiveFile();
  // Index of the entry with the earliest time before now, or -1. An entry named keep is
  // passed over: the size bound never drops what was just added.
  std::int64_t FindOldestArchiveEntry(CZipArchiveWriter& zip, const std::string& keep = {}) const;

  bool IsFileOpen() const { return fd_ >= 0; }
  const std::string& GetCurrentPath() const { return currentPath_; }
  std::string GetZipPath() const;

 private:
  std::time_t NowSeconds() const;
  void WriteAll(const std::string& bytes);
  // Puts the closed text file into the ZIP and keeps the ZIP within its bound.
  void MoveIntoZip(const std::string& textFile, std::time_t modified);
  void TrimZip(CZipArchiveWriter& zip, const std::string& keep) const;

  std::uint32_t maxFileSize_ = 1000000;
  std::uint32_t maxArchiveSize_ = 0;
  std::time_t checkTime_ = 0;
  int fd_ = -1;
  std::time_t lastWrite_ = 0;  // what the file system would give as the file's time
  std::string directory_;
  std::string currentPath_;
  const IClock& clock_;
};

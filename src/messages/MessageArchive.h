#pragma once
// The message archive of one open project: every archived message is appended as a line
// to a text file in the project folder; a file that has grown past MaxFileSize, or that
// is closed because archiving stops or the project closes, moves into
// "LuventoMessages.zip" in the same folder, whose size may be bounded by dropping its
// oldest entries.
//
// Archiving must never disturb the program: a text file that could not be moved into the
// ZIP stays where it is until a later check takes it (the trace says why), and a message
// that cannot be written (a full disk, a folder that refuses the file) is counted, never
// half-written. The start and the end of such a loss are told once each through
// TakeReports, for the System list, as is a journal of the ZIP that was set aside.
//
// A process killed while archiving leaves its text file outside the ZIP, possibly already
// copied into it, and perhaps a temporary file of the ZIP writer. Each check takes such
// leftovers of the folder in: a text file goes into the ZIP unless an entry of its name
// already holds it, and the writer's temporary files are removed.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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
  // The red System lines since the last call, in order: once when messages start to be
  // lost ("... cannot be written (<file>: <reason>) ..."), once when they are written
  // again (with how many were lost), and each journal of the ZIP that did not belong to
  // it and was set aside. Taken once an archive call has returned: a line archived while
  // the archive moves a file would start a text file of its own.
  std::vector<std::string> TakeReports();
  // True when a file is open afterwards.
  bool OpenArchiveFile();
  void CloseArchiveFile();
  // The timer's check: at most every 300 seconds, takes leftovers in and rolls a file
  // over that is too large.
  void CheckArchiveFile();
  // Text files of this folder that no live archive holds, into the ZIP; the ZIP writer's
  // temporary files, removed. Only while no other process writes this folder's ZIP.
  void TakeInLeftovers();
  // Index of the entry with the earliest time before now, or -1. An entry named keep is
  // passed over: the size bound never drops what was just added.
  std::int64_t FindOldestArchiveEntry(CZipArchiveWriter& zip, const std::string& keep = {}) const;

  bool IsFileOpen() const { return fd_ >= 0; }
  const std::string& GetCurrentPath() const { return currentPath_; }
  std::string GetZipPath() const;

 private:
  std::time_t NowSeconds() const;
  // The whole line or nothing: a line the disk does not take is cut off again. The
  // reason when it failed.
  std::optional<std::string> WriteLine(const std::string& bytes);
  void Lost(const std::string& reason);
  // Puts the text file into the ZIP once, deletes it and keeps the ZIP within its bound.
  void MoveIntoZip(const std::string& textFile, std::time_t modified);
  void TrimZip(CZipArchiveWriter& zip, const std::string& keep) const;
  // Adds a text file under its name, or the first free "-N" variant, unless an entry of
  // those names holds it already (a longer file replaces an entry that holds its start).
  // The entry's name.
  std::string AddOnce(CZipArchiveWriter& zip, const std::string& textFile, std::time_t modified);

  std::uint64_t lostMessages_ = 0;
  std::string openFailure_;  // why the last OpenArchiveFile failed
  std::vector<std::string> reports_;
  std::uint32_t maxFileSize_ = 1000000;
  std::uint32_t maxArchiveSize_ = 0;
  std::time_t checkTime_ = 0;
  int fd_ = -1;
  off_t fileEnd_ = 0;  // the open file's length: only this archive writes it
  std::time_t lastWrite_ = 0;  // what the file system would give as the file's time
  std::string directory_;
  std::string currentPath_;
  const IClock& clock_;
};

#pragma once
// The ZIP file of the message archive, over libzip: the handful of operations the
// archive needs. Failures arrive as ZipError; only "the entry was not added" is a result.
//
// libzip writes nothing until the archive is closed: Flush closes (writing a complete
// file with its central directory: only its new end when entries were only added, else
// through a temporary file and a rename; see ZipFileSource.h) and opens the same path
// again. A file added with AddFile is read only then, so it must stay on disk until the
// next Flush or Close has succeeded.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

struct zip;

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How an entry's content stands to a file on disk.
enum class ZipEntryMatch { Same, StartOfFile, Different };

struct ZipEntryHeader {
  std::string name;
  std::time_t modified = 0;  // as libzip reads the entry's MS-DOS local time
  bool isFolder = false;
};

class CZipArchiveWriter {
 public:
  // What an open tells besides failures: a journal left beside the ZIP that did not
  // belong to it and was set aside (see ZipFileSource.h). Without a sink it goes to the
  // trace.
  using NoticeSink = std::function<void(const std::string& text)>;

  explicit CZipArchiveWriter(NoticeSink notices = {}) : notices_(std::move(notices)) {}
  ~CZipArchiveWriter();  // discards what was not flushed
  CZipArchiveWriter(const CZipArchiveWriter&) = delete;
  CZipArchiveWriter& operator=(const CZipArchiveWriter&) = delete;

  // Opens an existing ZIP file for update, or creates it when missing.
  void Open(const std::string& path);
  // Adds the file under entryName (deflate, default level) with the given entry time.
  // False when libzip refused the entry (for instance a name that is already taken).
  bool AddFile(const std::string& file, const std::string& entryName, std::time_t modified);
  // Replaces the content of the entry at index with the file, under the same name.
  void ReplaceFile(std::int64_t index, const std::string& file, std::time_t modified);
  bool HasEntry(const std::string& entryName);
  // Index of the entry of that name, or -1.
  std::int64_t Locate(const std::string& entryName);
  // Compares a flushed entry with a file without holding either in memory.
  ZipEntryMatch CompareEntryWithFile(std::int64_t index, const std::string& file);
  // Indexes run from 0 to EntryCount() - 1; a deleted or unreadable entry has no header.
  std::int64_t EntryCount();
  std::optional<ZipEntryHeader> ReadHeader(std::int64_t index);
  void Delete(std::int64_t index);
  // Writes the file completely; indexes are renumbered afterwards.
  void Flush();
  void Close();

 private:
  zip* Archive();
  [[noreturn]] void Fail(const std::string& what);

  NoticeSink notices_;
  std::string path_;
  zip* archive_ = nullptr;
};

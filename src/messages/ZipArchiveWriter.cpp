/*
 * Wraps one libzip handle for the message archive. Open first settles a journal that a dead writer
 * left, then opens or creates the ZIP; adds, replacements and deletions are written only by Close
 * or Flush, and Flush reopens the same path so work can go on. Failures throw ZipError; only
 * AddFile reports a refused add as false.
 */
#include "messages/ZipArchiveWriter.h"

#include "messages/ZipFileSource.h"
#include "support/TraceSink.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

CZipArchiveWriter::~CZipArchiveWriter() {
  // Unclosed changes are discarded, never written from the destructor.
  if (archive_) zip_discard(archive_);
}

void CZipArchiveWriter::Open(const std::string& path) {
  if (archive_) Close();
  // A process that died while it wrote the end of the file in place left its journal.
  const CZipTailJournal::Outcome journal = CZipTailJournal(path).RestoreIfLeft();
  if (journal.failure) throw ZipError(*journal.failure);
  // A set-aside journal goes to the notice callback if one was given, else to the trace.
  if (journal.setAside) {
    if (notices_) {
      notices_(*journal.setAside);
    } else {
      KelUtil::WriteTrace(*journal.setAside);
    }
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = OpenZipFileSource(path, &ze);
  zip_t* za = source ? zip_open_from_source(source, ZIP_CREATE, &ze) : nullptr;
  if (!za) {
    // The source is freed here only when opening from it failed; ze holds the reason either way.
    if (source) zip_source_free(source);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw ZipError("cannot open " + path + ": " + text);
  }
  zip_error_fini(&ze);
  archive_ = za;
  path_ = path;
}

zip* CZipArchiveWriter::Archive() {
  if (!archive_) throw ZipError("no ZIP file is open");
  return archive_;
}

void CZipArchiveWriter::Fail(const std::string& what) {
  // Appends libzip's last error of this archive to what, and always throws.
  throw ZipError(what + ": " + zip_strerror(archive_));
}

bool CZipArchiveWriter::AddFile(const std::string& file, const std::string& entryName, std::time_t modified) {
  zip_source_t* source = zip_source_file(Archive(), file.c_str(), 0, -1);
  if (!source) Fail("cannot read " + file);
  zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
  // A refused add frees the source here and returns false, leaving the error text to AddOnce.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  if (zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), modified, 0) != 0)
    Fail("cannot set the time of " + entryName);
  return true;
}

void CZipArchiveWriter::ReplaceFile(std::int64_t index, const std::string& file, std::time_t modified) {
  zip_source_t* source = zip_source_file(Archive(), file.c_str(), 0, -1);
  if (!source) Fail("cannot read " + file);
  // A negative index is refused before the cast to an unsigned index.
  if (index < 0 || zip_file_replace(archive_, static_cast<zip_uint64_t>(index), source, 0) != 0) {
    zip_source_free(source);
    Fail("cannot replace entry " + std::to_string(index));
  }
  if (zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), modified, 0) != 0)
    Fail("cannot set the time of entry " + std::to_string(index));
}

bool CZipArchiveWriter::HasEntry(const std::string& entryName) { return Locate(entryName) >= 0; }

std::int64_t CZipArchiveWriter::Locate(const std::string& entryName) {
  return zip_name_locate(Archive(), entryName.c_str(), ZIP_FL_ENC_UTF_8);
}

// Compares in blocks of up to 64 KiB: a mismatch, or a file shorter than the entry, is Different;
// after a full match the file's end decides. An entry of 100 bytes and a 150-byte file starting
// with them gives StartOfFile.
ZipEntryMatch CZipArchiveWriter::CompareEntryWithFile(std::int64_t index, const std::string& file) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (index < 0 || zip_stat_index(Archive(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    Fail("cannot read entry " + std::to_string(index));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ZipError("cannot read " + file);
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zip_fopen_index(archive_, st.index, 0), &zip_fclose);
  if (!entry) Fail("cannot read entry " + std::to_string(index));

  std::array<char, 65536> fromZip{}, fromFile{};
  for (zip_uint64_t left = st.size; left > 0;) {
    zip_int64_t n = zip_fread(entry.get(), fromZip.data(), std::min<zip_uint64_t>(left, fromZip.size()));
    if (n <= 0) Fail("cannot read entry " + std::to_string(index));
    // Only as many file bytes as the entry block gave are read, so both streams stay aligned.
    in.read(fromFile.data(), n);
    if (in.gcount() != n || !std::equal(fromZip.begin(), fromZip.begin() + n, fromFile.begin()))
      return ZipEntryMatch::Different;
    left -= static_cast<zip_uint64_t>(n);
  }
  // End of file here means the file holds exactly the entry's bytes.
  return in.peek() == std::ifstream::traits_type::eof() ? ZipEntryMatch::Same : ZipEntryMatch::StartOfFile;
}

std::int64_t CZipArchiveWriter::EntryCount() {
  zip_int64_t n = zip_get_num_entries(Archive(), 0);
  if (n < 0) Fail("cannot count the entries");
  return n;
}

std::optional<ZipEntryHeader> CZipArchiveWriter::ReadHeader(std::int64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  // Missing data gives nullopt rather than an exception, so the oldest-entry search just skips
  // such entries.
  if (index < 0 || zip_stat_index(Archive(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
  if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_MTIME)) return std::nullopt;
  ZipEntryHeader header;
  header.name = st.name;
  header.modified = st.mtime;
  header.isFolder = !header.name.empty() && header.name.back() == '/';
  return header;
}

void CZipArchiveWriter::Delete(std::int64_t index) {
  if (index < 0 || zip_delete(Archive(), static_cast<zip_uint64_t>(index)) != 0)
    Fail("cannot delete entry " + std::to_string(index));
}

void CZipArchiveWriter::Flush() {
  // Close writes the pending changes, reading the added files only then; Open reopens the same
  // file and runs the journal check again.
  Close();
  Open(path_);
}

void CZipArchiveWriter::Close() {
  if (!archive_) return;
  // A failed write discards the handle, so the object ends closed either way.
  if (zip_close(archive_) != 0) {
    std::string text = zip_strerror(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    throw ZipError("cannot write " + path_ + ": " + text);
  }
  archive_ = nullptr;
}

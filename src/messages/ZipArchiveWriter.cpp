#include "messages/ZipArchiveWriter.h"

#include <zip.h>

CZipArchiveWriter::~CZipArchiveWriter() {
  if (archive_) zip_discard(archive_);
}

void CZipArchiveWriter::Open(const std::string& path) {
  if (archive_) Close();
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE, &error);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw ZipError("cannot open " + path + ": " + text);
  }
  archive_ = za;
  path_ = path;
}

zip* CZipArchiveWriter::Archive() {
  if (!archive_) throw ZipError("no ZIP file is open");
  return archive_;
}

void CZipArchiveWriter::Fail(const std::string& what) {
  throw ZipError(what + ": " + zip_strerror(archive_));
}

bool CZipArchiveWriter::AddFile(const std::string& file, const std::string& entryName, std::time_t modified) {
  zip_source_t* source = zip_source_file(Archive(), file.c_str(), 0, -1);
  if (!source) Fail("cannot read " + file);
  zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  if (zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), modified, 0) != 0)
    Fail("cannot set the time of " + entryName);
  return true;
}

bool CZipArchiveWriter::HasEntry(const std::string& entryName) {
  return zip_name_locate(Archive(), entryName.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
}

std::int64_t CZipArchiveWriter::EntryCount() {
  zip_int64_t n = zip_get_num_entries(Archive(), 0);
  if (n < 0) Fail("cannot count the entries");
  return n;
}

std::optional<ZipEntryHeader> CZipArchiveWriter::ReadHeader(std::int64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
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
  Close();
  Open(path_);
}

void CZipArchiveWriter::Close() {
  if (!archive_) return;
  if (zip_close(archive_) != 0) {
    std::string text = zip_strerror(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    throw ZipError("cannot write " + path_ + ": " + text);
  }
  archive_ = nullptr;
}

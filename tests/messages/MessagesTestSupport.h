#pragma once
// A private folder per test, local clock times, and reading a ZIP file's entries back.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReadFile.h"
#include "TempDir.h"
#include "platform/FileTime.h"

namespace messages_test {

using TempDir = testing_support::TempDir;

// The file time of a local wall-clock time of this machine.
inline FileTime LocalTime(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  FileTime ft = 0;
  if (!filetime::FromLocalTm(tm, ft)) throw std::runtime_error("no such local time");
  return ft + static_cast<FileTime>(ms) * filetime::kPerMillisecond;
}

using testing_support::ReadFile;

struct ZipEntry {
  std::string name;
  std::string content;
  std::time_t modified;
};

// Every entry in index order, read through libzip.
inline std::vector<ZipEntry> ReadZip(const std::filesystem::path& path) {
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!za) throw std::runtime_error("cannot open " + path.string());
  std::vector<ZipEntry> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string content(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, content.data(), st.size);
    zip_fclose(f);
    entries.push_back({st.name, content, st.mtime});
  }
  zip_discard(za);
  return entries;
}

// "unzip -t" on the file: true when the tool finds it sound.
inline bool UnzipTestPasses(const std::filesystem::path& zip) {
  std::string command = "unzip -tqq '" + zip.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline bool UnzipInstalled() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

// Text that deflate cannot shrink much, so that a few entries reach a megabyte bound.
inline std::string NoisyText(std::size_t length, unsigned seed) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";
  std::mt19937 random(seed);
  std::string text(length, ' ');
  for (char& c : text) c = kAlphabet[random() % 64];
  return text;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace messages_test

#pragma once
// The numbered files of a trace log in one folder: "<base>.1" is current, "<base>.2" and
// upwards are older.
#include <filesystem>
#include <string>

class CKelDbgLogDir {
 public:
  CKelDbgLogDir(std::filesystem::path folder, std::string baseName, int maxFiles)
      : folder_(std::move(folder)), baseName_(std::move(baseName)), maxFiles_(maxFiles) {}

  std::filesystem::path CurrentFile() const { return FileNumber(1); }
  std::filesystem::path FileNumber(int n) const { return folder_ / (baseName_ + "." + std::to_string(n)); }
  // Deletes the files numbered maxFiles and above and moves every other one up by one,
  // highest first, so that "<base>.1" is free. Folders of such a name are left alone.
  void Rotate() const;

 private:
  std::filesystem::path folder_;
  std::string baseName_;
  int maxFiles_;
};

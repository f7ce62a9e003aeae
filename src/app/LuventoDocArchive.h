#pragma once
// The open project's message archive as the main document drives it: it is made when a
// project is attached, checked on every tick and dropped when the project closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ILuventoDocArchive {
 public:
  virtual ~ILuventoDocArchive() = default;
  virtual void ArchiveMessage(const std::string& text) = 0;
  virtual void CloseArchiveFile() = 0;
  virtual void CheckArchiveFile() = 0;
  // New limits from the archive settings; they count from the next check on.
  virtual void SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) = 0;
  // What the calls so far have to tell the user (red System lines), once each.
  virtual std::vector<std::string> TakeReports() = 0;
};

// Makes the archive for a project folder with the two size limits (bytes, megabytes);
// may give none.
using LuventoDocArchiveFactory = std::function<std::unique_ptr<ILuventoDocArchive>(
    const std::string& folder, std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB)>;

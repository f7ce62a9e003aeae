#pragma once
// The message archive's ZIP file as libzip reads and writes it.
//
// libzip's own file source writes every change as a whole new file (a temporary file
// renamed over the ZIP), so that each roll-over copied every earlier entry: into a ZIP of
// 300 MB a one-megabyte file took 40 times as long as into an empty one, and the disk
// took the whole archive for every megabyte added. This source also lets libzip keep the
// unchanged start of the file (all of it when an entry is only added at the end): the new
// tail is written into a temporary file first, and at the commit copied over the old
// tail in place. Before that copy the old tail goes into a journal
// ("LuventoMessages.zip.journal"), made durable first; a process that dies during the
// copy leaves the journal, and the next open puts the old tail back, so the file is the
// complete ZIP it was before the change.
#include <cstdint>
#include <optional>
#include <string>

struct zip_source;
struct zip_error;
struct stat;

// A libzip source for the ZIP file at path, writable; null (and error set) when it cannot
// be made. The archive opened from it owns it.
zip_source* OpenZipFileSource(const std::string& path, zip_error* error);

// The journal of a ZIP file's tail: what a commit in place keeps before it overwrites.
// A journal names the file it belongs to (device and inode) and the part of it that the
// commit leaves alone (its size and a CRC-32 of its first and last 64 KiB): only to that
// file, with that part unchanged, is the old tail put back. Any other journal (the ZIP
// replaced by another one since, a journal without those names, a damaged one) is set
// aside as "<journal>.foreign-<date>-<time>" of the journal's own time, and the ZIP is
// left as it is.
class CZipTailJournal {
 public:
  // What RestoreIfLeft did besides putting a tail back.
  struct Outcome {
    // Nothing could be done; the journal stays, and the ZIP must not be written until a
    // later open has dealt with it.
    std::optional<std::string> failure;
    // A journal that did not belong to the ZIP was set aside: what the user is told.
    std::optional<std::string> setAside;
  };

  explicit CZipTailJournal(std::string zipPath) : zipPath_(std::move(zipPath)) {}

  std::string Path() const { return zipPath_ + ".journal"; }
  // Keeps the ZIP's bytes from offset to its end; durable once it returns no error.
  std::optional<std::string> Keep(std::uint64_t offset) const;
  // The new tail is in place: the journal goes.
  void Discard() const;
  // Puts a journal's tail back into the ZIP it belongs to and removes the journal: what a
  // process left that died while it overwrote the tail. Waits for a commit of another
  // process that is under way.
  Outcome RestoreIfLeft() const;

 private:
  // The checks and the restore of RestoreIfLeft, on the open journal and ZIP (zipFd -1:
  // the ZIP could not be opened, for zipOpenError).
  Outcome Apply(int fd, int zipFd, int zipOpenError) const;
  Outcome SetAside(const struct stat& journal, const std::string& why) const;

  std::string zipPath_;
};

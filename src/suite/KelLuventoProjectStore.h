#pragma once
// The projects on disk: Projects/<GUID>/ under the data folder, each with its record
// "project.xml" and its lock file ".lock". Folders are named by GUID only, never after
// a name a user typed. Changes of the set of projects and of names are serialised
// across processes by a lock on "Projects/.store.lock".
#include <filesystem>
#include <vector>

#include "platform/Clock.h"
#include "platform/HResult.h"
#include "platform/FileLock.h"
#include "suite/KelLuventoProjectRecord.h"

class CKelLuventoProjectStore {
 public:
  CKelLuventoProjectStore(std::filesystem::path dataFolder, const IClock& clock);

  const std::filesystem::path& ProjectsFolder() const { return projects_; }
  std::filesystem::path FolderOf(const GUID& gid) const;
  std::filesystem::path LockFileOf(const GUID& gid) const;

  // Every readable project; damaged or half-made folders are left out.
  std::vector<KelLuventoProjectRecord> List() const;
  // 0x8004A066 when there is no such project.
  HRESULT Read(const GUID& gid, KelLuventoProjectRecord* out) const;
  // Name codes 0x8004A001 and 0x8004A002.
  HRESULT Create(const std::string& name, const std::string& author, const std::string& description,
                 KelLuventoProjectRecord* out);
  // Also 0x8004A066, and 0x8004A067 while the project is locked.
  HRESULT Rename(const GUID& gid, const std::string& name);
  HRESULT Delete(const GUID& gid);
  // Stores author, description and modification time.
  HRESULT Commit(const KelLuventoProjectRecord& record);

  // Takes the store lock, so that a project lock and a deletion cannot cross.
  CFileLock LockStore() const;

 private:
  HRESULT Write(const std::filesystem::path& folder, const KelLuventoProjectRecord& r) const;
  bool NameInUse(const std::string& name, const GUID& except) const;
  // Locks the project for the length of a change; 0x8004A067 when someone holds it.
  HRESULT HoldProject(const GUID& gid, CFileLock& hold) const;

  std::filesystem::path projects_;
  const IClock& clock_;
};

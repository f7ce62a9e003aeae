/*
 * Keeps projects on disk under the data folder's Projects directory, one folder per project named
 * by its GUID, each holding a project.xml record. Changes to the store take a store-wide file
 * lock. Rename and delete also hold the project's own .lock file, so a project held by another
 * holder is refused. New projects are built under a hidden .new- name and renamed into place.
 * Deleted ones are renamed to .gone- before removal, and listing skips any folder whose name is
 * not a GUID.
 */
#include "suite/KelLuventoProjectStore.h"

#include <cerrno>

#include <pugixml.hpp>

#include <sstream>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "suite/KelLuventoProjectName.h"
#include "suite/SuiteIds.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordFile = "project.xml";

std::string ToText(FileTime t) { return std::to_string(t); }

// A missing or non-numeric time reads as 0 instead of throwing.
FileTime FromText(const char* text) {
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return 0;
  }
}

bool ReadRecord(const fs::path& folder, KelLuventoProjectRecord& r) {
  pugi::xml_document doc;
  if (!doc.load_file((folder / kRecordFile).c_str())) return false;
  // A file without a project element gives empty attributes, so the GUID check below refuses it.
  pugi::xml_node p = doc.child("project");
  auto gid = GUID::Parse36(p.attribute("gid").as_string());
  // A record copied into another folder is not that folder's project.
  if (!gid || gid->ToString36() != folder.filename().string()) return false;
  r.gid = *gid;
  r.name = p.attribute("name").as_string();
  r.author = p.attribute("author").as_string();
  r.description = p.attribute("description").as_string();
  r.created = FromText(p.attribute("created").as_string());
  r.modified = FromText(p.attribute("modified").as_string());
  return true;
}

}  // namespace

CKelLuventoProjectStore::CKelLuventoProjectStore(fs::path dataFolder, const IClock& clock)
    : projects_(std::move(dataFolder) / "Projects"), clock_(clock) {}

fs::path CKelLuventoProjectStore::FolderOf(const GUID& gid) const { return projects_ / gid.ToString36(); }
fs::path CKelLuventoProjectStore::LockFileOf(const GUID& gid) const { return FolderOf(gid) / ".lock"; }

CFileLock CKelLuventoProjectStore::LockStore() const {
  std::error_code ec;
  fs::create_directories(projects_, ec);
  CFileLock lock;
  // The lock is returned whether or not it was acquired, so callers that care must check Held.
  lock.Acquire(projects_ / ".store.lock", true, true);
  return lock;
}

std::vector<KelLuventoProjectRecord> CKelLuventoProjectStore::List() const {
  std::vector<KelLuventoProjectRecord> out;
  std::error_code ec;
  // Any directory error ends the listing quietly; a missing Projects folder gives an empty list.
  for (fs::directory_iterator it(projects_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!GUID::Parse36(it->path().filename().string())) continue;  // ".new-..", ".gone-..", others
    KelLuventoProjectRecord r;
    if (ReadRecord(it->path(), r)) out.push_back(std::move(r));
  }
  return out;
}

HRESULT CKelLuventoProjectStore::Read(const GUID& gid, KelLuventoProjectRecord* out) const {
  if (!out) return E_POINTER;
  // A null GUID is refused without touching the disk.
  return !gid.IsNull() && ReadRecord(FolderOf(gid), *out) ? S_OK : suite::KELA_E_NO_PROJECT;
}

// Reads every record on each call. except keeps a project from clashing with its own name on
// rename, and GUID_NULL excludes nothing on create.
bool CKelLuventoProjectStore::NameInUse(const std::string& name, const GUID& except) const {
  for (const auto& r : List())
    if (r.gid != except && CKelLuventoProjectName::SameName(r.name, name)) return true;
  return false;
}

HRESULT CKelLuventoProjectStore::Write(const fs::path& folder, const KelLuventoProjectRecord& r) const {
  pugi::xml_document doc;
  pugi::xml_node p = doc.append_child("project");
  p.append_attribute("gid") = r.gid.ToString36().c_str();
  p.append_attribute("name") = Utf8Repair(r.name).c_str();
  p.append_attribute("author") = Utf8Repair(r.author).c_str();
  p.append_attribute("description") = Utf8Repair(r.description).c_str();
  p.append_attribute("created") = ToText(r.created).c_str();
  p.append_attribute("modified") = ToText(r.modified).c_str();
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  const std::error_code error = WriteFileAtomically(folder / kRecordFile, text.str());
  // A failed write is reported with the system's reason turned into an HRESULT.
  return error ? HResultFromErrno(error.value()) : S_OK;
}

HRESULT CKelLuventoProjectStore::Create(const std::string& name, const std::string& author,
                                        const std::string& description, KelLuventoProjectRecord* out) {
  // Validation needs no disk, so it runs before the store lock is taken.
  if (!CKelLuventoProjectName::IsValid(name)) return suite::KELA_E_NAME_INVALID;
  CFileLock store = LockStore();
  // If errno was left at 0, EIO is used so the result is still a failure.
  if (!store.Held()) return HResultFromErrno(errno != 0 ? errno : EIO);
  if (NameInUse(name, GUID_NULL)) return suite::KELA_E_NAME_IN_USE;

  KelLuventoProjectRecord r{CoCreateGuid(), name, author, description, clock_.Now(), 0};
  // A new project's modification time starts equal to its creation time.
  r.modified = r.created;
  // Made under a hidden name and renamed into place: a reader never sees half a project.
  fs::path building = projects_ / (".new-" + r.gid.ToString36());
  std::error_code ec;
  fs::create_directory(building, ec);
  // The folder keeps the project file with its enciphered passwords.
  if (!ec) fs::permissions(building, static_cast<fs::perms>(PrivateFolderMode(projects_)), ec);
  // Failures carry the system's reason, so that whoever tells the user can say why.
  HRESULT written = ec ? HResultFromErrno(ec.value()) : Write(building, r);
  if (FAILED(written)) {
    fs::remove_all(building, ec);
    return written;
  }
  fs::rename(building, FolderOf(r.gid), ec);
  if (ec) {
    const HRESULT failed = HResultFromErrno(ec.value());
    fs::remove_all(building, ec);
    return failed;
  }
  SyncFolder(projects_);
  if (out) *out = std::move(r);
  return S_OK;
}

HRESULT CKelLuventoProjectStore::HoldProject(const GUID& gid, CFileLock& hold) const {
  switch (hold.Acquire(LockFileOf(gid), true, false)) {
    case CFileLock::Result::Locked: return S_OK;
    // Busy means another holder has the project's .lock file, for example an editor's project
    // lock.
    case CFileLock::Result::Busy: return suite::KELA_E_PROJECT_LOCKED;
    case CFileLock::Result::Missing: return suite::KELA_E_NO_PROJECT;
    case CFileLock::Result::Failed: break;
  }
  return E_FAIL;
}

HRESULT CKelLuventoProjectStore::Rename(const GUID& gid, const std::string& name) {
  CFileLock store = LockStore();
  KelLuventoProjectRecord r;
  HRESULT hr = Read(gid, &r);
  if (FAILED(hr)) return hr;
  CFileLock hold;
  if (FAILED(hr = HoldProject(gid, hold))) return hr;
  // The name is checked only after the read and the hold succeed, so a missing or held project is
  // reported first.
  if (!CKelLuventoProjectName::IsValid(name)) return suite::KELA_E_NAME_INVALID;
  if (NameInUse(name, gid)) return suite::KELA_E_NAME_IN_USE;
  r.name = name;
  return Write(FolderOf(gid), r);
}

HRESULT CKelLuventoProjectStore::Delete(const GUID& gid) {
  CFileLock store = LockStore();
  KelLuventoProjectRecord r;
  HRESULT hr = Read(gid, &r);
  if (FAILED(hr)) return hr;
  CFileLock hold;
  if (FAILED(hr = HoldProject(gid, hold))) return hr;
  // Moved out of the list in one step, then removed at leisure.
  fs::path gone = projects_ / (".gone-" + gid.ToString36());
  std::error_code ec;
  // A leftover .gone- folder from an earlier delete of the same GUID is cleared first, so the
  // rename can take its place.
  fs::remove_all(gone, ec);
  fs::rename(FolderOf(gid), gone, ec);
  if (ec) return E_FAIL;
  SyncFolder(projects_);
  // The hold is let go before the folder containing its .lock file is removed.
  hold.Release();
  fs::remove_all(gone, ec);
  return S_OK;
}

HRESULT CKelLuventoProjectStore::Commit(const KelLuventoProjectRecord& record) {
  CFileLock store = LockStore();
  KelLuventoProjectRecord r;
  HRESULT hr = Read(record.gid, &r);
  if (FAILED(hr)) return hr;
  // Only author, description and modification time come from the caller; GUID, name and creation
  // time stay as stored.
  r.author = record.author;
  r.description = record.description;
  r.modified = record.modified;
  return Write(FolderOf(record.gid), r);
}

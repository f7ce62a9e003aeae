/*
 * Reads and writes the station's user list as a JSON file with a "users" array, each entry holding
 * a name, a libsodium hash string and rights as GUID strings. Add and Remove take a file lock,
 * reload the list, change it and write it back, so each write starts from the latest file. Verify
 * and Has reload the file on every call without the lock.
 */
#include "suite/KelStationUserDb.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"

namespace {

bool SodiumReady() {
  // A function-local static, so sodium_init runs once even with several threads, and its result is
  // kept.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> HashPassword(const std::string& password) {
  if (!SodiumReady()) return std::nullopt;
  // crypto_pwhash_str writes a NUL-terminated string into this buffer, which the std::string then
  // copies.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  return std::string(hash);
}

}  // namespace

std::vector<KelStationUser> CKelStationUserDb::Load() const {
  std::vector<KelStationUser> users;
  std::ifstream in(file_);
  if (!in) return users;
  try {
    nlohmann::json doc = nlohmann::json::parse(in);
    // A missing users array, name or hash, or any parse error, throws and empties the whole list
    // below; a rights entry that is not a GUID is only skipped.
    for (const auto& u : doc.at("users")) {
      KelStationUser user{u.at("name").get<std::string>(), u.at("hash").get<std::string>(), {}};
      for (const auto& r : u.value("rights", nlohmann::json::array()))
        if (auto g = GUID::Parse(r.get<std::string>())) user.rights.push_back(*g);
      users.push_back(std::move(user));
    }
  } catch (const std::exception&) {
    users.clear();  // a damaged file holds no users
  }
  return users;
}

HRESULT CKelStationUserDb::Save(const std::vector<KelStationUser>& users) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& u : users) {
    nlohmann::json rights = nlohmann::json::array();
    for (const auto& r : u.rights) rights.push_back(r.ToString36());
    list.push_back({{"name", u.name}, {"hash", u.hash}, {"rights", rights}});
  }
  // Readable by its owner only: the hashes are slow to attack, not impossible.
  return WriteFileAtomically(file_, nlohmann::json{{"users", list}}.dump(2) + "\n", 0600) ? E_FAIL : S_OK;
}

HRESULT CKelStationUserDb::Add(const std::string& name, const std::string& password, const std::vector<GUID>& rights) {
  if (name.empty()) return E_INVALIDARG;
  auto hash = HashPassword(password);
  if (!hash) return E_FAIL;
  std::error_code ec;
  // The folder is made first so that the lock file beside the users file can be created.
  std::filesystem::create_directories(file_.parent_path(), ec);
  CFileLock lock;  // two writers never lose each other's users
  lock.Acquire(file_.string() + ".lock", true, true);
  auto users = Load();
  // A user of the same name is removed and the new one appended, so replacing a user moves it to
  // the end.
  std::erase_if(users, [&](const KelStationUser& u) { return u.name == name; });
  users.push_back({name, *hash, rights});
  return Save(users);
}

HRESULT CKelStationUserDb::Remove(const std::string& name) {
  CFileLock lock;
  lock.Acquire(file_.string() + ".lock", true, true);
  auto users = Load();
  // Nothing is written when no user matched.
  if (std::erase_if(users, [&](const KelStationUser& u) { return u.name == name; }) == 0) return S_FALSE;
  return Save(users);
}

std::optional<KelStationUser> CKelStationUserDb::Verify(const std::string& name, const std::string& password) const {
  if (!SodiumReady()) return std::nullopt;
  // Made with the same limits as a user's hash, so that checking it costs the same.
  static const std::optional<std::string> standIn = HashPassword("no user has this password");
  if (!standIn) return std::nullopt;
  std::vector<KelStationUser> users = Load();
  auto user = std::find_if(users.begin(), users.end(), [&](const KelStationUser& u) { return u.name == name; });
  const std::string& hash = user != users.end() ? user->hash : *standIn;
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0 || user == users.end())
    return std::nullopt;
  return std::move(*user);
}

bool CKelStationUserDb::Has(const std::string& name) const {
  const std::vector<KelStationUser> users = Load();
  return std::any_of(users.begin(), users.end(), [&](const KelStationUser& u) { return u.name == name; });
}

#pragma once
// The station's users in "Station/users": name, a salted slow hash of the password
// (libsodium crypto_pwhash_str) and the rights held, by GUID. The password itself is
// never stored.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "platform/HResult.h"

struct KelStationUser {
  std::string name;
  std::string hash;
  std::vector<GUID> rights;
};

class CKelStationUserDb {
 public:
  explicit CKelStationUserDb(std::filesystem::path file) : file_(std::move(file)) {}

  // An absent or unreadable file holds no users.
  std::vector<KelStationUser> Load() const;
  // Adds or replaces the user; E_INVALIDARG for an empty name.
  HRESULT Add(const std::string& name, const std::string& password, const std::vector<GUID>& rights);
  // S_FALSE when there was no such user.
  HRESULT Remove(const std::string& name);
  // The user when name and password match. A name that is no user takes the time of a
  // check too (a stand-in hash is checked), so that the time says nothing of the names.
  std::optional<KelStationUser> Verify(const std::string& name, const std::string& password) const;
  bool Has(const std::string& name) const;

 private:
  HRESULT Save(const std::vector<KelStationUser>& users);

  std::filesystem::path file_;
};

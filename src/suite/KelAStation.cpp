/*
 * Implements the station object. Its instance GUID is read from the station folder at
 * construction, or written there first, and is then kept for the object's life. Simple getters
 * answer from that GUID, the context or the host name, and interface lookups return this same
 * object. Login calls go to the login service; on success a station event packet carrying the user
 * name is built and posted to every advised listener.
 */
#include "suite/KelAStation.h"

#include <unistd.h>

#include <fstream>

#include "platform/AtomicFile.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelLuventoProjects.h"
#include "suite/SuiteIds.h"

namespace {

// The station's identity survives restarts: made once, then read from "Station/instance".
// link() publishes it only if no other process was first.
GUID StableInstanceId(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = folder / "instance";
  // There are two rounds because link can lose to another process; the second round then reads the
  // identity that process published.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::ifstream in(file);
    std::string text;
    if (in >> text)
      if (auto g = GUID::Parse(text)) return *g;
    // This is reached when the file is missing or its text is not a GUID. link never overwrites an
    // existing file, so a present but unparsable one leads to the fallback below.
    GUID fresh = CoCreateGuid();
    std::filesystem::path temp = folder / (".instance-" + fresh.ToString36());
    // WriteFileAtomically reports an error code, so a false result means the temporary file was
    // written.
    if (!WriteFileAtomically(temp, fresh.ToString36() + "\n")) {
      // link fails when the target already exists, so only the first of several racing processes
      // publishes its GUID. The temporary name is removed either way.
      bool published = ::link(temp.c_str(), file.c_str()) == 0;
      std::filesystem::remove(temp, ec);
      if (published) return fresh;
    }
  }
  return CoCreateGuid();  // an unwritable data folder: stable for this run only
}

}  // namespace

CKelAStation::CKelAStation(SuiteContextPtr context)
    : context_(std::move(context)),
      instance_(StableInstanceId(context_->StationFolder())),
      login_(context_->StationFolder() / "users") {}

HRESULT CKelAStation::GetInstanceId(GUID* out) {
  if (!out) return E_POINTER;
  *out = instance_;
  return S_OK;
}

HRESULT CKelAStation::GetDataFolder(std::string* out) {
  if (!out) return E_POINTER;
  *out = context_->DataFolder().string();
  return S_OK;
}

HRESULT CKelAStation::GetObject(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IKelAStationSite::IID) return E_NOINTERFACE;
  return QueryInterface(iid, out);
}

HRESULT CKelAStation::Advise(IKelAPacketListener* listener, std::uint32_t* cookie) {
  return listeners_.Advise(listener, cookie);
}

HRESULT CKelAStation::Unadvise(std::uint32_t cookie) { return listeners_.Unadvise(cookie); }

HRESULT CKelAStation::GetStationName(std::string* out) {
  if (!out) return E_POINTER;
  // The zeroed buffer and the size minus one keep the name null-terminated even if gethostname
  // truncates it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  *out = host;
  return S_OK;
}

HRESULT CKelAStation::GetSession(IUnknown** out) {
  if (!out) return E_POINTER;
  return QueryInterface(IKelAStationSession::IID, reinterpret_cast<void**>(out));
}

HRESULT CKelAStation::GetProjectSource(IUnknown** out) {
  if (!out) return E_POINTER;
  // A new projects root is made on every call, and its reference is handed to the caller.
  auto root = MakeCom<CKelLuventoProjects>(context_);
  *out = static_cast<IUnknown*>(root.Detach());
  return S_OK;
}

HRESULT CKelAStation::Login(const std::string& name, const std::string& password) {
  HRESULT hr = login_.Login(name, password);
  if (SUCCEEDED(hr)) PostStationEvent(suite::kUserLogin, name);
  return hr;
}

HRESULT CKelAStation::LoginSessionUser() {
  std::string name;
  HRESULT hr = login_.LoginSessionUser(&name);
  if (SUCCEEDED(hr)) PostStationEvent(suite::kUserLogin, name);
  return hr;
}

HRESULT CKelAStation::Logout(std::int32_t) {
  std::string name;
  HRESULT hr = login_.Logout(&name);
  if (SUCCEEDED(hr)) PostStationEvent(suite::kUserLogout, name);
  return hr;
}

void CKelAStation::PostStationEvent(std::int32_t code, const std::string& user) {
  auto packet = MakeCom<CKelAPacket>();
  packet->put_Time(context_->Clock().Now());
  packet->put_Source(instance_);
  packet->put_Kind(suite::kStationEvent);
  packet->put_Code(code);
  packet->put_Value(Variant(user));
  auto list = MakeCom<CKelAPacketList>();
  list->Add(packet.Get());
  auto carrier = MakeCom<CKelAPacketCarrier>();
  carrier->put_Time(context_->Clock().Now());
  carrier->PutList(list.Get());
  listeners_.Post(carrier.Get());
}

/*
 * Keeps one process-wide map from class id to factory under a mutex; registering an id again
 * replaces its factory, and creation copies the factory out under the lock, then builds and
 * queries the object outside it.
 */
#include "platform/ClassRegistry.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<GUID, ClassFactory> factories;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void CoRegisterClass(const GUID& clsid, ClassFactory factory) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.factories[clsid] = std::move(factory);
}

void CoUnregisterClass(const GUID& clsid) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.factories.erase(clsid);
}

HRESULT CoCreateInstance(const GUID& clsid, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ClassFactory factory;
  {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.factories.find(clsid);
    if (it == r.factories.end()) return REGDB_E_CLASSNOTREG;
    // A copy, so that an unregistration during the factory call cannot destroy the factory being
    // run.
    factory = it->second;
  }
  ComPtr<IUnknown> object = factory();  // outside the lock: factories may create others
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(iid, out);
}

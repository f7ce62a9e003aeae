#include "app/MvcModel.h"

#include <algorithm>

CMvcModel::~CMvcModel() {
  while (!observers_.empty()) {
    IObserver* last = observers_.back();
    observers_.pop_back();
    last->Release();
  }
}

void* CMvcModel::QueryGuid(const GUID& guid) {
  if (guid == ISubject::IID) return static_cast<ISubject*>(this);
  if (guid == IQueryGuid::IID) return static_cast<IQueryGuid*>(this);
  if (guid == IRefCount::IID) return static_cast<IRefCount*>(this);
  return nullptr;
}

void CMvcModel::AddObserver(IObserver* observer) {
  if (!observer) return;
  observer->AddRef();
  observers_.push_back(observer);
}

void CMvcModel::RemoveObserver(IObserver* observer) {
  auto entries = std::count(observers_.begin(), observers_.end(), observer);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  for (; entries > 0; --entries) observer->Release();
}

void CMvcModel::UpdateAllObservers(IObserver* sender, IMessage* message) {
  // An observer may add or remove observers while it is told: the pass runs over the
  // list as it stood, and holds each observer until it has been called.
  std::vector<IObserver*> pass = observers_;
  for (IObserver* o : pass) o->AddRef();
  for (IObserver* o : pass)
    if (o != sender) o->OnUpdate(this, message);
  for (IObserver* o : pass) o->Release();
}

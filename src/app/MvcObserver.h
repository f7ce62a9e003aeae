#pragma once
// An observer base for objects that have an owner of their own (the document, views):
// the count tells how many subjects hold the observer; it never destroys it.
#include <atomic>

#include "app/IObserver.h"

class CMvcObserver : public IObserver {
 public:
  CMvcObserver() = default;
  virtual ~CMvcObserver() = default;
  CMvcObserver(const CMvcObserver&) = delete;
  CMvcObserver& operator=(const CMvcObserver&) = delete;

  void* QueryGuid(const GUID& guid) override {
    if (guid == IObserver::IID) return static_cast<IObserver*>(this);
    if (guid == IQueryGuid::IID) return static_cast<IQueryGuid*>(this);
    if (guid == IRefCount::IID) return static_cast<IRefCount*>(this);
    return nullptr;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  void OnUpdate(ISubject*, IMessage*) override {}

 private:
  std::atomic<std::uint32_t> refs_{0};
};

#pragma once
// The subject of the scheme: keeps its observers in registration order, each with a
// reference, and tells them of messages on the main thread.
#include <atomic>
#include <vector>

#include "app/IObserver.h"
#include "app/ISubject.h"

class CMvcModel : public ISubject {
 public:
  CMvcModel() = default;
  ~CMvcModel() override;
  CMvcModel(const CMvcModel&) = delete;
  CMvcModel& operator=(const CMvcModel&) = delete;

  void* QueryGuid(const GUID& guid) override;
  // Subjects are owned by their holder (the application, the document template); the
  // count only tells how many hold them, it never destroys the subject.
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }

  // Appends the observer with a reference; an observer may be added more than once.
  void AddObserver(IObserver* observer) override;
  // Releases and removes every entry of the observer.
  void RemoveObserver(IObserver* observer) override;
  void UpdateAllObservers(IObserver* sender, IMessage* message) override;

  int GetObserverCount() const { return static_cast<int>(observers_.size()); }

 private:
  std::vector<IObserver*> observers_;
  std::atomic<std::uint32_t> refs_{0};
};

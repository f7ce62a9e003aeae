#pragma once
// Something observers register with and are told of changes by.
#include "app/IMessage.h"

struct IObserver;

struct ISubject : IQueryGuid, IRefCount {
  static constexpr GUID IID = GUID::FromLiteral("6D2A25C1-BE4A-4F2C-9CD2-E461B7D0DA49");
  virtual void AddObserver(IObserver* observer) = 0;
  virtual void RemoveObserver(IObserver* observer) = 0;
  // Every registered observer but the sender (which may be null) hears of the message.
  virtual void UpdateAllObservers(IObserver* sender, IMessage* message) = 0;
  virtual ~ISubject() = default;
};

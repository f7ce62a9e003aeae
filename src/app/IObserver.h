#pragma once
// Told by its subjects what happened, always on the main thread.
#include "app/IMessage.h"

struct ISubject;

struct IObserver : IQueryGuid, IRefCount {
  // The scheme names no identity for observers; this one is the program's own.
  static constexpr GUID IID = GUID::FromLiteral("5B0D7C62-3F1E-4C4B-9E0A-7A1D2C3B4E51");
  virtual void OnUpdate(ISubject* subject, IMessage* message) = 0;

 protected:
  ~IObserver() = default;
};

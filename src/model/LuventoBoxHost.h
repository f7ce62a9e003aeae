#pragma once
// What an installation needs from the program around it when it talks to its box:
// the parameter names, the transport its requests run on, somewhere to report its
// traffic, and the sequence player.
#include <string>

#include "platform/Colour.h"
#include "platform/Guid.h"
#include "box/BoxSettings.h"
#include "box/BoxTransport.h"

class ILuventoMessageOutput {
 public:
  virtual ~ILuventoMessageOutput() = default;
  virtual void AddLuventoMessage(const std::string& text, COLORREF colour) = 0;
  virtual void AddSystemMessage(const std::string& text, COLORREF colour) = 0;
};

class ILuventoSequenceControl {
 public:
  virtual ~ILuventoSequenceControl() = default;
  // True when the named sequence was loaded and started on the installation.
  virtual bool StartSequence(const std::string& name, const GUID& installation) = 0;
  virtual bool StopSequence(const GUID& installation) = 0;
};

class ILuventoBoxHost : public ILuventoMessageOutput, public ILuventoSequenceControl {
 public:
  virtual const CLuventoBoxSettings& GetBoxSettings() const = 0;
  // The program's one transport; completions of box requests run from its dispatch.
  virtual CLuventoBoxTransport& GetBoxTransport() = 0;
};

// A host that keeps the default names, drops messages and has no player: for
// installations that are only read or written, never sent (its transport starts only
// when a request is made).
ILuventoBoxHost& NullBoxHost();

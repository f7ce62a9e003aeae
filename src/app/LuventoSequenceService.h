#pragma once
// The application's side of colour sequences: the sequence directory fixed at start,
// loading a named sequence for an installation and handing it to the main document's
// player, stopping it again, and the directory check of the start-up.
#include <string>

#include "model/LuventoBoxHost.h"
#include "platform/Clock.h"

class CKelLuventoEditorDoc;

class CLuventoSequenceService : public ILuventoSequenceControl {
 public:
  CLuventoSequenceService(std::string sequenceDirectory, ILuventoMessageOutput& messages,
                          const IClock& clock = SystemClock::Instance());

  const std::string& GetSequenceDirectory() const { return directory_; }
  // The main document while one exists; null otherwise.
  void SetDocument(CKelLuventoEditorDoc* document) { document_ = document; }

  // True when a sequence with at least one step was loaded and started.
  bool StartSequence(const std::string& name, const GUID& installation) override;
  // Always true: stopping an installation without a sequence is not a failure.
  bool StopSequence(const GUID& installation) override;
  // False with the warning text when the directory is not usable; the start goes on.
  bool CheckSequenceDirectory(std::string& message) const;

 private:
  std::string directory_;
  ILuventoMessageOutput* messages_;
  const IClock* clock_;
  CKelLuventoEditorDoc* document_ = nullptr;
};

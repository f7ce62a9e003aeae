#pragma once
// Acting on several installations as one: every installation's requests are handed to its
// box's queue in one pass, before any answer is waited for, so that the boxes change
// together; with a fade, every installation glides on the document's fades from the same
// moment. Each write takes the station's road (write right, clamping, echo); the boxes'
// failures are red lines per box as always, and an installation that cannot be reached
// now (not connected, nothing it may be written) is a red line of its own without
// stopping the others.
#include <cstdint>
#include <string>
#include <vector>

#include "groups/LuventoScenes.h"

class CKelLuventoEditorDoc;
class ILuventoMessageOutput;

class CLuventoGroupActions {
 public:
  CLuventoGroupActions(CKelLuventoEditorDoc& doc, ILuventoMessageOutput& messages) : doc_(doc), messages_(messages) {}

  struct Result {
    int installations = 0;  // those of the project that were asked
    int notReached = 0;     // of them, those whose values could not be handed over
  };
  // `who` starts the red lines ("Scene \"Evening\""). Targets of installations that are no
  // longer in the project are left out and counted by the caller's line.
  Result Send(const std::vector<CLuventoSceneTarget>& targets, std::uint32_t fadeMs, const std::string& who);

  // "fade 3 s", "fade 2.5 s"; empty without a fade.
  static std::string FadeText(std::uint32_t fadeMs);

 private:
  CKelLuventoEditorDoc& doc_;
  ILuventoMessageOutput& messages_;
};

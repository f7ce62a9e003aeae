#pragma once
// The application's message entry points: a message goes into the archive of the open
// project when archiving is on, then into the System or Luvento list of the message bar
// once the main frame is there. Also the "Save Luvento telegrams into file" switch.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "model/LuventoBoxHost.h"

class CLuventoArchiveSettings;
class CMessageArchive;

class CLuventoMessageOutput final : public ILuventoMessageOutput {
 public:
  // The open project's archive, or null while no document or no archive exists.
  using ArchiveLookup = std::function<CMessageArchive*()>;

  CLuventoMessageOutput(CLuventoArchiveSettings& settings, ArchiveLookup archive);

  // The message bar of the main frame, or the service's console; null until they exist
  // (and after they are gone). tracesSystemLines: the lists write every System line into
  // the trace themselves (the service's console does).
  void SetLists(ILuventoMessageOutput* lists, bool tracesSystemLines = false) {
    lists_ = lists;
    listsTrace_ = lists && tracesSystemLines;
  }
  // Whether a System line given now reaches the trace without further ado.
  bool TracesSystemLines() const { return listsTrace_; }

  void AddLuventoMessage(const std::string& text, COLORREF colour) override;
  void AddSystemMessage(const std::string& text, COLORREF colour) override;

  // Command 32806: inverts and stores the archiving flag; the file written so far goes
  // into the ZIP, so that switching off and on again starts a new file.
  void ToggleArchiving();
  bool IsArchiving() const;

  // How many red System lines came so far: whoever has a failure to tell sees by it
  // whether somebody told it already.
  std::uint64_t RedSystemLineCount() const { return redSystemLines_.load(); }

 private:
  void Archive(const std::string& text);
  // What the archive has to tell, as red System lines.
  void Report(CMessageArchive& archive);

  CLuventoArchiveSettings& settings_;
  ArchiveLookup archive_;
  ILuventoMessageOutput* lists_ = nullptr;
  bool listsTrace_ = false;
  std::atomic<std::uint64_t> redSystemLines_{0};
};

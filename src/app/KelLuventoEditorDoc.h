#pragma once
// The main document: the open project's installations and the colour sequences playing
// on them, driven by the main frame's 50 ms tick.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/LuventoDocStationPort.h"
#include "app/LuventoDocViewPort.h"
#include "model/LuventoInstallationMgr.h"
#include "sequences/LuventoColorSequence.h"
#include "sequences/LuventoSequenceOwner.h"

class CKelLuventoEditorDoc : public ILuventoSequenceOwner {
 public:
  // host: what the installations report to and start sequences through;
  // messages: the application's message lists.
  CKelLuventoEditorDoc(ILuventoBoxHost& host, ILuventoMessageOutput& messages);
  ~CKelLuventoEditorDoc() override;
  CKelLuventoEditorDoc(const CKelLuventoEditorDoc&) = delete;
  CKelLuventoEditorDoc& operator=(const CKelLuventoEditorDoc&) = delete;

  CLuventoInstallationMgr& GetInstallations() { return installations_; }
  void SetStationPort(ILuventoDocStationPort* port) { station_ = port; }
  void SetViewPort(ILuventoDocViewPort* views) { views_ = views; }

  // Takes the sequence over, stops the one already playing on its installation and starts
  // it; false for no sequence.
  bool AddRunningSequence(std::unique_ptr<CLuventoColorSequence> sequence);
  void StopRunningSequence(const GUID& installation);
  void StopAllSequences();
  void StepAllSequences();
  int GetRunningSequenceCount() const { return static_cast<int>(running_.size()); }
  const CLuventoColorSequence* GetRunningSequenceAt(int index) const;

  // The main frame's timer: sequences step only while every installation is connected.
  void Tick();

  // ILuventoSequenceOwner
  void SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) override;
  void NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) override;

 private:
  void ReportStopped(const CLuventoColorSequence& sequence);

  CLuventoInstallationMgr installations_;
  ILuventoMessageOutput* messages_;
  ILuventoDocStationPort* station_ = nullptr;
  ILuventoDocViewPort* views_ = nullptr;
  // In the order the sequences were started; at most one per installation.
  std::vector<std::unique_ptr<CLuventoColorSequence>> running_;
};

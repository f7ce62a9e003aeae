#pragma once
// The player's surroundings in one place: a hand-driven clock, a sequence directory, the
// application's sequence service and the main document with a project open in the
// embedded suite, with the message lists, what reached the visualisation and the views
// recorded.
#include <string>
#include <vector>

#include "DocRig.h"
#include "TempDir.h"
#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoSequenceService.h"

namespace testing_support {

struct ValuePacket {
  GUID dataPoint;
  std::int32_t code;
  std::int32_t status;
  Variant value;
};

// What the visualisation of the rig's project received, collected after every tick.
class RecordingStation {
 public:
  void Collect(CKelVisualisationPort& port) {
    for (const SentPacket& p : Drain(port)) packets.push_back({p.dataPoint, p.code, p.status, p.value});
  }
  std::vector<ValuePacket> packets;
};

struct ViewUpdate {
  std::int32_t type;
  GUID first;
  GUID second;
  FileTime when;
};

// A view of the document: keeps its update messages with the time they came.
class RecordingViews : public CMvcObserver {
 public:
  explicit RecordingViews(const IClock& clock) : clock_(&clock) {}
  void OnUpdate(ISubject*, IMessage* message) override {
    if (auto* m = static_cast<IMessage*>(message->QueryGuid(CUpdateMessage::CLSID))) {
      auto* update = static_cast<CUpdateMessage*>(m);
      if (update->GetType() == CUpdateMessage::kDataPointChanged)
        updates.push_back({update->GetType(), update->GetFirstGuid(), update->GetSecondGuid(), clock_->Now()});
    }
  }
  std::vector<ViewUpdate> updates;

 private:
  const IClock* clock_;
};

class PlayerRig {
 public:
  PlayerRig() {
    std::filesystem::create_directories(SequenceDir());
    host.control = &service;
    service.SetDocument(&doc);
    project = suite.CreateProject("Player");
    port = std::make_unique<CKelVisualisationPort>(project, clock);
    doc.SetApplication(&suite.app);
    doc.OpenProjectAtStart(project);
    doc.AddObserver(&views);
  }
  ~PlayerRig() {
    doc.RemoveObserver(&views);
    service.SetDocument(nullptr);
  }

  std::string SequenceDir() const { return (dir.Path() / "Sequences").string(); }
  void WriteSequence(const std::string& name, const std::string& lines) const { dir.Write("Sequences/" + name, lines); }
  std::string PathOf(const std::string& name) const { return SequenceDir() + "/" + name; }

  CLuventoInstallation& AddInstallation(const std::string& url) {
    CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
    inst.SetUrl(url);
    inst.Connect();
    return inst;
  }
  // The road of the visualisation: name data point, then the "Start sequence" switch.
  bool WriteStartSwitch(CLuventoInstallation& inst, const std::string& name, double value) {
    inst.GetDataPointByType(LuventoTypeSequenceName)->SetStringValue(name);
    CLuventoDataPoint* start = inst.GetDataPointByType(LuventoTypeStartSequence);
    start->SetValue(value);
    return inst.SendDataPoint(start->GetGid());
  }
  // Runs the 50 ms timer for `ms` milliseconds of the hand-driven clock.
  void RunTimer(std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 50) {
      clock.AdvanceMs(50);
      doc.Tick();
      Settle();
      station.Collect(*port);
    }
  }
  // Lets the boxes answer the requests made so far and runs their completions (bounded).
  void Settle() {
    host.DriveUntil([this] {
      CLuventoInstallationMgr& all = doc.GetInstallations();
      for (int i = 0; i < all.GetCount(); ++i)
        if (!all.GetAt(i)->IsIdle()) return true;
      return false;
    });
  }
  std::vector<std::string> Texts() const { return host.Texts(); }

  ManualClock clock;
  SuiteRig suite{clock};
  TempDir dir;
  DocBoxHost host;
  CLuventoSequenceService service{SequenceDir(), host, clock};
  CKelLuventoEditorDoc doc{host, host, clock};
  GUID project;
  std::unique_ptr<CKelVisualisationPort> port;
  RecordingStation station;
  RecordingViews views{clock};
};

}  // namespace testing_support

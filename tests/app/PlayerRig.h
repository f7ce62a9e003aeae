#pragma once
// The player's surroundings in one place: a hand-driven clock, a sequence directory, the
// application's sequence service and the main document, with the message lists, the
// station and the views recorded.
#include <string>
#include <vector>

#include "RecordingBoxHost.h"
#include "TempDir.h"
#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoSequenceService.h"

namespace testing_support {

// Messages are recorded; sequence starts and stops go to the application's service.
class ForwardingBoxHost : public RecordingBoxHost {
 public:
  bool StartSequence(const std::string& name, const GUID& installation) override {
    return control->StartSequence(name, installation);
  }
  bool StopSequence(const GUID& installation) override { return control->StopSequence(installation); }
  ILuventoSequenceControl* control = nullptr;
};

struct ValuePacket {
  GUID dataPoint;
  std::int32_t code;
  std::int32_t status;
  Variant value;
};

class RecordingStation : public ILuventoDocStationPort {
 public:
  void SendValuePacket(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) override {
    packets.push_back({dataPoint, code, status, value});
  }
  std::vector<ValuePacket> packets;
};

struct ViewUpdate {
  std::int32_t type;
  GUID first;
  GUID second;
  FileTime when;
};

class RecordingViews : public ILuventoDocViewPort {
 public:
  explicit RecordingViews(const IClock& clock) : clock_(&clock) {}
  void UpdateAllViews(std::int32_t type, const GUID& first, const GUID& second) override {
    updates.push_back({type, first, second, clock_->Now()});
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
    doc.SetStationPort(&station);
    doc.SetViewPort(&views);
  }
  ~PlayerRig() { service.SetDocument(nullptr); }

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
    }
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& line : host.lines) out.push_back(line.text);
    return out;
  }

  ManualClock clock;
  TempDir dir;
  ForwardingBoxHost host;
  CLuventoSequenceService service{SequenceDir(), host, clock};
  CKelLuventoEditorDoc doc{host, host};
  RecordingStation station;
  RecordingViews views{clock};
};

}  // namespace testing_support

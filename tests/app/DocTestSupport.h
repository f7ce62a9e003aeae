#pragma once
// The main document's surroundings for tests: the embedded suite on a private data
// folder with a hand-driven clock, the application model coupled to its station, a
// project, recording windows and observers, and what the visualisation received.
#include <chrono>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/AppStationMsg.h"
#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "app/MvcObserver.h"
#include "app/UpdateMessage.h"
#include "platform/ClassRegistry.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/IKelAPacketValue.h"
#include "suite/KelSuite.h"
#include "suite/KelVisualisationPort.h"
#include "suite/SuiteIds.h"

namespace testing_support {

// The suite's classes on a private data folder, and the application model coupled to
// the station as at start.
class SuiteRig {
 public:
  explicit SuiteRig(const IClock& clock) {
    RegisterSuiteClasses(data.Path(), clock);
    app.CreatePacketQueue();
    started = app.StartStationCoupling();
  }
  ~SuiteRig() {
    app.CloseStationUser();
    UnregisterSuiteClasses();
  }
  SuiteRig(const SuiteRig&) = delete;
  SuiteRig& operator=(const SuiteRig&) = delete;

  GUID CreateProject(const std::string& name) {
    using namespace KELLUVENTOOBJECTS;
    ComPtr<IKelALuventoProjectProcess> process;
    ComPtr<IKelALuventoProjects> root;
    ComPtr<IKelALuventoProject> project;
    ComPtr<IKelALuventoProjectInfo> info;
    GUID gid;
    if (CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process) != S_OK ||
        CoCreateInstance(suite::CLSID_KelLuventoProjects, root) != S_OK ||
        process->CreateProject(root.Get(), name + ".Luvento", "", "", 0, project.Put()) != S_OK ||
        project->GetProjectInfo(info.Put()) != S_OK || info->GetId(&gid) != S_OK)
      return GUID_NULL;
    return gid;
  }

  TempDir data;
  CLuventoEditAppModel app;
  HRESULT started = E_FAIL;
};

// Keeps every update message and station message it hears of.
class RecordingObserver : public CMvcObserver {
 public:
  struct Update {
    std::int32_t type;
    GUID first;
    GUID second;
  };
  void OnUpdate(ISubject*, IMessage* message) override {
    if (auto* update = static_cast<IMessage*>(message->QueryGuid(CUpdateMessage::CLSID)))
      updates.push_back({static_cast<CUpdateMessage*>(update)->GetType(),
                         static_cast<CUpdateMessage*>(update)->GetFirstGuid(),
                         static_cast<CUpdateMessage*>(update)->GetSecondGuid()});
    if (auto* station = static_cast<IMessage*>(message->QueryGuid(CAppStationMsg::CLSID)))
      stationPackets.emplace_back(static_cast<CAppStationMsg*>(station)->GetPacket());
  }
  std::vector<std::int32_t> Types() const {
    std::vector<std::int32_t> out;
    for (const auto& u : updates) out.push_back(u.type);
    return out;
  }
  std::vector<Update> updates;
  std::vector<ComPtr<IKelAPacket>> stationPackets;
};

// Answers the document's questions as told and remembers what it was asked.
class RecordingUi : public ILuventoDocUserInterface {
 public:
  int ShowMessageBox(const std::string& text, BoxKind) override {
    boxes.push_back(text);
    return answer;
  }
  bool EditInstallationSettings(CLuventoInstallationDialogData& data) override {
    shownInstallation = data;
    if (dialogOk) data = installationInput;
    return dialogOk;
  }
  bool EditLuventoSettings(bool& connectAtStart) override {
    if (dialogOk) connectAtStart = connectAtStartInput;
    return dialogOk;
  }
  bool EditArchiveSettings(std::uint32_t& file, std::uint32_t& archiveMB) override {
    if (dialogOk) file = fileSizeInput, archiveMB = archiveSizeInput;
    return dialogOk;
  }
  bool EditProjectProperties(std::string& author, std::string& description) override {
    shownAuthor = author;
    if (dialogOk) author = authorInput, description = descriptionInput;
    return dialogOk;
  }
  GUID GetSelectedInstallation() const override { return selected; }
  void RedrawGroupTree() override { ++treeRedraws; }
  void OpenReport(const std::string& file) override { reports.push_back(file); }
  void Quit(int code) override { quitCodes.push_back(code); }

  int answer = kYes;
  bool dialogOk = true;
  CLuventoInstallationDialogData installationInput, shownInstallation;
  bool connectAtStartInput = true;
  std::uint32_t fileSizeInput = 250000, archiveSizeInput = 0;
  std::string authorInput, descriptionInput, shownAuthor;
  GUID selected;
  int treeRedraws = 0;
  std::vector<std::string> boxes, reports;
  std::vector<int> quitCodes;
};

// One packet the program sent to the visualisation, unpacked.
struct SentPacket {
  std::int16_t kind = 0;
  std::int32_t code = 0;
  std::int32_t state = 0;
  GUID source, dataPoint;
  std::int32_t status = 0;
  FileTime valueTime = 0;
  Variant value;  // the packet value's value
};

inline SentPacket Unpack(IKelAPacket* p) {
  SentPacket s;
  p->get_Kind(&s.kind);
  p->get_Code(&s.code);
  p->get_State(&s.state);
  p->get_Source(&s.source);
  p->get_DataPoint(&s.dataPoint);
  Variant carried;
  p->get_Value(&carried);
  ComPtr<IKelAPacketValue> v;
  if (carried.GetType() == Variant::Type::Interface && SUCCEEDED(carried.Interface().As(v))) {
    v->get_Status(&s.status);
    v->get_Time(&s.valueTime);
    v->get_Value(&s.value);
  }
  return s;
}

// Everything sent so far; sending is synchronous, so nothing is on its way.
inline std::vector<SentPacket> Drain(CKelVisualisationPort& port) {
  std::vector<SentPacket> out;
  while (ComPtr<IKelAPacket> p = port.WaitForPacket(std::chrono::milliseconds(0))) out.push_back(Unpack(p.Get()));
  return out;
}

// The next packet, ticking the document while the suite's thread delivers the request.
inline std::optional<SentPacket> TickUntilAnswer(CKelLuventoEditorDoc& doc, CKelVisualisationPort& port,
                                                 CLuventoBoxTransport& transport) {
  for (int i = 0; i < 500; ++i) {
    doc.Tick();
    transport.DispatchCompletions();  // echoes follow the box's answer
    if (ComPtr<IKelAPacket> p = port.WaitForPacket(std::chrono::milliseconds(10))) return Unpack(p.Get());
  }
  return std::nullopt;
}

}  // namespace testing_support

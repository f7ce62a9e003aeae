/*
 * Builds the suite on the test's ManualClock, creates a project and a visualisation port for it,
 * and wires the document to the application, settings, windows and observer before any test step.
 * Open must be called before requests can be answered. DocBoxHost refuses sequence starts and
 * reports stops as done until a test sets control.
 */
#pragma once
// A main document with a project open in the embedded suite: recording windows, an
// observer, the settings and the visualisation's side of the project.
#include <memory>

#include "DocTestSupport.h"
#include "RecordingBoxHost.h"
#include "app/LuventoSequenceService.h"

namespace testing_support {

// Messages are recorded; sequence starts and stops go to the application's service.
class DocBoxHost : public RecordingBoxHost {
 public:
  bool StartSequence(const std::string& name, const GUID& installation) override {
    return control ? control->StartSequence(name, installation) : false;
  }
  bool StopSequence(const GUID& installation) override { return control ? control->StopSequence(installation) : true; }
  ILuventoSequenceControl* control = nullptr;
};

class DocRig {
 public:
  // The constructor body runs after every member is built, so the suite exists before a project is
  // created in it.
  explicit DocRig(const std::string& projectName = "Office") {
    project = suite.CreateProject(projectName);
    port = std::make_unique<CKelVisualisationPort>(project, clock);
    doc.SetApplication(&suite.app);
    doc.SetSettings(&settings);
    doc.SetUserInterface(&ui);
    doc.AddObserver(&observer);
  }
  // The observer stays registered while the document closes and is removed only afterwards.
  ~DocRig() {
    doc.CloseDocument();
    doc.RemoveObserver(&observer);
  }

  HRESULT Open() { return doc.OpenProjectAtStart(project); }
  std::string Folder() const { return doc.GetProjectModel() ? doc.GetProjectModel()->GetFolder() : std::string(); }

  // A request as the suite's thread would deliver it, straight into the queue.
  void Post(std::int32_t code, const GUID& dataPoint, const Variant& value = Variant()) {
    doc.PacketArrived(MakeCarrier(code, dataPoint, value).Get());
  }
  ComPtr<IKelAPacketCarrier> MakeCarrier(std::int32_t code, const GUID& dataPoint, const Variant& value) {
    ComPtr<IKelAPacket> p;
    ComPtr<IKelAPacketList> list;
    ComPtr<IKelAPacketCarrier> carrier;
    CoCreateInstance(suite::CLSID_KelAPacket, p);
    CoCreateInstance(suite::CLSID_KelAPacketList, list);
    CoCreateInstance(suite::CLSID_KelAPacketCarrier, carrier);
    p->put_Kind(suite::kDataPoint);
    p->put_Code(code);
    p->put_DataPoint(dataPoint);
    p->put_Source(project);
    // An empty Variant sends the packet without any value object.
    if (!value.IsEmpty()) {
      ComPtr<IKelAPacketValue> v;
      CoCreateInstance(suite::CLSID_KelAPacketValue, v);
      v->put_Value(value);
      v->put_Status(suite::kStatusValue);
      // The value object travels as an interface inside a Variant; Unpack in DocTestSupport.h
      // reverses this.
      p->put_Value(Variant(ComPtr<IUnknown>(v.Get())));
    }
    list->Add(p.Get());
    carrier->PutList(list.Get());
    return carrier;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& line : host.lines) out.push_back(line.text);
    return out;
  }

  // Declared first because members are built in declaration order, and the suite and the document
  // are both built with this clock.
  ManualClock clock;
  SuiteRig suite{clock};
  DocBoxHost host;
  CLuventoDocSettingsValues settings;
  RecordingUi ui;
  RecordingObserver observer;
  // Built after host, which it is given twice.
  CKelLuventoEditorDoc doc{host, host, clock};
  GUID project;
  // Made in the constructor body, because it needs the project's GUID.
  std::unique_ptr<CKelVisualisationPort> port;
};

}  // namespace testing_support

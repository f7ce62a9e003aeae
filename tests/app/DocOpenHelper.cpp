// A second editor process: opens the project at start as the editor does and prints
// every message box text, then the open's result.
//   doc_open_helper DATA GUID
#include <cstdio>

#include "DocTestSupport.h"
#include "RecordingBoxHost.h"
#include "platform/ComError.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  RegisterSuiteClasses(argv[1]);
  CLuventoEditAppModel app;
  app.CreatePacketQueue();
  if (app.StartStationCoupling() != S_OK) return 2;
  testing_support::RecordingBoxHost host;
  testing_support::RecordingUi ui;
  HRESULT hr;
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&app);
    doc.SetUserInterface(&ui);
    hr = doc.OpenProjectAtStart(GUID::Parse(argv[2]).value_or(GUID{}));
    doc.CloseDocument();
  }
  for (const auto& box : ui.boxes) std::printf("%s\n", box.c_str());
  std::printf("%s\n", FormatHResult(hr).c_str());
  app.CloseStationUser();
  return 0;
}

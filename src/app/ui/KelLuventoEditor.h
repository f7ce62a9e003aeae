#pragma once
// The editor's application object: runs the start in its order (the core first, then
// the main frame, the directory checks, the command line and the project it names) and
// the exit.
#include <QApplication>
#include <QSocketNotifier>
#include <memory>

#include "app/LuventoEditorApplication.h"
#include "app/LuventoEditorCommandLineInfo.h"
#include "app/LuventoVisualisationServers.h"

class CMainFrame;
class CLuventoDocWindows;
class CLuventoEditReportTemplate;
class CLuventoEditPrjMgrLauncher;
class CLuventoStopSignals;

class CKelLuventoEditor : public QApplication {
  Q_OBJECT
 public:
  // The application's private clipboard format.
  static constexpr const char* kClipboardFormat = "application/x-kelc-{C5574B86-60F7-42DF-9D23-E38F1092DDA6}";
  static constexpr const char* kVersion = "4.5.0.9";

  CKelLuventoEditor(int& argc, char** argv);
  ~CKelLuventoEditor() override;

  // The start; false when it ended (the process then exits with 1).
  bool InitInstance(RegistryHive& userHive, RegistryHive& machineHive);
  // The exit in its order. The result of the save the document's close made (S_OK when
  // it was closed before, or nothing was open).
  HRESULT ExitInstance();

  CLuventoEditorApplication& Core() { return *core_; }
  // The MQTT gateway and the control page of the open project; null before the start.
  CLuventoVisualisationServers* Servers() const { return servers_.get(); }
  CMainFrame* MainFrame() const { return frame_.get(); }
  // The project organizer's window while it is open, else null.
  QWidget* Organizer() const;
  const CLuventoEditorCommandLineInfo& CommandLine() const { return commandLine_; }

 private:
  void ShowAbout();
  void OpenOrganizer();
  // The main frame is closed: the document closes (views commit, sequences stop, the
  // project is saved and unlocked) while the windows still exist, then the loop ends,
  // with status 1 when the save failed.
  void OnFrameClosed();
  // The document's close in the order that loses no write the program acknowledged.
  HRESULT CloseDocumentLosingNothing();

  std::unique_ptr<CLuventoEditorApplication> core_;
  // Serves the open project to the broker and the page, as the service does.
  std::unique_ptr<CLuventoVisualisationServers> servers_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CLuventoDocWindows> windows_;
  std::unique_ptr<CLuventoEditReportTemplate> report_;
  std::unique_ptr<CLuventoEditPrjMgrLauncher> organizer_;
  std::unique_ptr<CLuventoStopSignals> stopSignals_;
  HRESULT closed_ = S_OK;
  // Finished box requests and arriving packets are handled at once, not at the next tick.
  std::unique_ptr<QSocketNotifier> boxCompletions_;
  std::unique_ptr<QSocketNotifier> packetArrivals_;
  CLuventoEditorCommandLineInfo commandLine_;
};

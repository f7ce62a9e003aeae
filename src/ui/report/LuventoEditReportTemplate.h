#pragma once
// The report's single-document template: one report window at a time. OpenReport is what
// the main document's "Report..." command ends with (after it copied the data file into
// the report folder): it opens the report window, or, when one is open already, updates
// it (the page is loaded again and reads the new copy) and brings it to the front.
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "messages/LuventoEditReportSettings.h"
#include "ui/report/LuventoEditReportFrame.h"

class CLuventoEditReportPrinter;
class CRegistryAccess;

class CLuventoEditReportTemplate : public QObject {
  Q_OBJECT

 public:
  // userStore keeps "ReportWindowPlacement"; it may be null and must outlive the template.
  CLuventoEditReportTemplate(CLuventoEditReportSettings settings, CRegistryAccess* userStore,
                             QObject* parent = nullptr);
  ~CLuventoEditReportTemplate() override;

  // The main document's title, asked for each time a report opens.
  void SetTitleSource(std::function<std::string()> source) { titleSource_ = std::move(source); }
  // Help (57670) and Version (57664) of the report frame's menu.
  void SetCommandHandler(unsigned id, std::function<void()> handler) { handlers_[id] = std::move(handler); }
  CLuventoEditReportPrinter& GetPrinter() { return *printer_; }
  const CLuventoEditReportSettings& GetSettings() const { return settings_; }

  // Errors while opening are caught and dropped: the report is a view, nothing depends on it.
  void OpenReport(const std::string& reportFile);
  // The open report window, or null.
  CLuventoEditReportFrame* GetFrame() const { return frame_; }

  // To be called before the QApplication is made: Chromium refuses to start as root with
  // its sandbox, so the sandbox is switched off for a root process only (unless the
  // environment already says otherwise). Without a display (the offscreen platform) Qt
  // turns the GPU off by itself; nothing else is needed.
  // The browser's console output is off unless this environment variable is set (not
  // "0"): for whoever works on a report page.
  static constexpr const char* kBrowserDebugVariable = "LUVENTO_REPORT_DEBUG";
  static void PrepareProcess();
  static bool BrowserConsoleRequested();

 private:
  void OpenNew(const std::string& reportFile);
  static void QuietBrowserConsole();

  CLuventoEditReportSettings settings_;
  CRegistryAccess* userStore_;
  std::function<std::string()> titleSource_;
  CLuventoEditReportFrame::Handlers handlers_;
  CLuventoEditReportPrinter* printer_;
  QPointer<CLuventoEditReportFrame> frame_;
};

#include "ui/report/LuventoEditReportTemplate.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdlib>
#include <exception>
#include <string>

#include <unistd.h>

#include "ui/report/LuventoEditReportDoc.h"
#include "ui/report/LuventoEditReportPrinter.h"
#include "ui/report/LuventoEditReportView.h"

CLuventoEditReportTemplate::CLuventoEditReportTemplate(CLuventoEditReportSettings settings,
                                                       CRegistryAccess* userStore, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), userStore_(userStore),
      printer_(new CLuventoEditReportPrinter(this)) {}

// The window refers to the settings and the printer kept here, so it goes first.
CLuventoEditReportTemplate::~CLuventoEditReportTemplate() { delete frame_.data(); }

void CLuventoEditReportTemplate::OpenReport(const std::string& reportFile) {
  try {
    if (!frame_) {
      OpenNew(reportFile);
      return;
    }
    CLuventoEditReportDoc& document = frame_->GetView().GetDocument();
    document.SetPathName(reportFile);
    if (titleSource_) document.SetTitle(titleSource_());
    document.UpdateAllViews();
    frame_->showNormal();
    frame_->raise();
    frame_->activateWindow();
  } catch (const std::exception&) {
    // dropped: the report simply does not open
  }
}

void CLuventoEditReportTemplate::OpenNew(const std::string& reportFile) {
  auto* document = new CLuventoEditReportDoc;
  document->SetPathName(reportFile);
  if (titleSource_) document->SetTitle(titleSource_());
  auto* view = new CLuventoEditReportView(*document, settings_, *printer_);
  frame_ = new CLuventoEditReportFrame(document, view, userStore_, handlers_);
  view->OnInitialUpdate();
  frame_->show();
}

void CLuventoEditReportTemplate::PrepareProcess() {
  if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // The browser shares its GL context with the windows; Qt asks for this before the
  // application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QuietBrowserConsole();
}

bool CLuventoEditReportTemplate::BrowserConsoleRequested() {
  const char* debug = std::getenv(kBrowserDebugVariable);
  return debug && *debug && std::string(debug) != "0";
}

// The browser engine and the report page's scripts talk to the console: a user who
// started the editor from a terminal would read twenty lines of it per report. Kept
// when a report page is being worked on, and when the user gave the engine a log
// level of their own.
void CLuventoEditReportTemplate::QuietBrowserConsole() {
  if (BrowserConsoleRequested()) return;
  const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = given ? given : "";
  if (flags.find("--log-level") == std::string::npos && flags.find("--enable-logging") == std::string::npos) {
    flags += flags.empty() ? "" : " ";
    flags += "--disable-logging --log-level=3";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  }
  // The environment's own QT_LOGGING_RULES still win over these.
  QLoggingCategory::setFilterRules(QStringLiteral("js=false\nqt.webengine*.debug=false\nqt.webengine*.info=false"));
}

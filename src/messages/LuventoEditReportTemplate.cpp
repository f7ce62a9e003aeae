#include "messages/LuventoEditReportTemplate.h"

#include <QCoreApplication>

#include <cstdlib>
#include <exception>

#include <unistd.h>

#include "messages/LuventoEditReportDoc.h"
#include "messages/LuventoEditReportPrinter.h"
#include "messages/LuventoEditReportView.h"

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
}

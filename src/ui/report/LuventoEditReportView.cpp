#include "ui/report/LuventoEditReportView.h"

#include <QVBoxLayout>

#include "messages/LuventoEditReportSettings.h"
#include "ui/report/LuventoEditReportDoc.h"
#include "ui/report/LuventoEditReportIE.h"
#include "ui/report/LuventoEditReportPrinter.h"

CLuventoEditReportView::CLuventoEditReportView(CLuventoEditReportDoc& document,
                                               const CLuventoEditReportSettings& settings,
                                               CLuventoEditReportPrinter& printer, QWidget* parent)
    : QWidget(parent), document_(document), settings_(settings), printer_(printer),
      browser_(new CLuventoEditReportIE(this)) {
  browser_->setProperty("childId", kBrowserChildId);
  // The layout keeps the browser filling the client area whenever the view is resized.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  document_.AddView(this);
}

void CLuventoEditReportView::OnInitialUpdate() { OnUpdate(); }

// Navigating again reloads the page, and the page reads the data file anew.
void CLuventoEditReportView::OnUpdate() { browser_->Navigate(settings_.PageAddress()); }

void CLuventoEditReportView::Print() { printer_.Print(*browser_, settings_.PrintTemplateAddress(), window()); }

void CLuventoEditReportView::PrintPreview() {
  printer_.PrintPreview(*browser_, settings_.PrintTemplateAddress(), window());
}

void CLuventoEditReportView::PrintSetup() { printer_.PrintSetup(window()); }

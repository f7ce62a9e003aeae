/*
 * Prints, previews and sets up pages for the report's browser through one QPrinter that all three
 * share. Before each print, an optional template read from a local file is put into the page as a
 * print-only style element, and printing starts only once that script has run; without a template,
 * printing starts at once. printing_ keeps Print and PrintPreview from overlapping and makes
 * PrintSetup do nothing while either runs. Print ends asynchronously on the browser's
 * printFinished. The preview renders each page request in a local event loop capped at sixty
 * seconds.
 */
#include "ui/report/LuventoEditReportPrinter.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTimer>

#include "ui/report/LuventoEditReportIE.h"

namespace {

// A browser that never finishes must not hold the preview window for ever.
constexpr int kPreviewRenderLimitMs = 60000;

bool AskWithPrinterDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  // Settings chosen in the dialog stay in the shared printer for later prints and previews.
  return dialog.exec() == QDialog::Accepted;
}

// The template's text when it is a local file; a remote template is not fetched.
QString ReadTemplate(const std::string& address) {
  // An empty address, a remote one and a file that cannot be opened all give empty text, which
  // ApplyTemplate treats as no template.
  if (address.empty()) return {};
  QUrl url = CLuventoEditReportIE::AddressToUrl(address);
  if (!url.isLocalFile()) return {};
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

CLuventoEditReportPrinter::CLuventoEditReportPrinter(QObject* parent)
    : QObject(parent), asker_(AskWithPrinterDialog) {}

CLuventoEditReportPrinter::~CLuventoEditReportPrinter() = default;

const char* CLuventoEditReportPrinter::TemplateElementId() { return "luvento-print-template"; }

void CLuventoEditReportPrinter::ApplyTemplate(CLuventoEditReportIE& browser, const std::string& templateAddress,
                                              std::function<void()> next) {
  const QString css = ReadTemplate(templateAddress);
  // An empty template file counts the same as no template.
  if (css.isEmpty()) {
    next();
    return;
  }
  // The text travels as JSON, so no character of it can end the script early.
  const QString argument = QString::fromUtf8(QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact));
  // The element is reused by its id, so repeated prints replace the style instead of adding
  // another; media print keeps it off the screen.
  const QString script = QStringLiteral(
                             "(function(a){var id='%1';var s=document.getElementById(id);"
                             "if(!s){s=document.createElement('style');s.id=id;s.media='print';"
                             "(document.head||document.documentElement).appendChild(s);}"
                             "s.textContent=a[0];return true;})(%2)")
                             .arg(QString::fromUtf8(TemplateElementId()), argument);
  // next runs when the script completes, whatever it returned.
  browser.page()->runJavaScript(script, [next = std::move(next)](const QVariant&) { next(); });
}

void CLuventoEditReportPrinter::Print(CLuventoEditReportIE& browser, const std::string& templateAddress,
                                      QWidget* parent) {
  // Nothing happens while a print or preview runs, or when the user cancels the dialog; printing_
  // then stays as it was.
  if (printing_ || !asker_(printer_, parent)) return;
  printing_ = true;
  QPointer<CLuventoEditReportIE> guarded(&browser);
  // The connection is held in a shared pointer so the slot can disconnect itself, which makes it
  // fire only once.
  auto finished = std::make_shared<QMetaObject::Connection>();
  *finished = connect(&browser, &QWebEngineView::printFinished, this, [this, finished](bool success) {
    disconnect(*finished);
    printing_ = false;
    emit PrintFinished(success);
  });
  ApplyTemplate(browser, templateAddress, [this, guarded, finished] {
    // If the browser was destroyed while the script ran, the connection is dropped and the flag
    // cleared without emitting PrintFinished.
    if (guarded) {
      guarded->print(&printer_);
    } else {
      disconnect(*finished);
      printing_ = false;
    }
  });
}

void CLuventoEditReportPrinter::RenderInto(CLuventoEditReportIE& browser, const std::string& templateAddress,
                                           QPrinter* printer) {
  QPointer<CLuventoEditReportIE> guarded(&browser);
  // The local loop holds paintRequested until printFinished, the browser's destruction or the time
  // limit ends it.
  QEventLoop wait;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
  connect(&browser, &QWebEngineView::printFinished, &wait, &QEventLoop::quit);
  connect(&browser, &QObject::destroyed, &wait, &QEventLoop::quit);
  ApplyTemplate(browser, templateAddress, [guarded, printer, &wait] {
    if (guarded) guarded->print(printer);
    else wait.quit();
  });
  // The limit starts after ApplyTemplate, so it counts from the moment the template script is
  // queued.
  limit.start(kPreviewRenderLimitMs);
  wait.exec();
}

void CLuventoEditReportPrinter::PrintPreview(CLuventoEditReportIE& browser, const std::string& templateAddress,
                                             QWidget* parent) {
  if (printing_) return;
  printing_ = true;
  QPrintPreviewDialog preview(&printer_, parent);
  // Each paintRequested, including any repaint the preview asks for, renders the page again with
  // the template.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this, &browser, templateAddress](QPrinter* printer) { RenderInto(browser, templateAddress, printer); });
  // Listeners can reach the dialog before it becomes modal.
  emit PreviewOpened(&preview);
  preview.exec();
  // The flag is cleared once the preview closes, however it was closed.
  printing_ = false;
}

void CLuventoEditReportPrinter::PrintSetup(QWidget* parent) {
  // Setup is refused while the shared printer is in use by a print or preview.
  if (printing_) return;
  QPageSetupDialog dialog(&printer_, parent);
  dialog.exec();
}

#include "ui/report/LuventoEditReportIE.h"

#include <QAction>
#include <QDir>
#include <QRegularExpression>

CLuventoEditReportIE::CLuventoEditReportIE(QWidget* parent) : QWebEngineView(parent) {
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The page actions follow the history; their enabled state is the browser's command state.
  for (QWebEnginePage::WebAction which : {QWebEnginePage::Back, QWebEnginePage::Forward})
    connect(pageAction(which), &QAction::changed, this, &CLuventoEditReportIE::TakeCommandState);
}

QUrl CLuventoEditReportIE::AddressToUrl(const std::string& address) {
  if (address.empty()) return QUrl(QStringLiteral("about:blank"));
  const QString text = QString::fromStdString(address);
  // Two letters at least, so that nothing mistakes a drive-like "c:" for a scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(text).hasMatch()) return QUrl(text);
  return QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
}

void CLuventoEditReportIE::Navigate(const std::string& address) { load(AddressToUrl(address)); }

void CLuventoEditReportIE::TakeCommandState() {
  const bool back = pageAction(QWebEnginePage::Back)->isEnabled();
  const bool forward = pageAction(QWebEnginePage::Forward)->isEnabled();
  if (back == canGoBack_ && forward == canGoForward_) return;
  canGoBack_ = back;
  canGoForward_ = forward;
  emit CommandStateChanged(back, forward);
}

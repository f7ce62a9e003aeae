/*
 * Builds the crash-report window once, in its constructor: an introductory label chosen by whether
 * any report text was read, a read-only view of that text and a row of buttons. The two slots use
 * only the path and text stored at construction, so the window shows a fixed snapshot and never
 * reads the file again.
 */
#include "CrashReportWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CCrashReportWindow::CCrashReportWindow(const QString& programName, const QString& reportPath, const QString& reportText)
    : reportPath_(reportPath), reportText_(reportText) {
  setWindowTitle(QStringLiteral("%1 - Crash Report").arg(programName));
  auto* layout = new QVBoxLayout(this);
  // An empty text stands for "no report": main passes an empty string when the file would not
  // open, so this label and the disabled Copy button below both follow from that one test.
  auto* intro = new QLabel(reportText.isEmpty()
                               ? QStringLiteral("%1 has stopped. No error report was found at %2.").arg(programName, reportPath)
                               : QStringLiteral("%1 has stopped because of an error. The report below was written to %2; "
                                                "please pass it on to your support contact.")
                                     .arg(programName, reportPath));
  intro->setWordWrap(true);
  intro->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(intro);

  auto* text = new QPlainTextEdit(reportText);
  text->setReadOnly(true);
  // Without wrapping, each report line stays on one row in the fixed-width font so its columns
  // line up; long lines scroll sideways.
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text, 1);

  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton(QStringLiteral("&Copy Report"));
  auto* open = new QPushButton(QStringLiteral("&Open Folder"));
  auto* close = new QPushButton(QStringLiteral("Close"));
  // Nothing to copy when no report was read; Open Folder stays enabled either way.
  copy->setEnabled(!reportText.isEmpty());
  buttons->addWidget(copy);
  buttons->addWidget(open);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this, &CCrashReportWindow::CopyReport);
  connect(open, &QPushButton::clicked, this, &CCrashReportWindow::OpenFolder);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Enter closes the window.
  close->setDefault(true);
  resize(820, 560);
}

void CCrashReportWindow::CopyReport() { QApplication::clipboard()->setText(reportText_); }

void CCrashReportWindow::OpenFolder() {
  // Opens the folder that holds the report, not the file: absolutePath drops the file name, so
  // "/a/b/ERRORLOG.TXT" gives "/a/b".
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(reportPath_).absolutePath()));
}

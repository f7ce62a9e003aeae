#include "ui/shell/LuventoEditHelp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "resources/StringTable.h"
#include "ui/common/KelMessageBox.h"

namespace {

const QString kNoViewer =
    QStringLiteral("no program to show PDF files is set up (a PDF viewer such as Evince or Okular)");
const QString kInstallViewer = QStringLiteral(
    "Install a PDF viewer (for example: sudo apt install evince) and press F1 "
    "again, or open the file with a program of your choice.");

}  // namespace

CLuventoEditHelp::CLuventoEditHelp(QWidget& owner, SystemLine systemLine)
    : QObject(&owner), owner_(owner), systemLine_(std::move(systemLine)) {}

CLuventoEditHelp::~CLuventoEditHelp() { delete notice_; }

void CLuventoEditHelp::ShowManual() {
  const QString file = QString::fromStdString(document_);
  std::error_code ec;
  if (document_.empty() || !std::filesystem::is_regular_file(document_, ec))
    SayManualCannotBeShown(file, QStringLiteral("the file is missing"));
  else if (openUrlHook_) {
    if (!openUrlHook_(QUrl::fromLocalFile(file)))
      SayManualCannotBeShown(file, QStringLiteral("no program to show PDF files"));
  } else if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
    SayManualCannotBeShown(file, QStringLiteral("xdg-open is missing (package xdg-utils)"));
  else
    ShowManualOnceAViewerIsKnown(file);
}

// xdg-open starts even without a viewer and then fails where nobody sees it, so the
// desktop is asked first. The question runs beside the event loop: xdg-mime takes seconds
// on some desktops, and the window answers meanwhile.
void CLuventoEditHelp::ShowManualOnceAViewerIsKnown(const QString& file) {
  if (askingForPdfViewer_) return;  // F1 again while asking: the answer shows it once
  askingForPdfViewer_ = true;
  auto* query = new QProcess(this);
  auto timedOut = std::make_shared<bool>(false);
  // Runs once: after finished, or after a start that failed (which has no finished).
  auto answer = [this, query, file, timedOut](bool viewerKnown) {
    askingForPdfViewer_ = false;
    query->deleteLater();
    if (*timedOut)
      SayManualCannotBeShown(file, QStringLiteral("the desktop did not say within 3 s which program shows PDF files"));
    else if (!viewerKnown)
      SayManualCannotBeShown(file, kNoViewer);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
      SayManualCannotBeShown(file, QStringLiteral("the desktop could not start a program for it"));
  };
  connect(query, &QProcess::finished, this, [query, answer](int code, QProcess::ExitStatus status) {
    answer(status == QProcess::NormalExit && code == 0 && !query->readAllStandardOutput().trimmed().isEmpty());
  });
  connect(query, &QProcess::errorOccurred, this, [answer](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) answer(false);  // otherwise finished follows
  });
  QTimer::singleShot(3000, query, [query, timedOut] {  // a desktop that never answers
    *timedOut = true;
    query->kill();
  });
  query->start(QStringLiteral("xdg-mime"),
               {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
}

// The System tab is seldom the one shown, so the person who pressed F1 is told in a box
// too; it does not wait for an answer, and a second F1 replaces it instead of stacking.
void CLuventoEditHelp::SayManualCannotBeShown(const QString& file, const QString& why) {
  systemLine_(QStringLiteral("Error: The user manual '%1' cannot be shown: %2.").arg(file, why).toStdString());

  QString text = QStringLiteral("The user manual cannot be shown: %1.\n\n").arg(why);
  text += file.isEmpty() ? QStringLiteral("No manual file is set (the suite's path setting \"Help\" is empty).")
                         : QStringLiteral("The manual is the file\n%1").arg(file);
  if (why.startsWith(QStringLiteral("no program to show PDF files"))) text += QStringLiteral("\n\n") + kInstallViewer;
  delete notice_;
  const QString title = QString::fromStdString(LoadResourceString(IDS_APP_TITLE));
  // Over the window F1 was pressed in: the organizer asks for the manual too.
  QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : &owner_;
  notice_ = CKelMessageBox::Make(over, QMessageBox::Warning, title, text).release();
  notice_->setObjectName(QStringLiteral("ManualNotice"));
  notice_->setAttribute(Qt::WA_DeleteOnClose);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the path can be copied
  notice_->setWindowModality(Qt::WindowModal);
  notice_->show();
}

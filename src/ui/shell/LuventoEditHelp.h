#pragma once
// The user manual behind "Help...": asks the desktop which program shows PDF files, opens
// the manual with it, and when that cannot be done says what is missing and where the
// manual is, in a message box over the window and in a red System line (the archive and
// the trace keep it too).
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class QUrl;
class QWidget;

class CLuventoEditHelp final : public QObject {
  Q_OBJECT

 public:
  // Opens a document with the desktop's default viewer; true when it could.
  using OpenUrlHook = std::function<bool(const QUrl& url)>;
  // Where the red System line goes.
  using SystemLine = std::function<void(const std::string& text)>;

  CLuventoEditHelp(QWidget& owner, SystemLine systemLine);
  ~CLuventoEditHelp() override;

  // The manual's file (the settings' help document).
  void SetDocument(std::string path) { document_ = std::move(path); }
  const std::string& Document() const { return document_; }
  // Replaces asking the desktop (tests, and desktops known beforehand).
  void SetOpenUrlHook(OpenUrlHook hook) { openUrlHook_ = std::move(hook); }

  // Opens the manual, or says why it cannot. Returns before the desktop answered.
  void ShowManual();
  // The message box saying why the manual is not shown; null when none is open.
  QMessageBox* NoticeBox() const { return notice_.data(); }

 private:
  void ShowManualOnceAViewerIsKnown(const QString& file);
  void SayManualCannotBeShown(const QString& file, const QString& why);

  QWidget& owner_;
  SystemLine systemLine_;
  std::string document_;
  OpenUrlHook openUrlHook_;
  bool askingForPdfViewer_ = false;  // the desktop's answer opens the manual
  QPointer<QMessageBox> notice_;
};

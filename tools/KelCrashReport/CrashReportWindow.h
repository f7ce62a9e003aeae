#pragma once
// The window of the crash-report program: the report of the crashed program, with buttons
// to copy it to the clipboard and to open the folder that holds it.
#include <QString>
#include <QWidget>

class CCrashReportWindow : public QWidget {
  Q_OBJECT

 public:
  CCrashReportWindow(const QString& programName, const QString& reportPath, const QString& reportText);

 private:
  void CopyReport();
  void OpenFolder();

  QString reportPath_;
  QString reportText_;
};

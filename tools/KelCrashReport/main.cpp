// KelCrashReport: started by a crashed program of the suite with the program's file name;
// shows the error report "ERRORLOG.TXT" from the crash folder (the rule the crash handler
// uses, from this program's folder, which is the crashed program's). With --print it
// writes the report to standard output instead (exit 1 when there is none), for scripts.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QFile>
#include <QString>

#include "CrashReportWindow.h"
#include "support/crash/CrashErrorLog.h"
#include "support/crash/CrashFacts.h"
#include "support/crash/CrashFolder.h"
#include "platform/StandardOptions.h"

namespace {

const char* const kUsage =
    "Usage: KelCrashReport [--print] [PROGRAM]\n"
    "       KelCrashReport --help | --version\n"
    "\n"
    "Shows the error report ERRORLOG.TXT that a crashed program of the Luvento editor left\n"
    "in the crash folder: this program's folder when it is writable, else\n"
    "$XDG_STATE_HOME/KelC/Crash (~/.local/state/KelC/Crash). PROGRAM is the crashed\n"
    "program's name, shown in the window's text.\n"
    "\n"
    "  --print      writes the report to standard output instead of showing a window\n"
    "               (exit status 1 when there is none)\n"
    "  --help       this text\n"
    "  --version    the program's name and version\n";

// The name may arrive quoted, as on a command line of the suite's other platform.
std::string Unquoted(std::string name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

std::string ReportPath(const char* startedAs) {
  static CCrashFacts facts;
  CCrashFacts::Gather(facts, startedAs);
  char folder[PATH_MAX];
  if (!CCrashFolder::Choose(facts, folder, sizeof folder, false)) return {};
  return std::string(folder) + "/" + CCrashErrorLog::kFileName;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = AnswerStandardOptions({argv + 1, argv + argc}, "KelCrashReport", kUsage)) return *answered;
  bool print = false;
  std::string programName;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--print")) print = true;
    else programName = Unquoted(argv[i]);
  }
  const std::string reportPath = ReportPath(argv[0]);
  if (print) {
    QFile file(QString::fromStdString(reportPath));
    if (reportPath.empty() || !file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "KelCrashReport: no report at %s\n", reportPath.c_str());
      return 1;
    }
    const QByteArray bytes = file.readAll();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    return 0;
  }

  QApplication app(argc, argv);
  QString text;
  QFile file(QString::fromStdString(reportPath));
  if (file.open(QIODevice::ReadOnly)) text = QString::fromLocal8Bit(file.readAll());
  const QString name = programName.empty() ? QStringLiteral("The program") : QString::fromStdString(programName);
  CCrashReportWindow window(name, QString::fromStdString(reportPath), text);
  window.show();
  return app.exec();
}

// KelLuventoEditor: sets up and drives Luvento LED boxes.
#include <csignal>
#include <string>
#include <vector>

#include "app/LuventoEditorHeadless.h"
#include "app/LuventoEditorUsage.h"
#include "app/LuventoTestWallClock.h"
#include "app/ui/KelLuventoEditor.h"
#include "platform/RegistryHive.h"
#include "platform/StandardOptions.h"
#include "support/crash/CrashHandler.h"
#include "ui/report/LuventoEditReportTemplate.h"

namespace {

int ProgramMain(int argc, char** argv) {
  // The service needs no display, so no QApplication is ever made for it.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Before the modes are parsed and before any display connection.
  if (auto answered = AnswerStandardOptions(args, "KelLuventoEditor", kLuventoEditorUsage)) return *answered;
  if (CLuventoEditorHeadless::Requested(args)) {
    CLuventoEditorHeadless::BlockStopSignals();
    return CLuventoEditorHeadless(RegistryHive::CurrentUser(), RegistryHive::LocalMachine(),
                                  CLuventoTestWallClock::ForProcess())
        .Run(args);
  }
  // As the service does: a standard error or output whose reader has gone (a closed
  // terminal, a pipe to a pager) fails its writes instead of ending the editor unsaved.
  std::signal(SIGPIPE, SIG_IGN);
  CLuventoEditReportTemplate::PrepareProcess();
  CKelLuventoEditor app(argc, argv);
  if (!app.InitInstance(RegistryHive::CurrentUser(), RegistryHive::LocalMachine())) return 1;
  int code = app.exec();
  // A save that failed at the close ends with a failure status, as the service does.
  if (FAILED(app.ExitInstance()) && code == 0) code = 1;
  return code;
}

}  // namespace

int main(int argc, char** argv) { return RunCrashGuarded(argc, argv, ProgramMain); }

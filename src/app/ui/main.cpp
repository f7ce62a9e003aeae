// KelLuventoEditor: sets up and drives Luvento LED boxes.
#include "app/ui/KelLuventoEditor.h"
#include "messages/LuventoEditReportTemplate.h"
#include "platform/RegistryHive.h"
#include "support/crash/CrashHandler.h"

namespace {

int ProgramMain(int argc, char** argv) {
  CLuventoEditReportTemplate::PrepareProcess();
  CKelLuventoEditor app(argc, argv);
  if (!app.InitInstance(RegistryHive::CurrentUser(), RegistryHive::LocalMachine())) return 1;
  int code = app.exec();
  app.ExitInstance();
  return code;
}

}  // namespace

int main(int argc, char** argv) { return RunCrashGuarded(argc, argv, ProgramMain); }

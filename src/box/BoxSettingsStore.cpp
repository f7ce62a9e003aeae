#include "box/BoxSettingsStore.h"

#include "support/RegistryAccess.h"

namespace {
constexpr const char* kSection = "Luvento Settings";
}  // namespace

CLuventoBoxSettings ReadBoxSettings(CRegistryAccess& user, bool writeBack) {
  CLuventoBoxSettings box;
  auto text = [&](const char* value, std::string& field) {
    field = user.ReadText(kSection, value, field);
    if (writeBack) user.WriteText(kSection, std::string_view(value), std::string_view(field));
  };
  auto number = [&](const char* value, long& field) {
    field = static_cast<long>(user.ReadNumber(kSection, value, static_cast<std::uint32_t>(field)));
    if (writeBack) user.WriteNumber(kSection, value, static_cast<std::uint32_t>(field));
  };
  text("CmdR", box.cmdR);
  text("CmdG", box.cmdG);
  text("CmdB", box.cmdB);
  text("CmdW", box.cmdW);
  text("CmdTK", box.cmdTK);
  text("CmdACV", box.cmdACV);
  text("CmdL", box.cmdL);
  text("CmdX", box.cmdX);
  text("CmdY", box.cmdY);
  text("CmdExt", box.cmdExt);
  // A box that never answers must not hold the program for the library's five minutes.
  number("ConnectTimeout", box.connectTimeoutMs);
  number("RequestTimeout", box.requestTimeoutMs);
  return box;
}

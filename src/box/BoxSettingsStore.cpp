#include "box/BoxSettingsStore.h"

#include <cstdint>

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
  // 0 or less (a dword read as signed) would switch a limit off: the default holds then,
  // and it is what gets written back.
  auto positive = [&](const char* value, long& field, long fallback) {
    const auto stored = static_cast<std::int32_t>(user.ReadNumber(kSection, value, static_cast<std::uint32_t>(field)));
    field = stored > 0 ? stored : fallback;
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
  positive("ConnectTimeout", box.connectTimeoutMs, CLuventoBoxSettings::kDefaultConnectTimeoutMs);
  positive("RequestTimeout", box.requestTimeoutMs, CLuventoBoxSettings::kDefaultRequestTimeoutMs);
  positive("MaxBoxConnections", box.maxBoxConnections, CLuventoBoxSettings::kDefaultMaxBoxConnections);
  return box;
}

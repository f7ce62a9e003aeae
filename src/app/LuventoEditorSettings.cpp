/*
 * Loads the editor's settings once into members, which the getters and the ILuventoDocSettings
 * overrides then return. ReadAll takes the report texts, the report paths and the project file
 * limits from the machine store. It takes the archive, box and timing values from the user store,
 * and the directories from the path store. Numeric user values are brought into their allowed
 * range before they are written back. CheckSettingsVersion is static and works on a raw hive
 * rather than on the stores.
 */
#include "app/LuventoEditorSettings.h"

#include <algorithm>

#include "model/LuventoEditPrjXMLPassword.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "platform/RegistryHive.h"
#include "box/BoxSettingsStore.h"
#include "sequences/SequenceDirectory.h"
#include "platform/PathJoin.h"
#include "support/RegistryAccess.h"

namespace {

constexpr const char* kLuvento = "Luvento Settings";
constexpr const char* kHelpDocumentName = "KelLuventoEditor.pdf";

}  // namespace

CLuventoEditorSettings::CLuventoEditorSettings(CRegistryAccess& machine, CRegistryAccess& user, CRegistryAccess& paths)
    : machine_(machine), user_(user), paths_(paths) {}

void CLuventoEditorSettings::CheckSettingsVersion(RegistryHive& userHive) {
  const std::string key = "Software\\Morvanti\\KelC\\KelLuventoEditor\\Settings";
  RegistryValue stored;
  bool current = userHive.QueryValue(key, "RegVersion", stored) == ERROR_SUCCESS &&
                 stored.type == RegistryValue::Type::Dword && stored.dword == kRegVersion;
  if (!current) {
    // Window layouts of another version are thrown away with their key and subkeys.
    std::vector<std::string> pending = {key};
    // A depth-first walk with an explicit stack: a key with subkeys pushes them and stays beneath
    // them, and is deleted when it is revisited empty. For Settings holding A, which holds B: push
    // A, push A\B, delete A\B, delete A, delete Settings.
    while (!pending.empty()) {
      std::string k = pending.back();
      auto subkeys = userHive.SubKeys(k);
      if (subkeys.empty()) {
        userHive.DeleteKey(k);
        pending.pop_back();
      } else {
        for (const auto& s : subkeys) pending.push_back(k + "\\" + s);
      }
    }
  }
  // Runs whether or not the key was deleted, so the next start finds the current version.
  userHive.CreateKey(key);
  userHive.SetValue(key, "RegVersion", RegistryValue::Dword(kRegVersion));
}

void CLuventoEditorSettings::ReadAll() {
  reportHtmlPath_ = machine_.ReadText("Paths", "ReportHTMLPath", "");
  reportHtml_ = machine_.ReadText("Report", "ReportHTML", "");
  reportPrintTemplatePath_ = machine_.ReadText("Paths", "ReportPrintTemplatePath", "");
  reportPrintTemplate_ = machine_.ReadText("Report", "ReportPrintTemplate", "");

  archive_.Read(user_);

  box_ = ReadBoxSettings(user_, true);

  pollCycleMax_ = user_.ReadNumber(kLuvento, "PvCmdPollCycleMax", 10);
  // A stored 5000 becomes 1000, and 1000 is what is written back.
  if (pollCycleMax_ > kPollCycleLimit) pollCycleMax_ = kPollCycleLimit;
  user_.WriteNumber(kLuvento, "PvCmdPollCycleMax", pollCycleMax_);

  // 0 would save at every change; it means the default, as the time-outs' 0 does.
  saveDelayMs_ = user_.ReadNumber(kLuvento, "SaveDelay", kDefaultSaveDelayMs);
  if (saveDelayMs_ == 0) saveDelayMs_ = kDefaultSaveDelayMs;
  user_.WriteNumber(kLuvento, "SaveDelay", saveDelayMs_);

  // Requests a second a fade sends to one box; 0 (or a negative dword) means the default.
  fadeRate_ = user_.ReadNumber(kLuvento, "FadeRate", kDefaultFadeRate);
  if (fadeRate_ == 0 || fadeRate_ > 0x7fffffffu) fadeRate_ = kDefaultFadeRate;
  // The cap applies after the default is put in: a stored 500 becomes 100.
  fadeRate_ = std::min(fadeRate_, kMaxFadeRate);
  user_.WriteNumber(kLuvento, "FadeRate", fadeRate_);

  // How long a connected box may go without a request before it is checked; 0 means the
  // default, as the time-outs' 0 does.
  probeIntervalMs_ = user_.ReadNumber(kLuvento, "ProbeInterval", kDefaultProbeIntervalMs);
  if (probeIntervalMs_ == 0 || probeIntervalMs_ > 0x7fffffffu) probeIntervalMs_ = kDefaultProbeIntervalMs;
  user_.WriteNumber(kLuvento, "ProbeInterval", probeIntervalMs_);

  askForQuit_ = user_.ReadNumber("UI Settings", "AskForQuit", 1) != 0;
  user_.WriteNumber("UI Settings", "AskForQuit", askForQuit_ ? 1 : 0);

  projectPasswordKey_ = machine_.ReadText(CLuventoEditPrjXMLPassword::kKeySettingKey,
                                          CLuventoEditPrjXMLPassword::kKeySettingValue,
                                          std::string(CLuventoEditPrjXMLPassword::kDefaultKey));
  // An empty stored key falls back to the default, as a missing one does.
  if (projectPasswordKey_.empty()) projectPasswordKey_ = std::string(CLuventoEditPrjXMLPassword::kDefaultKey);
  const std::uint32_t maxProjectFileMB =
      machine_.ReadNumber(CLuventoEditPrjXMLReader::kMaxFileSizeSettingKey, CLuventoEditPrjXMLReader::kMaxFileSizeSettingValue,
                          static_cast<std::uint32_t>(CLuventoEditPrjXMLReader::kDefaultMaxFileSize / 1000000));
  // Megabytes of 1 000 000 bytes, multiplied in 64 bits because 5000 MB would overflow 32. A
  // stored 0 keeps the member's default.
  if (maxProjectFileMB > 0) maxProjectFileSize_ = std::uint64_t{maxProjectFileMB} * 1000000;

  // The path store's values are only read, never written back.
  temporaryDirectory_ = WithoutTrailingSeparators(paths_.ReadText("Paths", "Temp", ""));
  sequenceDirectory_ = MakeSequenceDirectory(paths_.ReadText("Paths", "App", ""));
  helpDocument_ = JoinPath(paths_.ReadText("Paths", "Help", ""), kHelpDocumentName);
}

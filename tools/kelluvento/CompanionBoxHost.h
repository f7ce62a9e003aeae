#pragma once
// The boxes' surroundings in the companion: what the installations report is kept as the
// editor's Luvento list would show it, and their requests run on a transport of its own
// with the editor's parameter names and time-outs.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "box/BoxSettingsStore.h"
#include "model/LuventoInstallation.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"

class CCompanionBoxHost final : public ILuventoBoxHost {
 public:
  // The editor's settings, read without changing the user's store.
  void ReadEditorSettings() {
    CRegistryAccess user(true);
    user.SetRoot(RegistryHive::CurrentUser());
    user.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
    settings = ReadBoxSettings(user, false);
  }
  void AddLuventoMessage(const std::string& text, COLORREF colour) override {
    messages.push_back({{"text", text}, {"colour", colour}});
  }
  void AddSystemMessage(const std::string& text, COLORREF colour) override { AddLuventoMessage(text, colour); }
  bool StartSequence(const std::string&, const GUID&) override { return false; }
  bool StopSequence(const GUID&) override { return false; }
  const CLuventoBoxSettings& GetBoxSettings() const override { return settings; }
  CLuventoBoxTransport& GetBoxTransport() override {
    if (!transport) transport = std::make_unique<CLuventoBoxTransport>(settings.maxBoxConnections);
    return *transport;
  }

  CLuventoBoxSettings settings;
  std::unique_ptr<CLuventoBoxTransport> transport;
  nlohmann::json messages = nlohmann::json::array();
};

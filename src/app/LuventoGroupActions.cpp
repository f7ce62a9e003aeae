/*
 * Sends scene targets to installations one by one. Each installation is looked up in the document
 * and checked for a connection. It then gets its values by a fade or by station writes, and a
 * sequence start when the target names one. Result counts the installations found and those to
 * which nothing was handed over.
 */
#include "app/LuventoGroupActions.h"

#include <chrono>

#include "app/KelLuventoEditorDoc.h"
#include "platform/CLocale.h"
#include "platform/Colour.h"

std::string CLuventoGroupActions::FadeText(std::uint32_t fadeMs) {
  // 2500 ms gives "fade 2.5 s".
  if (fadeMs == 0) return {};
  return "fade " + FormatDoubleC(fadeMs / 1000.0) + " s";
}

CLuventoGroupActions::Result CLuventoGroupActions::Send(const std::vector<CLuventoSceneTarget>& targets,
                                                        std::uint32_t fadeMs, const std::string& who) {
  Result result;
  for (const CLuventoSceneTarget& target : targets) {
    CLuventoInstallation* installation = doc_.GetInstallations().Find(target.installation);
    if (!installation) continue;
    ++result.installations;
    const std::string name = installation->GetName() + " (" + UrlWithoutPassword(installation->GetUrl()) + ")";
    if (!installation->IsConnected()) {
      ++result.notReached;
      messages_.AddLuventoMessage(who + ": " + name + " is not connected", colours::kError);
      continue;
    }
    bool handedOver = false;
    // When FadeTo does not take the values, they are written at once below instead.
    if (fadeMs > 0 && !target.values.empty()) {
      std::vector<CLuventoFadeTarget> glides;
      for (const auto& [type, value] : target.values) glides.push_back({type, value});
      handedOver = doc_.Fades().FadeTo(*installation, glides, std::chrono::milliseconds(fadeMs));
    }
    if (!handedOver)
      for (const auto& [type, value] : target.values)
        if (const CLuventoDataPoint* point = installation->GetDataPointByType(type))
          handedOver = doc_.WriteAsStation(point->GetGid(), Variant(value)) || handedOver;
    if (!target.sequence.empty()) {
      const CLuventoDataPoint* name = installation->GetDataPointByType(LuventoTypeSequenceName);
      const CLuventoDataPoint* start = installation->GetDataPointByType(LuventoTypeStartSequence);
      // The start is written only if the sequence name was accepted.
      if (doc_.WriteAsStation(name->GetGid(), Variant(target.sequence)) &&
          doc_.WriteAsStation(start->GetGid(), Variant(1.0)))
        handedOver = true;
    }
    if (!handedOver) {
      ++result.notReached;
      messages_.AddLuventoMessage(who + ": nothing could be sent to " + name, colours::kError);
    }
  }
  return result;
}

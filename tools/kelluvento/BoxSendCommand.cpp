/*
 * Runs "box send": it checks the URL, user, room choice and Q=V assignments, fills one
 * installation built on the companion host with the editor's settings, then connects and sends the
 * requests one at a time. The password is taken only from the environment. Each request's outcome
 * goes, in order, into a JSON "sent" array that is printed beside the host's messages. The exit
 * status is 0 only when the connection and every request succeeded.
 */
#include "BoxSendCommand.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "CompanionBoxHost.h"
#include "RoomNumber.h"
#include "box/BoxSettingsStore.h"
#include "model/BoxUrl.h"
#include "model/LuventoInstallation.h"
#include "model/LuventoQuantityNames.h"
#include "platform/RegistryHive.h"
#include "resources/StringTable.h"
#include "support/RegistryAccess.h"

const char* const kBoxSendUsage =
    "kelluvento box send --url URL [--user NAME] (--room N | --all-rooms) Q=V...\n"
    "    N is the room 1..8 as the installation dialog shows it (0 is refused; the box\n"
    "    gets Room=N-1).\n"
    "    Q is one of red green blue white colortemp acv lightness x y ext.\n"
    "    The values are stored as the editor stores them (clamped to each quantity's\n"
    "    range) and sent as the editor sends them. The password is read from the\n"
    "    environment variable KELLUVENTO_PASSWORD; the parameter names and time-outs come\n"
    "    from the editor's user settings.\n";

namespace {

// The requests in the order the editor sends them: the colour group, the x/y pair, then
// each single quantity. One representative data point stands for each group.
std::vector<int> RequestsFor(const std::map<int, double>& given) {
  // Each request appears once even when several given quantities share it: a map holding types 1
  // and 3 yields a single LuventoTypeRed entry.
  std::vector<int> order;
  auto any = [&](std::initializer_list<int> types) {
    for (int t : types)
      if (given.count(t)) return true;
    return false;
  };
  if (any({1, 2, 3, 4})) order.push_back(LuventoTypeRed);
  if (any({8, 9})) order.push_back(LuventoTypeX);
  for (int t : {LuventoTypeColorTemperature, LuventoTypeAcv, LuventoTypeLightness, LuventoTypeExt})
    if (given.count(t)) order.push_back(t);
  return order;
}

}  // namespace

int RunBoxSend(const std::vector<std::string>& args) {
  CommandLine cl(args, {"--url", "--user", "--room"}, {"--all-rooms"});
  auto url = cl.Value("--url");
  if (!url || url->empty()) throw UsageError("--url is required");
  auto room = cl.Value("--room");
  // Exactly one of the two must be given; the comparison fails both when neither and when both
  // appear.
  if (room.has_value() == cl.Has("--all-rooms")) throw UsageError("give either --room N or --all-rooms");

  RequireCleanText("--url", *url);
  if (HasControlCharacters(*url)) throw UsageError(LoadResourceString(IDS_URL_CONTROL_CHARACTERS));
  RequireCleanText("--user", cl.Value("--user").value_or(""));
  // Checked before anything is built, so bad text ends the command as a usage error (exit status
  // 2).
  if (const char* password = std::getenv("KELLUVENTO_PASSWORD")) RequireCleanText("KELLUVENTO_PASSWORD", password);

  CCompanionBoxHost host;
  // Read before the installation is made: the transport is sized from settings.maxBoxConnections
  // when it is first asked for, and the time-outs below come from the same settings.
  host.ReadEditorSettings();
  CLuventoInstallation installation(host);
  installation.SetUrl(*url);
  installation.SetUserName(cl.Value("--user").value_or(""));
  if (const char* password = std::getenv("KELLUVENTO_PASSWORD")) installation.SetPassword(password);
  if (room) {
    installation.SetRoom(RoomNumber::Parse("--room", *room));
  } else {
    installation.SetAllRooms(true);
  }

  std::map<int, double> given;
  for (const std::string& assignment : cl.Positional()) {
    std::size_t eq = assignment.find('=');
    const std::optional<int> quantity = LuventoQuantityByName(assignment.substr(0, eq));
    // When there is no "=", substr takes the whole word, so a bare "red" resolves to a quantity;
    // the npos test still refuses it.
    if (eq == std::string::npos || !quantity)
      throw UsageError("expected Q=V with Q one of red green blue white colortemp acv lightness x y ext, got " +
                       assignment);
    // A quantity given twice keeps its last value because the map entry is overwritten.
    given[*quantity] = RequireFiniteNumber(assignment, assignment.substr(eq + 1));
  }
  if (given.empty()) throw UsageError("nothing to send");
  // All values are stored on the data points before any request is sent, so the representative
  // data point of each group is sent with every given value already in place.
  for (auto [type, value] : given) installation.GetDataPointByType(type)->SetValue(value);

  nlohmann::json sent = nlohmann::json::array();
  // When Connect fails, no request is tried, "sent" stays empty and the exit status is 1.
  bool allSent = installation.Connect();
  if (allSent) {
    // One request at a time, each waited for: the time-outs bound every wait.
    const auto limit = std::chrono::milliseconds(host.settings.connectTimeoutMs + host.settings.requestTimeoutMs + 1000);
    for (int type : RequestsFor(given)) {
      bool ok = false;
      if (installation.SendDataPoint(installation.GetDataPointByType(type)->GetGid(),
                                     [&ok](bool carriedOut, const std::vector<CLuventoBoxSentValue>&) { ok = carriedOut; }))
        host.GetBoxTransport().WaitUntil([&] { return !installation.IsIdle(); }, limit);
      sent.push_back(ok);
      allSent = allSent && ok;
    }
  }
  // One JSON line on standard output, printed whether or not the sending succeeded.
  std::cout << nlohmann::json{{"messages", host.messages}, {"sent", sent}}.dump() << "\n";
  return allSent ? 0 : 1;
}

#pragma once
// The groups' side of the MQTT gateway and the control page: the project's groups are
// announced to Home Assistant as one light each with their scenes as effects, and shown on
// the page as cards; what their commands ask is carried out on the program's loop thread
// through the groups (one Luvento line each, as any group command), and each group's state
// by its one rule is handed back to both whenever it changes. Home Assistant is told of the
// groups of the gateway's start; the page follows every change of the groups.
#include <chrono>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>

#include "platform/Clock.h"
#include "suite/mqtt/KelHaGroups.h"
#include "web/KelWebGroupsView.h"

class CKelMqttGateway;
class CKelWebServer;
class CLuventoGroupService;
class ILuventoMessageOutput;

class CLuventoGroupGateway {
 public:
  // Commands taken faster than the loop carries them out wait up to this many; beyond, a
  // command is refused with a red line.
  static constexpr std::size_t kMaxWaitingCommands = 1000;
  static constexpr std::uint64_t kStateIntervalMs = 100;

  CLuventoGroupGateway(CLuventoGroupService& groups, ILuventoMessageOutput& messages, const IClock& clock)
      : groups_(groups), messages_(messages), clock_(clock) {}

  // Before the gateway starts.
  void Attach(CKelMqttGateway& gateway);
  // Before the page starts.
  void AttachPage(CKelWebServer& page);
  // One that did not start is forgotten.
  void DetachGateway() { gateway_ = nullptr; }
  void DetachPage() { page_ = nullptr; }
  // On the loop thread: the commands taken since, then the groups' states.
  void Tick();
  // The commands taken, carried out: at the stop, once the gateway reads no more.
  void CarryOutCommands();

 private:
  void Take(const CKelHaGroupCommand& command);  // the gateway's network thread
  std::future<std::string> TakeEdit(const CKelWebGroupEdit& edit);  // the page's threads
  std::string CarryOutEdit(const CKelWebGroupEdit& edit);
  void CarryOut(const CKelHaGroupCommand& command);
  void TellStates();
  void ShowGroupsOnPage();

  CLuventoGroupService& groups_;
  ILuventoMessageOutput& messages_;
  const IClock& clock_;
  CKelMqttGateway* gateway_ = nullptr;
  CKelWebServer* page_ = nullptr;
  SteadyTime nextStates_ = 0;
  std::uint64_t pageGroupsAt_ = 0;  // the groups' Generation the page was last given
  std::mutex mutex_;
  std::deque<CKelHaGroupCommand> waiting_;
  struct WaitingEdit {
    CKelWebGroupEdit edit;
    std::promise<std::string> done;
  };
  std::deque<WaitingEdit> edits_;
  std::size_t refused_ = 0;  // since the last line that said so
};

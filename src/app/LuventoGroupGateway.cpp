/*
 * Connects the project's groups to the MQTT gateway and the control page. Attach and AttachPage
 * register callbacks that only queue commands and edits, under the mutex, in bounded queues. Tick
 * drains these queues and carries them out against the group book. It also redraws the page's
 * group list when the book's generation has moved, and publishes each group's state at the set
 * interval. Edits answer through a future that Tick resolves with CarryOutEdit's text.
 */
#include "app/LuventoGroupGateway.h"

#include <cstdio>

#include "app/LuventoGroupService.h"
#include "model/LuventoBoxHost.h"
#include "model/LuventoQuantityNames.h"
#include "platform/Colour.h"
#include "platform/FileTime.h"
#include "suite/mqtt/KelMqttGateway.h"
#include "web/KelWebServer.h"

void CLuventoGroupGateway::Attach(CKelMqttGateway& gateway) {
  gateway_ = &gateway;
  groups_.Follow();
  std::vector<CKelHaGroup> announced;
  for (const CLuventoGroup& group : groups_.Book().Groups().All()) {
    CKelHaGroup ha{group.gid, group.name, {}};
    for (const CLuventoScene& scene : groups_.Book().Scenes().All())
      if (CLuventoGroups::SameName(scene.group, group.name)) ha.scenes.push_back(scene.name);
    announced.push_back(std::move(ha));
  }
  // The list is built once here; Tick redraws only the page's list, not this one.
  gateway.SetGroups(std::move(announced), [this](const CKelHaGroupCommand& command) { Take(command); });
}

void CLuventoGroupGateway::AttachPage(CKelWebServer& page) {
  page_ = &page;
  groups_.Follow();
  page.SetGroupCommandHandler([this](const CKelWebGroupCommand& command) {
    CKelHaGroupCommand taken{command.group, {}, command.fadeMs, command.scene};
    // A page command's lightness travels under the quantity name "lightness", which CarryOut maps
    // back to a type.
    if (command.lightness) taken.values["lightness"] = *command.lightness;
    Take(taken);
  });
  page.SetGroupEditHandler([this](const CKelWebGroupEdit& edit) { return TakeEdit(edit); });
  ShowGroupsOnPage();
}

// The page shows the groups as they are now: also after a change made meanwhile.
void CLuventoGroupGateway::ShowGroupsOnPage() {
  pageGroupsAt_ = groups_.Generation();
  std::vector<CKelWebGroup> shown;
  for (const CLuventoGroup& group : groups_.Book().Groups().All()) {
    CKelWebGroup web{group.gid, group.name, groups_.MembersOf(group.name), {}, group.installations, {}};
    for (const CLuventoScene& scene : groups_.Book().Scenes().All())
      if (CLuventoGroups::SameName(scene.group, group.name)) web.scenes.push_back(scene.name);
    for (const std::string& held : group.groups)
      if (const CLuventoGroup* member = groups_.Book().Groups().Find(held)) web.ownGroups.push_back(member->gid);
    shown.push_back(std::move(web));
  }
  page_->SetGroups(std::move(shown));
  // Zero sends the states on the next tick, so the new list gets them at once.
  nextStates_ = 0;
}

void CLuventoGroupGateway::Take(const CKelHaGroupCommand& command) {
  std::lock_guard lock(mutex_);
  // A full queue drops the command; the next CarryOutCommands reports the count.
  if (waiting_.size() >= kMaxWaitingCommands) {
    ++refused_;
    return;
  }
  waiting_.push_back(command);
}

std::future<std::string> CLuventoGroupGateway::TakeEdit(const CKelWebGroupEdit& edit) {
  std::lock_guard lock(mutex_);
  if (edits_.size() >= kMaxWaitingCommands) {
    std::promise<std::string> refused;
    // The future is resolved at once, so the page's caller is never left waiting on it.
    refused.set_value("too many changes wait; try again shortly");
    return refused.get_future();
  }
  edits_.push_back({edit, {}});
  return edits_.back().done.get_future();
}

// Groups are named by GUID on the page; the groups' own rules judge the change.
std::string CLuventoGroupGateway::CarryOutEdit(const CKelWebGroupEdit& edit) {
  const CLuventoGroup* group = groups_.Book().Groups().FindByGid(edit.group);
  // Only "add" may name no existing group; "rename", "members" and the last branch, which removes,
  // need one.
  if (edit.action != "add" && !group) return "there is no such group";
  CLuventoGroup changed{edit.action == "add" ? edit.name : group->name, edit.installations, {}};
  for (const GUID& member : edit.groups) {
    const CLuventoGroup* held = groups_.Book().Groups().FindByGid(member);
    // One unknown member fails the whole edit before the book is changed.
    if (!held) return "there is no such group among the members";
    changed.groups.push_back(held->name);
  }
  const std::string name = changed.name;
  return groups_.Change([&](CLuventoGroupBook& book) {
    if (edit.action == "add") return book.Groups().Add(changed);
    if (edit.action == "rename") return book.RenameGroup(name, edit.name);
    if (edit.action == "members") return book.Groups().Change(changed);
    return book.Groups().Remove(name);
  });
}

void CLuventoGroupGateway::Tick() {
  CarryOutCommands();
  if (page_ && groups_.Generation() != pageGroupsAt_) ShowGroupsOnPage();
  TellStates();
}

void CLuventoGroupGateway::CarryOutCommands() {
  std::deque<CKelHaGroupCommand> taken;
  std::deque<WaitingEdit> edits;
  std::size_t refused = 0;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock and working outside it keeps Take and TakeEdit from waiting on the
    // commands; the refused count restarts at zero.
    taken.swap(waiting_);
    edits.swap(edits_);
    std::swap(refused, refused_);
  }
  // Edits run before commands, so a command in the same tick sees the changed groups.
  for (WaitingEdit& waiting : edits) waiting.done.set_value(CarryOutEdit(waiting.edit));
  if (refused > 0)
    messages_.AddSystemMessage("MQTT: " + std::to_string(refused) + " group commands were refused: more than " +
                                   std::to_string(kMaxWaitingCommands) + " waited",
                               colours::kError);
  for (const CKelHaGroupCommand& command : taken) CarryOut(command);
  if (!taken.empty()) nextStates_ = 0;  // what they changed is told at once
}

void CLuventoGroupGateway::CarryOut(const CKelHaGroupCommand& command) {
  const CLuventoGroup* group = groups_.Book().Groups().FindByGid(command.group);
  if (!group) {
    messages_.AddLuventoMessage(
        "MQTT: a command for the group " + command.group.ToString36() + ", which is no longer in the project",
        colours::kError);
    return;
  }
  const std::string name = group->name;
  // A scene is recalled even if no value below maps to a quantity; unknown names are dropped.
  if (!command.scene.empty()) groups_.RecallScene(command.scene);
  std::map<int, double> values;
  for (const auto& [quantity, value] : command.values)
    if (const std::optional<int> type = LuventoQuantityByName(quantity)) values[*type] = value;
  if (!values.empty()) groups_.ActOnGroup(name, values, command.fadeMs);
}

void CLuventoGroupGateway::TellStates() {
  if (!gateway_ && !page_) return;
  const SteadyTime now = clock_.Steady();
  if (now < nextStates_) return;
  // The interval in milliseconds, scaled to SteadyTime's units.
  nextStates_ = now + kStateIntervalMs * filetime::kPerMillisecond;
  for (const CLuventoGroup& group : groups_.Book().Groups().All()) {
    const std::optional<CLuventoGroupState> state = groups_.StateOf(group.name);
    // Groups without a state are neither published nor shown.
    if (!state) continue;
    CKelHaGroupState ha{state->on, state->available, state->lightness, std::nullopt};
    if (state->colour)
      ha.colour = std::array<std::uint8_t, 3>{state->colour->red, state->colour->green, state->colour->blue};
    if (gateway_) gateway_->SetGroupState(group.gid, ha);
    if (page_) {
      CKelWebGroupState web{state->on, state->available, state->lightness, std::nullopt};
      if (state->colour) {
        // '#', six hex digits and the terminator fill the eight bytes: 255, 128, 0 gives
        // "#ff8000".
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", state->colour->red, state->colour->green, state->colour->blue);
        web.colour = hex;
      }
      page_->SetGroupState(group.gid, web);
    }
  }
}

#pragma once
// What the control page shows of the project's groups: each group with its installations
// (at every depth, each once), the scenes stored from it and its state by the program's
// group rule. Pages get the whole list when they connect and an event when a state
// changes; a group's command from a page is checked here before the program gets it.
// Safe to use from several threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "web/KelWebProjectView.h"

struct CKelWebGroup {
  GUID gid;
  std::string name;
  std::vector<GUID> installations;  // at every depth, each once
  std::vector<std::string> scenes;
  // What the group holds itself, for a page that changes it.
  std::vector<GUID> ownInstallations;
  std::vector<GUID> ownGroups;
};

struct CKelWebGroupState {
  bool on = false;
  bool available = false;
  std::optional<double> lightness;    // none: the members differ ("mixed")
  std::optional<std::string> colour;  // "#rrggbb"; none: the members differ
  bool operator==(const CKelWebGroupState&) const = default;
};

// A page's command: a lightness for every member, or a scene to recall; with a fade.
struct CKelWebGroupCommand {
  GUID group;
  std::optional<double> lightness;
  std::string scene;
  std::uint32_t fadeMs = 0;
};

// A page's change of the groups: "add" (name, members), "rename" (group, name),
// "members" (group, members) or "remove" (group).
struct CKelWebGroupEdit {
  std::string action;
  GUID group;
  std::string name;
  std::vector<GUID> installations;
  std::vector<GUID> groups;
};

class CKelWebGroupsView {
 public:
  static constexpr std::uint32_t kMaxFadeMs = 24u * 60 * 60 * 1000;

  void Replace(std::vector<CKelWebGroup> groups);
  // {"groups":[{"gid":..,"name":..,"installations":[..],"scenes":[..],"state":{..},
  //   "own":{"installations":[..],"groups":[..]}}]}
  std::string Snapshot() const;
  // The "group" event when the state changed.
  std::optional<CKelWebEvent> SetState(const GUID& group, const CKelWebGroupState& state);
  // The command a page's JSON body asks for, or why it cannot be one; `name` is the group's.
  std::optional<CKelWebGroupCommand> Command(const std::string& body, std::string& problem, std::string& name) const;
  // The change a page's JSON body asks for, or why it cannot be one.
  static std::optional<CKelWebGroupEdit> Edit(const std::string& body, std::string& problem);

 private:
  struct Entry {
    CKelWebGroup group;
    CKelWebGroupState state;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> groups_;
};

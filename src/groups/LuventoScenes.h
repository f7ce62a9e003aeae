#pragma once
// The project's scenes: a name, the target values per installation (any of the quantities
// a box takes, and a sequence to start) and the time the recall glides there (0: jumps).
// A scene remembers the group it was stored from, for the line that says what its recall
// did. Edited value by value, renamed and removed; names unique without regard to case.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Guid.h"

class CLuventoInstallation;

struct CLuventoSceneTarget {
  GUID installation;
  std::map<int, double> values;  // by quantity (LuventoType)
  std::string sequence;          // a sequence to start; empty: none
};

struct CLuventoScene {
  std::string name;
  std::string group;
  std::uint32_t fadeMs = 0;
  std::vector<CLuventoSceneTarget> targets;
};

class CLuventoScenes {
 public:
  static constexpr std::size_t kMaxScenes = 1000;
  static constexpr std::uint32_t kMaxFadeMs = 24u * 60 * 60 * 1000;

  // Each returns why it refused, or empty when done. Storing a scene whose name exists
  // replaces it (a "store again").
  std::string Store(CLuventoScene scene);
  std::string Rename(const std::string& name, const std::string& newName);
  std::string Remove(const std::string& name);
  std::string SetFade(const std::string& name, std::uint32_t fadeMs);
  // One value of one installation set (added when the scene had none).
  std::string SetValue(const std::string& name, const GUID& installation, int type, double value);
  // One value taken out; an installation left without values or sequence leaves the scene.
  std::string RemoveValue(const std::string& name, const GUID& installation, int type);
  std::string SetSequence(const std::string& name, const GUID& installation, const std::string& sequence);
  // A group renamed elsewhere: the scenes stored from it follow.
  void RenameGroup(const std::string& name, const std::string& newName);
  // An installation deleted from the project leaves every scene; the names of the scenes
  // it left.
  std::vector<std::string> RemoveInstallation(const GUID& installation);

  const CLuventoScene* Find(const std::string& name) const;
  const std::vector<CLuventoScene>& All() const { return scenes_; }

  // Why a value cannot be part of a scene (an unknown quantity, not a finite number), else
  // empty. Values are held within the quantity's bounds when they are sent.
  static std::string CheckValue(int type, double value);
  // What an installation shows now, as a scene keeps it: its lightness, its ACV and the
  // colour kind last written (the four channels when none was), without a sequence.
  static CLuventoSceneTarget TargetShownBy(const CLuventoInstallation& installation);

 private:
  CLuventoScene* FindMutable(const std::string& name);
  std::vector<CLuventoScene> scenes_;
};

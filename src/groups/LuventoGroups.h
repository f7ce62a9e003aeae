#pragma once
// The project's groups: named sets of installations that may overlap and may hold other
// groups, never themselves (a change that would make a cycle is refused with the path
// that closes it). Names are unique without regard to case. A group names its
// installations by GUID, so that renaming an installation keeps it in its groups, and
// its groups by name, which a rename here follows.
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"

struct CLuventoGroup {
  std::string name;
  std::vector<GUID> installations;
  std::vector<std::string> groups;
  // What others call the group by, whatever its name (a topic, an entity): given when the
  // group is added without one, kept across renames.
  GUID gid = GUID_NULL;
};

class CLuventoGroups {
 public:
  static constexpr std::size_t kMaxNameChars = 80;
  // A reasonable building: a group command or the groups' file never grows without bound.
  static constexpr std::size_t kMaxGroups = 1000;

  // Each returns why it refused (the text a person reads), or empty when done.
  std::string Add(CLuventoGroup group);
  // The group's members replaced by those of `group` (same name).
  std::string Change(const CLuventoGroup& group);
  // Renames the group and the references to it in other groups.
  std::string Rename(const std::string& name, const std::string& newName);
  // Refused while another group holds it: its members would shrink without their say.
  std::string Remove(const std::string& name);
  // An installation deleted from the project leaves every group; the names of the groups
  // it left, so that the caller can say so.
  std::vector<std::string> RemoveInstallation(const GUID& installation);

  const CLuventoGroup* Find(const std::string& name) const;
  const CLuventoGroup* FindByGid(const GUID& gid) const;
  const std::vector<CLuventoGroup>& All() const { return groups_; }
  // The installations of a group and of the groups it holds, at every depth, each once, in
  // the order they are first met; none for an unknown name.
  std::optional<std::vector<GUID>> ResolveInstallations(const std::string& name) const;

  // Why a name cannot be a group's (empty, too long, not clean text), else empty.
  static std::string CheckName(const std::string& name);
  static bool SameName(const std::string& a, const std::string& b);

 private:
  CLuventoGroup* FindMutable(const std::string& name);
  // Why `group` cannot stand beside the others (unknown member groups, a cycle), else empty.
  std::string CheckMembers(const CLuventoGroup& group) const;
  // The path of group names from `from` down to `to` through the member groups, if any;
  // `group` stands in for the stored group of its name.
  std::optional<std::vector<std::string>> PathTo(const std::string& from, const std::string& to,
                                                 const CLuventoGroup& group) const;

  std::vector<CLuventoGroup> groups_;
};

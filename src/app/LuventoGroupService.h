#pragma once
// The open project's groups and scenes: read from their file when the document opens a
// project, saved at once whenever they change (a save that fails is a red System line and
// is tried again with the next change and at the close), and acted on through the
// document. Runs on the program's loop thread.
//
// Acting on a group or recalling a scene is one line in the Luvento list
// ("Scene \"Evening\" on Foyer: 12 installations, fade 3 s"); the boxes' failures are red
// lines per box, and a member that fails does not stop the others.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "groups/LuventoGroupBook.h"
#include "groups/LuventoGroupState.h"
#include "platform/Clock.h"
#include "platform/Guid.h"

class CKelLuventoEditorDoc;
class ILuventoMessageOutput;

class CLuventoGroupService {
 public:
  CLuventoGroupService(CKelLuventoEditorDoc& doc, ILuventoMessageOutput& messages, const IClock& clock);
  ~CLuventoGroupService();

  // Follows the document's project (on the tick and before acting): a project opened
  // since is read, one closed is let go.
  void Follow();
  // Saves what a failed save left; at the stop, before the project closes.
  void Close();

  const CLuventoGroupBook& Book() const { return book_; }
  // Grows with every change of the groups or scenes, for those who show them.
  std::uint64_t Generation() const { return generation_; }
  // A change of the groups or scenes, applied and saved; why it was refused, else empty
  // (a failed save is reported, the change kept).
  std::string Change(const std::function<std::string(CLuventoGroupBook&)>& change);

  // The values (by quantity) on every installation of the group and of the groups it
  // holds; why nothing was done, else empty.
  std::string ActOnGroup(const std::string& group, const std::map<int, double>& values, std::uint32_t fadeMs);
  std::string RecallScene(const std::string& scene);
  // What the group's installations show now, stored as the scene (made or replaced): the
  // lightness, the ACV, the colour kind last written and a sequence that plays. Without
  // `fadeMs` a scene stored again keeps its fade.
  std::string StoreScene(const std::string& scene, const std::string& group, std::optional<std::uint32_t> fadeMs);

  // The group's state by its one rule; none for an unknown group.
  std::optional<CLuventoGroupState> StateOf(const std::string& group) const;
  // The installations of the open project a group resolves to, nested and each once.
  std::vector<GUID> MembersOf(const std::string& group) const;

 private:
  void Read(const std::filesystem::path& folder);
  void Save();
  // Installations the project no longer has leave the groups and scenes, with a line.
  void ForgetMissingInstallations();
  std::string Refused(const std::string& text);

  CKelLuventoEditorDoc& doc_;
  ILuventoMessageOutput& messages_;
  const IClock& clock_;
  CLuventoGroupBook book_;
  GUID project_ = GUID_NULL;
  std::filesystem::path folder_;
  bool saveFailed_ = false;
  std::uint64_t generation_ = 0;
};

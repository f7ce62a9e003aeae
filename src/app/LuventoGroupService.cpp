/*
 * Keeps the groups and scenes of the document's open project. Follow compares the document's
 * project id with the one last followed: it closes the old book and reads the side file for a new
 * project, and every public action calls it first. Edits go through Change, which works on a copy
 * and swaps it in only when the edit reports no problem, then raises the generation and saves.
 * Acting on a group or recalling a scene hands targets to CLuventoGroupActions and writes one
 * summary line; a refusal is a red Luvento line that is also returned as text.
 */
#include "app/LuventoGroupService.h"

#include <unordered_set>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoGroupActions.h"
#include "app/LuventoGroupsFile.h"
#include "model/LuventoQuantityNames.h"
#include "platform/CLocale.h"
#include "platform/Colour.h"
#include "platform/FileTime.h"

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Only exactly 1 is singular: Count(1) gives "1 installation", and Count(0) gives "0
// installations".
std::string Count(int installations) {
  return std::to_string(installations) + (installations == 1 ? " installation" : " installations");
}

// ", 1 not reached" when some were not; the line's tail with the fade.
std::string Tail(const CLuventoGroupActions::Result& result, std::uint32_t fadeMs) {
  // With 12 installations, 1 not reached and a 3000 ms fade, this gives "12 installations, 1 not
  // reached, " followed by FadeText's text; a zero fade adds nothing.
  std::string tail = Count(result.installations);
  if (result.notReached > 0) tail += ", " + std::to_string(result.notReached) + " not reached";
  if (fadeMs > 0) tail += ", " + CLuventoGroupActions::FadeText(fadeMs);
  return tail;
}

}  // namespace

CLuventoGroupService::CLuventoGroupService(CKelLuventoEditorDoc& doc, ILuventoMessageOutput& messages,
                                           const IClock& clock)
    : doc_(doc), messages_(messages), clock_(clock) {}

CLuventoGroupService::~CLuventoGroupService() = default;

// Reacts only when the project id differs from the one last followed. A closed project
// (GUID_NULL), or one without a model, is left unread after Close, so folder_ stays empty.
void CLuventoGroupService::Follow() {
  const GUID project = doc_.GetProjectId();
  if (project == project_) return;
  Close();
  project_ = project;
  if (project != GUID_NULL && doc_.GetProjectModel()) Read(doc_.GetProjectModel()->GetFolder());
}

// A pending failed save is tried once more before the book is dropped; the generation rises so
// that viewers learn the groups are gone.
void CLuventoGroupService::Close() {
  if (saveFailed_) Save();
  book_ = {};
  folder_.clear();
  project_ = GUID_NULL;
  saveFailed_ = false;
  ++generation_;
}

void CLuventoGroupService::Read(const std::filesystem::path& folder) {
  folder_ = folder;
  std::vector<std::string> problems;
  // The time string only names a damaged file that gets moved aside. Each problem comes back as
  // one text and becomes a red System line.
  book_ = CLuventoGroupsFile(folder_).Read(filetime::FormatLocal(clock_.Now(), "%Y%m%d-%H%M%S"), problems);
  for (const std::string& problem : problems) messages_.AddSystemMessage("Groups: " + problem, colours::kError);
  // Runs before the generation rises, and may save the file at once.
  ForgetMissingInstallations();
  ++generation_;
}

void CLuventoGroupService::ForgetMissingInstallations() {
  // A set, so an installation that appears in several groups and scenes gives one removal and one
  // line.
  std::unordered_set<GUID> missing;
  for (const CLuventoGroup& group : book_.Groups().All())
    for (const GUID& gid : group.installations)
      if (!doc_.GetInstallations().Find(gid)) missing.insert(gid);
  for (const CLuventoScene& scene : book_.Scenes().All())
    for (const CLuventoSceneTarget& target : scene.targets)
      if (!doc_.GetInstallations().Find(target.installation)) missing.insert(target.installation);
  // When nothing is missing there is no save, so reading a sound file does not rewrite it.
  if (missing.empty()) return;
  for (const GUID& gid : missing) {
    std::string left;
    // RemoveInstallation returns the names it was taken out of; they are quoted and joined with
    // commas, for example "Foyer", "Evening".
    for (const std::string& name : book_.RemoveInstallation(gid)) left += (left.empty() ? "" : ", ") + Quoted(name);
    messages_.AddSystemMessage(
        "Groups: the installation " + gid.ToString36() + " is no longer in the project; it left " + left,
        colours::kNormal);
  }
  // One save after all removals, not one per installation.
  Save();
}

void CLuventoGroupService::Save() {
  // There is no folder while no project has been read or after Close, so there is nothing to
  // write.
  if (folder_.empty()) return;
  CLuventoGroupsFile file(folder_);
  if (std::string problem = file.Write(book_); !problem.empty()) {
    messages_.AddSystemMessage("Groups: " + file.File().string() + " could not be saved (" + problem +
                                   "); it is tried again with the next change and at the close",
                               colours::kError);
    // The flag makes Close try again, and the next save that succeeds reports the recovery.
    saveFailed_ = true;
    return;
  }
  if (saveFailed_) messages_.AddSystemMessage("Groups: " + file.File().string() + " saved again", colours::kNormal);
  saveFailed_ = false;
}

// The change runs on a copy, so a change that refuses partway leaves book_ untouched. Only a
// success raises the generation and saves, and a failed save does not undo the change.
std::string CLuventoGroupService::Change(const std::function<std::string(CLuventoGroupBook&)>& change) {
  Follow();
  if (folder_.empty()) return "no project is open";
  CLuventoGroupBook changed = book_;
  if (std::string problem = change(changed); !problem.empty()) return problem;
  book_ = std::move(changed);
  ++generation_;
  Save();
  return {};
}

// Shown in the Luvento list and also returned, so callers can pass on the same text.
std::string CLuventoGroupService::Refused(const std::string& text) {
  messages_.AddLuventoMessage(text, colours::kError);
  return text;
}

// Nested groups are resolved by the book; ids the document no longer finds are left out, and an
// unknown group yields an empty list.
std::vector<GUID> CLuventoGroupService::MembersOf(const std::string& group) const {
  std::vector<GUID> members;
  for (const GUID& gid : book_.Groups().ResolveInstallations(group).value_or(std::vector<GUID>{}))
    if (doc_.GetInstallations().Find(gid)) members.push_back(gid);
  return members;
}

std::string CLuventoGroupService::ActOnGroup(const std::string& group, const std::map<int, double>& values,
                                             std::uint32_t fadeMs) {
  Follow();
  const CLuventoGroup* found = book_.Groups().Find(group);
  if (!found) return Refused("Group " + Quoted(group) + ": there is no such group");
  std::string what;
  // Every value is checked before anything is sent, so one bad value refuses the whole command.
  for (const auto& [type, value] : values) {
    if (std::string problem = CLuventoScenes::CheckValue(type, value); !problem.empty())
      return Refused("Group " + Quoted(found->name) + ": " + problem);
    what += (what.empty() ? "" : ", ") + LuventoQuantityName(type) + " " + FormatDoubleC(value);
  }
  // Checked after the loop because the loop does nothing for an empty map.
  if (values.empty()) return Refused("Group " + Quoted(found->name) + ": no value to set");
  std::vector<CLuventoSceneTarget> targets;
  // Each present member gets a target carrying all the values. A group with no present members
  // sends nothing and reports 0 installations.
  for (const GUID& gid : MembersOf(found->name)) targets.push_back({gid, values, {}});
  const std::string who = "Group " + Quoted(found->name);
  const CLuventoGroupActions::Result result = CLuventoGroupActions(doc_, messages_).Send(targets, fadeMs, who);
  messages_.AddLuventoMessage(who + ": " + what + " on " + Tail(result, fadeMs), colours::kNormal);
  return {};
}

std::string CLuventoGroupService::RecallScene(const std::string& name) {
  Follow();
  const CLuventoScene* scene = book_.Scenes().Find(name);
  if (!scene) return Refused("Scene " + Quoted(name) + ": there is no such scene");
  const std::string who = "Scene " + Quoted(scene->name);
  // The scene's stored targets and fade are sent as they are, even when its group has changed
  // since it was stored.
  const CLuventoGroupActions::Result result =
      CLuventoGroupActions(doc_, messages_).Send(scene->targets, scene->fadeMs, who);
  messages_.AddLuventoMessage(
      who + (scene->group.empty() ? "" : " on " + scene->group) + ": " + Tail(result, scene->fadeMs), colours::kNormal);
  return {};
}

std::string CLuventoGroupService::StoreScene(const std::string& name, const std::string& group,
                                             std::optional<std::uint32_t> fadeMs) {
  Follow();
  const CLuventoGroup* found = book_.Groups().Find(group);
  if (!found) return "there is no group " + Quoted(group);
  CLuventoScene scene;
  scene.name = name;
  scene.group = found->name;
  const CLuventoScene* before = book_.Scenes().Find(name);
  // A new scene without a given fade gets 0; a scene stored again keeps its previous fade.
  scene.fadeMs = fadeMs.value_or(before ? before->fadeMs : 0);
  for (const GUID& gid : MembersOf(found->name)) {
    // MembersOf returns only ids the document finds, so Find has a result here.
    const CLuventoInstallation& installation = *doc_.GetInstallations().Find(gid);
    CLuventoSceneTarget target = CLuventoScenes::TargetShownBy(installation);
    // A member that has sequence progress keeps the name of the sequence it plays.
    if (doc_.GetSequenceProgress(gid))
      target.sequence = installation.GetDataPointByType(LuventoTypeSequenceName)->GetStringValue();
    scene.targets.push_back(std::move(target));
  }
  // The scene is moved into the copy that Change works on, and Store's refusal text comes back
  // through Change.
  return Change([&](CLuventoGroupBook& book) { return book.Scenes().Store(std::move(scene)); });
}

// An unknown group gives none; a known group with no present members passes an empty list to
// GroupStateOf.
std::optional<CLuventoGroupState> CLuventoGroupService::StateOf(const std::string& group) const {
  if (!book_.Groups().Find(group)) return std::nullopt;
  std::vector<const CLuventoInstallation*> members;
  for (const GUID& gid : MembersOf(group)) members.push_back(doc_.GetInstallations().Find(gid));
  return GroupStateOf(members);
}

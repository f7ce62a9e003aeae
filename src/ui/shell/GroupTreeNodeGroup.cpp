/*
 * Tree node for one project group, held only by GUID and looked up again in the group service's
 * book on every draw or action. Changes go through the service's Change with a lambda that edits
 * the book; the text it returns is handed to Done, where empty means success and anything else is
 * shown as a warning. After success the node either refreshes its own label or, when the set of
 * groups changes, has the view rebuild the group nodes. Rename, Act, StoreScene, EditMembers and
 * Delete check the edit right again, even though the menu already disables their items.
 */
#include "ui/shell/GroupTreeNodeGroup.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoGroupService.h"
#include "app/UpdateMessage.h"
#include "platform/CLocale.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

// Null when there is no group service or the GUID is no longer in the book, for example after the
// group was deleted.
const CLuventoGroup* CGroupTreeNodeGroup::Find() const {
  CLuventoGroupService* groups = View().Groups();
  return groups ? groups->Book().Groups().FindByGid(group_) : nullptr;
}

QString CGroupTreeNodeGroup::StateText() const {
  const CLuventoGroup* group = Find();
  if (!group) return {};
  // Groups() is not null here, since Find found the group through it. A missing state counts as
  // unavailable, and an on state without a single lightness is reported as mixed; a lightness of
  // 40 gives "on, 40 %".
  const std::optional<CLuventoGroupState> state = View().Groups()->StateOf(group->name);
  if (!state || !state->available) return QStringLiteral("unavailable");
  if (!state->on) return QStringLiteral("off");
  if (!state->lightness) return QStringLiteral("on, mixed");
  return QString::fromStdString("on, " + FormatWholeC(*state->lightness) + " %");
}

void CGroupTreeNodeGroup::GetDisplayInfo(QString* text, int* image, int* selectedImage) const {
  if (text) {
    const CLuventoGroup* group = Find();
    *text = group ? QString::fromStdString(group->name) + QStringLiteral(" (") + StateText() + QStringLiteral(")")
                  : QStringLiteral("???");
  }
  if (image) *image = CGroupTreeView::kInstallation;
  if (selectedImage) *selectedImage = CGroupTreeView::kInstallationSelected;
}

bool CGroupTreeNodeGroup::GetEditText(QString* text) const {
  const CLuventoGroup* group = Find();
  if (!group || !View().MayEdit()) return false;
  if (text) *text = QString::fromStdString(group->name);
  return true;
}

// A non-empty problem is a refusal: it is shown in a warning parented to the view's window, and
// false stops the caller's follow-up.
bool CGroupTreeNodeGroup::Done(const std::string& problem) const {
  if (problem.empty()) return true;
  QMessageBox::warning(View().window(), QStringLiteral("Groups"), QString::fromStdString(problem));
  return false;
}

void CGroupTreeNodeGroup::Rename(const QString& text) {
  const CLuventoGroup* group = Find();
  // An unchanged name returns early, so confirming an edit without changes makes no Change call
  // and shows no message.
  if (!group || !View().MayEdit() || group->name == text.toStdString()) return;
  // The old name is copied before Change, so the lambda does not read through the group pointer
  // while the book is being changed.
  const std::string name = group->name;
  if (Done(
          View().Groups()->Change([&](CLuventoGroupBook& book) { return book.RenameGroup(name, text.toStdString()); })))
    Refresh();
}

void CGroupTreeNodeGroup::OnSelected() {
  // Selecting a group sends the same kProjectSelected update as selecting the Groups node.
  auto* message = new CUpdateMessage(CUpdateMessage::kProjectSelected);
  View().Document().UpdateAllObservers(&View(), message);
  message->Release();
}

// On and Off come here with 100 and 0; the tree is redrawn afterwards so the state text follows
// the new lightness.
void CGroupTreeNodeGroup::Act(double lightness) {
  const CLuventoGroup* group = Find();
  if (!group || !View().MayEdit()) return;
  View().Groups()->ActOnGroup(group->name, {{LuventoTypeLightness, lightness}}, 0);
  View().RedrawGroupTree();
}

void CGroupTreeNodeGroup::OnContextMenu(const QPoint& globalPos) {
  const CLuventoGroup* group = Find();
  if (!group) return;
  const bool mayEdit = View().MayEdit();
  QMenu menu;
  // Without the edit right the items are shown but disabled, not hidden.
  menu.addAction(QStringLiteral("O&n"), [this] { Act(100); })->setEnabled(mayEdit);
  menu.addAction(QStringLiteral("O&ff"), [this] { Act(0); })->setEnabled(mayEdit);
  QMenu* scenes = menu.addMenu(QStringLiteral("&Recall scene"));
  // Only scenes whose group matches this group by SameName are offered; the scene's name is copied
  // into the lambda rather than a reference to the scene.
  for (const CLuventoScene& scene : View().Groups()->Book().Scenes().All()) {
    if (!CLuventoGroups::SameName(scene.group, group->name)) continue;
    const std::string name = scene.name;
    scenes->addAction(QString::fromStdString(name), [this, name] {
      View().Groups()->RecallScene(name);
      View().RedrawGroupTree();
    });
  }
  // An empty scene submenu stays disabled even with the edit right.
  scenes->setEnabled(mayEdit && !scenes->isEmpty());
  menu.addAction(QStringLiteral("&Store scene..."), [this] { StoreScene(); })->setEnabled(mayEdit);
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Members..."), [this] { EditMembers(); })->setEnabled(mayEdit);
  menu.addAction(QStringLiteral("&Delete group"), [this] { Delete(); })->setEnabled(mayEdit);
  View().Frame().ShowOwnMenu(QStringLiteral("GroupMenu"), &menu, globalPos);
}

void CGroupTreeNodeGroup::StoreScene() {
  const CLuventoGroup* group = Find();
  if (!group || !View().MayEdit()) return;
  const std::string groupName = group->name;
  bool ok = false;
  const QString name = QInputDialog::getText(View().window(), QStringLiteral("Store scene"),
                                             QStringLiteral("What the group's installations show now, as the scene:"),
                                             QLineEdit::Normal, QString(), &ok);
  // A cancelled dialog or an empty name stores nothing.
  if (!ok || name.isEmpty()) return;
  // Only a refusal is shown; the node is not refreshed after a scene is stored.
  Done(View().Groups()->StoreScene(name.toStdString(), groupName, std::nullopt));
}

// A list of the project's installations and the other groups, the members checked.
void CGroupTreeNodeGroup::EditMembers() {
  const CLuventoGroup* found = Find();
  if (!found || !View().MayEdit()) return;
  // The dialog works on a copy of the group, so the book changes only when the dialog is accepted
  // and Change agrees.
  CLuventoGroup group = *found;
  QDialog dialog(View().window());
  dialog.setWindowTitle(QString::fromStdString("Members of " + group.name));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("Members"));
  CLuventoInstallationMgr& installations = View().Document().GetInstallations();
  // rows gets one entry for each list item in the same order, so item i is read back through
  // rows[i] once the dialog closes.
  std::vector<std::pair<bool, std::string>> rows;  // (is a group, GUID text or name)
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    auto* item = new QListWidgetItem(QString::fromStdString(inst.GetName()), list);
    const bool member =
        std::find(group.installations.begin(), group.installations.end(), inst.GetGid()) != group.installations.end();
    item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
    // Installations are kept as base-36 GUID text and parsed back when the dialog is accepted.
    rows.emplace_back(false, inst.GetGid().ToString36());
  }
  for (const CLuventoGroup& other : View().Groups()->Book().Groups().All()) {
    // The group itself is not offered as a member of itself.
    if (other.gid == group.gid) continue;
    auto* item = new QListWidgetItem(QString::fromStdString("Group: " + other.name), list);
    // Group membership is matched by SameName, not by exact string equality.
    const bool member = std::any_of(group.groups.begin(), group.groups.end(),
                                    [&](const std::string& g) { return CLuventoGroups::SameName(g, other.name); });
    item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
    rows.emplace_back(true, other.name);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  // Membership is rebuilt from the checked rows alone, so an unchecked row removes that member,
  // and so does a member that had no row in the list.
  group.installations.clear();
  group.groups.clear();
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->checkState() != Qt::Checked) continue;
    if (rows[i].first)
      group.groups.push_back(rows[i].second);
    else
      group.installations.push_back(*GUID::Parse36(rows[i].second));
  }
  if (Done(View().Groups()->Change([&](CLuventoGroupBook& book) { return book.Groups().Change(group); }))) Refresh();
}

void CGroupTreeNodeGroup::Delete() {
  const CLuventoGroup* group = Find();
  if (!group || !View().MayEdit()) return;
  const std::string name = group->name;
  // Removing a group changes the set of group nodes, so the view rebuilds them instead of
  // refreshing this node.
  if (Done(View().Groups()->Change([&](CLuventoGroupBook& book) { return book.Groups().Remove(name); })))
    View().RebuildGroups();
}

/*
 * Shows the selected project's record as five read-only name and value rows in a two-column tree.
 * It observes the document; on a project-selected message it clears itself and looks the record up
 * again, so the page follows the document's current selection. File times are converted to the
 * system locale's short local date and time.
 */
#include "ui/organizer/LuventoEditPrjMgrVisPrjPropGeneral.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

#include "organizer/LuventoEditPrjMgrDoc.h"
#include "organizer/LuventoEditPrjMgrUpdateInfo.h"
#include "resources/StringTable.h"

namespace {

QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }

// A UTC file time in the user's local time and date-and-time format.
QString LocalTimeText(FileTime t) {
  // Shifts the count to the Unix epoch and scales it to milliseconds, the unit QDateTime takes;
  // integer division drops any remainder below a millisecond.
  const auto ms = (static_cast<qint64>(t) - static_cast<qint64>(filetime::kUnixEpoch)) /
                  static_cast<qint64>(filetime::kPerMillisecond);
  return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

CLuventoEditPrjMgrVisPrjPropGeneral::CLuventoEditPrjMgrVisPrjPropGeneral(CLuventoEditPrjMgrDoc& doc, QWidget* parent)
    : QTreeWidget(parent), doc_(doc) {
  setColumnCount(2);
  setHeaderLabels({Text(IDS_PRJMGR_COLUMN_PROPERTY), Text(IDS_PRJMGR_COLUMN_VALUE)});
  setRootIsDecorated(false);
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(true);
  doc_.AddObserver(this);
}

CLuventoEditPrjMgrVisPrjPropGeneral::~CLuventoEditPrjMgrVisPrjPropGeneral() { doc_.RemoveObserver(this); }

void CLuventoEditPrjMgrVisPrjPropGeneral::OnUpdate(ISubject*, IMessage* message) {
  const auto* info = CLuventoEditPrjMgrUpdateInfo::From(message);
  // Messages that are not this document's update info, or that are of another kind, leave the page
  // as it is.
  if (info && info->GetKind() == CLuventoEditPrjMgrUpdateInfo::kProjectSelected) ShowProject(info->GetProject());
}

void CLuventoEditPrjMgrVisPrjPropGeneral::ShowProject(const GUID& project) {
  clearSelection();
  clear();
  // A null project empties the page; the viewport update repaints the now blank area.
  if (project.IsNull()) {
    viewport()->update();
    return;
  }
  auto record = doc_.Lookup(project);
  // A GUID the document no longer knows leaves the page empty.
  if (!record) return;
  std::string name, author, description;
  // The getters' results are not checked, so a field a getter leaves untouched shows as an empty
  // string or as the time of zero.
  FileTime created = 0, modified = 0;
  record->GetName(&name);
  record->GetAuthor(&author);
  record->GetDescription(&description);
  record->GetCreated(&created);
  record->GetLastModified(&modified);
  AddRow(IDS_PRJMGR_PROP_NAME, QString::fromStdString(name));
  AddRow(IDS_PRJMGR_PROP_AUTHOR, QString::fromStdString(author));
  AddRow(IDS_PRJMGR_PROP_DESCRIPTION, QString::fromStdString(description));
  AddRow(IDS_PRJMGR_PROP_CREATED, LocalTimeText(created));
  AddRow(IDS_PRJMGR_PROP_MODIFIED, LocalTimeText(modified));
}

void CLuventoEditPrjMgrVisPrjPropGeneral::AddRow(unsigned nameId, const QString& value) {
  auto* row = new QTreeWidgetItem(this, {Text(nameId), value});
  row->setFlags(Qt::ItemIsEnabled);  // read only, not selectable
}

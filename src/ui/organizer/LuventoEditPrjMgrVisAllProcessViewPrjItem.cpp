/*
 * Builds one list row from a project's GUID and record, showing the document's display name, and
 * orders rows by that text without regard to case.
 */
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessViewPrjItem.h"

#include "organizer/LuventoEditPrjMgrDoc.h"

CLuventoEditPrjMgrVisAllProcessViewPrjItem::CLuventoEditPrjMgrVisAllProcessViewPrjItem(
    const GUID& project, ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> record, const QIcon& icon)
    : QListWidgetItem(icon, QString::fromStdString(CLuventoEditPrjMgrDoc::DisplayName(record.Get()))),
      project_(project),
      record_(std::move(record)) {}

bool CLuventoEditPrjMgrVisAllProcessViewPrjItem::operator<(const QListWidgetItem& other) const {
  // For example, "alpha" against "Beta" compares as "alpha" against "beta", which is negative, so
  // "alpha" sorts first.
  return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
}

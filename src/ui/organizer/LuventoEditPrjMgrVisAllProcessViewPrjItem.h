#pragma once
// One row of the organizer's project list: the project's GUID, the name shown and its
// record. Rows sort by name without regard to case.
#include <QListWidgetItem>

#include "platform/Unknown.h"
#include "suite/IKelALuventoProjectInfo.h"

class CLuventoEditPrjMgrVisAllProcessViewPrjItem : public QListWidgetItem {
 public:
  // The name is the record's, or the GUID in braces when the record has none.
  CLuventoEditPrjMgrVisAllProcessViewPrjItem(const GUID& project,
                                             ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> record,
                                             const QIcon& icon);

  const GUID& GetProject() const { return project_; }
  const ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo>& GetRecord() const { return record_; }

  bool operator<(const QListWidgetItem& other) const override;

 private:
  GUID project_;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> record_;
};

#pragma once
// The "General" page of the organizer: the selected project's record in five read-only
// rows of name and value.
#include <QTreeWidget>

#include "app/MvcObserver.h"

class CLuventoEditPrjMgrDoc;

class CLuventoEditPrjMgrVisPrjPropGeneral : public QTreeWidget, public CMvcObserver {
  Q_OBJECT
 public:
  CLuventoEditPrjMgrVisPrjPropGeneral(CLuventoEditPrjMgrDoc& doc, QWidget* parent = nullptr);
  ~CLuventoEditPrjMgrVisPrjPropGeneral() override;

  void OnUpdate(ISubject* subject, IMessage* message) override;

 private:
  void ShowProject(const GUID& project);
  void AddRow(unsigned nameId, const QString& value);

  CLuventoEditPrjMgrDoc& doc_;
};

#pragma once
// The organizer's project list: one row per project of the document, sorted by name,
// with the project icon. Selecting a row tells the document; a double click or Enter
// asks for Open.
#include <QListWidget>

#include "app/MvcObserver.h"

class CLuventoEditPrjMgrDoc;
class CLuventoEditPrjMgrVisAllProcessViewPrjItem;

class CLuventoEditPrjMgrVisAllProcessView : public QListWidget, public CMvcObserver {
  Q_OBJECT
 public:
  CLuventoEditPrjMgrVisAllProcessView(CLuventoEditPrjMgrDoc& doc, QWidget* parent = nullptr);
  ~CLuventoEditPrjMgrVisAllProcessView() override;

  // Rows from the document's map; the first row (in name order) selected and focused.
  void Rebuild();
  CLuventoEditPrjMgrVisAllProcessViewPrjItem* Row(int index) const;
  // Makes the project's row the selected one; false when no row shows it.
  bool SelectProject(const GUID& project);

  static QIcon ProjectIcon();

 signals:
  void openRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnCurrentChanged(QListWidgetItem* current);

  CLuventoEditPrjMgrDoc& doc_;
};

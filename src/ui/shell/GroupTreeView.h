#pragma once
// The left pane of the main window: the open project's node with one node per
// installation below it.
#include <QTreeWidget>

#include "app/MvcObserver.h"
#include "platform/Guid.h"

class CKelLuventoEditorDoc;
class CLuventoEditAppModel;
class CMainFrame;

class CGroupTreeView : public QTreeWidget, public CMvcObserver {
  Q_OBJECT

 public:
  CGroupTreeView(CMainFrame& frame, CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, QWidget* parent = nullptr);
  ~CGroupTreeView() override;

  // The installation of the selected node; null when the project node or nothing is.
  GUID GetSelectedInstallation() const;
  // The node texts are asked for again.
  void RedrawGroupTree();
  void Rebuild();

  void OnUpdate(ISubject* subject, IMessage* message) override;

 private:
  CMainFrame& frame_;
  CKelLuventoEditorDoc& doc_;
  CLuventoEditAppModel& app_;
};

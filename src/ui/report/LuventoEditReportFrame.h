#pragma once
// The report's top-level frame: its menu (each command a QAction carrying its id), the
// title "Report" after the document's title, and its placement kept in the user store
// under "ReportWindowPlacement"/"Position" (restored on creation, written on close).
#include <QMainWindow>

#include <functional>
#include <map>

#include "app/CommandIds.h"

class CLuventoEditReportDoc;
class CLuventoEditReportView;
class CRegistryAccess;
class QAction;

class CLuventoEditReportFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Help and Version are the application's: each is enabled once its handler is given.
  using Handlers = std::map<unsigned, std::function<void()>>;

  // The frame takes the document and the view (it becomes their parent). userStore may be null.
  CLuventoEditReportFrame(CLuventoEditReportDoc* document, CLuventoEditReportView* view,
                          CRegistryAccess* userStore, Handlers handlers, QWidget* parent = nullptr);

  CLuventoEditReportView& GetView() const { return *view_; }
  QAction* Action(unsigned id) const;
  bool IsCommandEnabled(unsigned id) const;
  // Runs the command only while its rule holds, whatever triggered it.
  void OnCommand(unsigned id);
  void UpdateCommandUI();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  QAction* MakeAction(QMenu* menu, unsigned id, const char* text);
  void UpdateTitle();
  void RestorePlacement();
  void WritePlacement();

  CLuventoEditReportDoc* document_;
  CLuventoEditReportView* view_;
  CRegistryAccess* userStore_;
  Handlers handlers_;
  std::map<unsigned, QAction*> actions_;
};

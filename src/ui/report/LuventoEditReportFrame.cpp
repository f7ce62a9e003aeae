/*
 * Builds the report window around a given document and view, with File and Help menus whose
 * actions carry command ids. Every command, whether it comes from a menu, a shortcut or a direct
 * OnCommand call, passes through IsCommandEnabled. UpdateCommandUI applies the same rule to the
 * actions during construction and whenever a menu opens. The frame takes the document as its child
 * and deletes itself on close, writing its placement first; the placement is read back once in the
 * constructor, after a default size is set.
 */
#include "ui/report/LuventoEditReportFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

#include "resources/StringTable.h"
#include "support/RegistryAccess.h"
#include "ui/common/WindowPlacementWidget.h"
#include "ui/report/LuventoEditReportDoc.h"
#include "ui/report/LuventoEditReportView.h"

namespace {

constexpr const char* kPlacementSection = "ReportWindowPlacement";
constexpr const char* kPlacementValue = "Position";

}  // namespace

CLuventoEditReportFrame::CLuventoEditReportFrame(CLuventoEditReportDoc* document, CLuventoEditReportView* view,
                                                 CRegistryAccess* userStore, Handlers handlers, QWidget* parent)
    : QMainWindow(parent), document_(document), view_(view), userStore_(userStore), handlers_(std::move(handlers)) {
  // Closing deletes the frame, and with it the document and the view, which are now its children.
  setAttribute(Qt::WA_DeleteOnClose);
  document_->setParent(this);
  setCentralWidget(view_);
  BuildMenu();
  connect(document_, &CLuventoEditReportDoc::TitleChanged, this, &CLuventoEditReportFrame::UpdateTitle);
  // Called once here because the connection above only catches later changes.
  UpdateTitle();
  // The default size comes before RestorePlacement, so a stored placement overrides it and it
  // remains when none applies.
  resize(900, 700);
  RestorePlacement();
  UpdateCommandUI();
}

QAction* CLuventoEditReportFrame::MakeAction(QMenu* menu, unsigned id, const char* text) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  // A second action with the same id would replace the first in the map.
  actions_[id] = action;
  return action;
}

void CLuventoEditReportFrame::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  MakeAction(file, ID_REPORT_PRINT, "&Print");
  MakeAction(file, ID_REPORT_PRINT_PREVIEW, "Print pre&view");
  MakeAction(file, ID_FILE_PRINT_SETUP, "Print &setup...");
  file->addSeparator();
  MakeAction(file, ID_REPORT_EXIT, "&Exit");
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  // The F1 shortcut also goes through OnCommand, so it does nothing while no help handler is
  // given.
  MakeAction(help, ID_HELP_INDEX, "Help...\tF1")->setShortcut(QKeySequence(Qt::Key_F1));
  MakeAction(help, ID_APP_ABOUT, "&Version...");
  // Enabled states are refreshed just before either menu opens.
  for (QMenu* menu : {file, help}) connect(menu, &QMenu::aboutToShow, this, &CLuventoEditReportFrame::UpdateCommandUI);
}

QAction* CLuventoEditReportFrame::Action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

bool CLuventoEditReportFrame::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case ID_REPORT_PRINT:
    case ID_REPORT_PRINT_PREVIEW:
    case ID_FILE_PRINT_SETUP:
    case ID_REPORT_EXIT:
      return true;
    case ID_HELP_INDEX:
    case ID_APP_ABOUT: {
      auto it = handlers_.find(id);
      // A map entry holding an empty std::function keeps the command disabled.
      return it != handlers_.end() && it->second;
    }
    default:
      // Ids this frame does not know stay disabled, so OnCommand ignores them.
      return false;
  }
}

void CLuventoEditReportFrame::UpdateCommandUI() {
  for (auto& [id, action] : actions_) action->setEnabled(IsCommandEnabled(id));
}

void CLuventoEditReportFrame::OnCommand(unsigned id) {
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case ID_REPORT_PRINT:
      view_->Print();
      break;
    case ID_REPORT_PRINT_PREVIEW:
      view_->PrintPreview();
      break;
    case ID_FILE_PRINT_SETUP:
      view_->PrintSetup();
      break;
    case ID_REPORT_EXIT:
      // Posted, as the command may come from inside a menu of this very frame.
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      break;
    default:
      // Only Help and Version reach this case, and only once the rule has confirmed a non-empty
      // handler, so at() finds its entry.
      handlers_.at(id)();
      break;
  }
}

// The framework's way: the document's title, then the frame's own.
void CLuventoEditReportFrame::UpdateTitle() {
  const QString own = QString::fromStdString(LoadResourceString(IDS_REPORT_TITLE));
  const QString title = QString::fromStdString(document_->GetTitle());
  // For example, the document title "Sales" gives "Sales - Report" when the frame's own text is
  // "Report"; an empty document title shows only the frame's own text.
  setWindowTitle(title.isEmpty() ? own : title + QStringLiteral(" - ") + own);
}

// A placement is used only when all ten numbers parse; it is shown with the plain "show"
// command, never minimised or maximised.
void CLuventoEditReportFrame::RestorePlacement() {
  // Without a store, the window keeps its 900 by 700 size and the position the system gives it.
  if (!userStore_) return;
  const auto placement = CWindowPlacement::Parse(userStore_->ReadText(kPlacementSection, kPlacementValue, ""));
  // Without one it opens over the window the report was asked for from.
  if (!placement || !ApplyNormalRect(*this, *placement)) CentreOn(*this, QApplication::activeWindow());
}

void CLuventoEditReportFrame::WritePlacement() {
  if (!userStore_) return;
  // The text comes from the same placement Format that Parse reads back on the next start.
  userStore_->WriteText(kPlacementSection, std::string_view(kPlacementValue),
                        std::string_view(PlacementOf(*this).Format()));
}

void CLuventoEditReportFrame::closeEvent(QCloseEvent* event) {
  // The placement is written before the close is accepted, and so before the deletion that
  // WA_DeleteOnClose causes.
  WritePlacement();
  event->accept();
}

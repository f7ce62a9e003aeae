#include "ui/shell/LuventoEditLoginHint.h"

#include <QAction>
#include <QLabel>

void CLuventoEditLoginHint::Watch(QAction* action) {
  if (action) actions_.push_back(action);
}

QString CLuventoEditLoginHint::Text(const std::string& userName) {
  if (userName.empty()) return QStringLiteral("Log in first: File > User login");
  return QStringLiteral("The user \"%1\" may not change the project; log in as another user: File > User login")
      .arg(QString::fromStdString(userName));
}

void CLuventoEditLoginHint::Update(bool mayEdit, const std::string& userName) {
  const QString hint = mayEdit ? QString() : Text(userName);
  for (QAction* action : actions_) {
    // An empty tip gives the action's own text back as its tool tip.
    const QString tip = action->isEnabled() ? QString() : hint;
    // Set only on a change: every change repaints the menus and toolbars showing it.
    if (action->statusTip() == tip) continue;
    action->setStatusTip(tip);
    action->setToolTip(tip);
  }
  const QString pane = mayEdit ? ReadyText() : hint;
  if (messagePane_.text() != pane) messagePane_.setText(pane);
}

#pragma once
// Commands greyed for want of the edit right say how to get it: in their tool tips and
// status tips, and in the status bar's message pane while nobody holds the right. Without
// it a newcomer sees greyed menus and "Not registered" and has to guess.
#include <QString>

#include <string>
#include <vector>

class QAction;
class QLabel;

class CLuventoEditLoginHint {
 public:
  explicit CLuventoEditLoginHint(QLabel& messagePane) : messagePane_(messagePane) {}

  // An action whose command needs the edit right.
  void Watch(QAction* action);
  // After the actions were enabled by their rules. userName: empty while nobody is
  // logged in.
  void Update(bool mayEdit, const std::string& userName);

  // What a greyed command says.
  static QString Text(const std::string& userName);
  static QString ReadyText() { return QStringLiteral("Ready"); }

 private:
  QLabel& messagePane_;
  std::vector<QAction*> actions_;
};

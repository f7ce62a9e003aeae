/*
 * A status bar label of fixed width. For an empty name its text is the not-registered string
 * alone; otherwise it is the registered string, a space and the name.
 */
#include "ui/shell/LuventoEditUserPane.h"

#include "resources/StringTable.h"

CLuventoEditUserPane::CLuventoEditUserPane(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("UserPane"));
  setFixedWidth(kWidth);
  SetUserName({});
}

QString CLuventoEditUserPane::TextFor(const std::string& name) {
  if (name.empty()) return QString::fromStdString(LoadResourceString(IDS_USER_NOT_REGISTERED));
  return QString::fromStdString(LoadResourceString(IDS_USER_REGISTERED) + " " + name);
}

void CLuventoEditUserPane::SetUserName(const std::string& name) { setText(TextFor(name)); }

/*
 * Helps the editor's dialogs in two ways. Tag stores an integer id as a widget property, and Find
 * later matches that id among a dialog's descendants. ReadUnsigned parses a line edit strictly and
 * reports any failure in a warning box.
 */
#include "ui/editor/LuventoEditDialogControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <charconv>

#include "ui/common/KelMessageBox.h"

void CLuventoEditDialogControls::Tag(QWidget& control, int id) { control.setProperty("controlId", id); }

QWidget* CLuventoEditDialogControls::Find(const QWidget& dialog, int id) {
  for (QWidget* child : dialog.findChildren<QWidget*>())
    if (child->property("controlId").toInt() == id) return child;
  return nullptr;
}

QString CLuventoEditDialogControls::UnsignedFormatText() { return QStringLiteral("Please enter a positive integer."); }

QString CLuventoEditDialogControls::RangeText(std::uint32_t min, std::uint32_t max) {
  return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

std::optional<std::uint32_t> CLuventoEditDialogControls::ReadUnsigned(QWidget& dialog, QLineEdit& edit,
                                                                      std::uint32_t min, std::uint32_t max) {
  const std::string text = edit.text().trimmed().toStdString();
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12a" fails the end check, an empty text fails outright, and a number above 32 bits sets an
  // error code.
  const bool parsed = ec == std::errc() && end == text.data() + text.size() && !text.empty();
  if (parsed && value >= min && value <= max) return value;
  CKelMessageBox::Warning(&dialog, QApplication::applicationDisplayName(),
                          parsed ? RangeText(min, max) : UnsignedFormatText());
  edit.setFocus();
  edit.selectAll();
  return std::nullopt;
}

#pragma once
// The program's message boxes. A box sizes itself to its text only, so a short question
// under a long title would get its title cut by the window manager: these boxes are
// made at least as wide as their title.
#include <QMessageBox>

#include <memory>

class CKelMessageBox {
 public:
  static std::unique_ptr<QMessageBox> Make(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

  // Shown modally; the button pressed.
  static int Question(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
  static void Warning(QWidget* parent, const QString& title, const QString& text);
  static void Critical(QWidget* parent, const QString& title, const QString& text);
  static void About(QWidget* parent, const QString& title, const QString& text);

  // The width a title needs in the window's title bar, with room for its buttons.
  static int TitleWidth(const QWidget& box, const QString& title);
};

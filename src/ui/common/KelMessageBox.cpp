/*
 * Make builds every box, setting the default button only when one is named and widening the box's
 * grid to the title's width; Question, Warning, Critical and About show it modally, and the box is
 * destroyed when its unique_ptr goes out of scope after exec.
 */
#include "ui/common/KelMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>

namespace {
// The title bar's close, maximise and minimise buttons and its margins.
constexpr int kTitleBarExtra = 160;
}  // namespace

int CKelMessageBox::TitleWidth(const QWidget& box, const QString& title) {
  // A title 200 pixels wide asks for a 360-pixel spacer, measured with the box's own font.
  return box.fontMetrics().horizontalAdvance(title) + kTitleBarExtra;
}

std::unique_ptr<QMessageBox> CKelMessageBox::Make(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
  // QMessageBox fixes its own size from its layout: a spacer across the whole grid is
  // the one way to make it wider.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    // The spacer takes a new row below the last and spans every column, so it sets a minimum width
    // without moving any item; a box whose layout is not a grid keeps its own size.
    grid->addItem(new QSpacerItem(TitleWidth(*box, title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

int CKelMessageBox::Question(QWidget* parent, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  return Make(parent, QMessageBox::Question, title, text, buttons, defaultButton)->exec();
}

void CKelMessageBox::Warning(QWidget* parent, const QString& title, const QString& text) {
  Make(parent, QMessageBox::Warning, title, text)->exec();
}

void CKelMessageBox::Critical(QWidget* parent, const QString& title, const QString& text) {
  Make(parent, QMessageBox::Critical, title, text)->exec();
}

void CKelMessageBox::About(QWidget* parent, const QString& title, const QString& text) {
  auto box = Make(parent, QMessageBox::NoIcon, title, text);
  box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
  box->exec();
}

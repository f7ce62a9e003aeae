/*
 * Recognises the context-menu keys from a key press; the mask ignores the keypad flag, so the Menu
 * key alone opens a menu but Ctrl+Shift+F10 does not.
 */
#include "ui/common/KelContextMenuKey.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

bool CKelContextMenuKey::Opens(const QKeyEvent& event) {
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return (event.key() == Qt::Key_Menu && held == Qt::NoModifier) ||
         (event.key() == Qt::Key_F10 && held == Qt::ShiftModifier);
}

bool CKelContextMenuKey::IsFromKeyboard(const QContextMenuEvent& event) {
  return event.reason() == QContextMenuEvent::Keyboard;
}

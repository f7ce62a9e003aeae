#pragma once
// The keyboard's way to a context menu: Shift+F10 and the Menu key. Only some window
// systems turn the Menu key into a context-menu event and none does so for Shift+F10, so
// the views open their menus from the key press and leave keyboard context-menu events
// alone (which would open the menu a second time).
class QKeyEvent;
class QContextMenuEvent;

class CKelContextMenuKey {
 public:
  static bool Opens(const QKeyEvent& event);
  // A context-menu event the window system made from the Menu key: the key press has
  // opened the menu already.
  static bool IsFromKeyboard(const QContextMenuEvent& event);
};

/*
 * Sends the painting of each drop-down entry back to the owning combo box's DrawItem. The combo
 * box, as Qt parent, also owns this delegate.
 */
#include "ui/editor/LuventoEditTabbedItemDelegate.h"

#include "ui/editor/LuventoEditTabbedComboBoxWnd.h"

CLuventoEditTabbedItemDelegate::CLuventoEditTabbedItemDelegate(CLuventoEditTabbedComboBoxWnd& owner)
    : QStyledItemDelegate(&owner), owner_(owner) {}

void CLuventoEditTabbedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  owner_.DrawItem(painter, option, index);
}

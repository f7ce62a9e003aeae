#pragma once
// Hands the drawing of a tabbed drop-down list's items to the list control itself.
#include <QStyledItemDelegate>

class CLuventoEditTabbedComboBoxWnd;

class CLuventoEditTabbedItemDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CLuventoEditTabbedItemDelegate(CLuventoEditTabbedComboBoxWnd& owner);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  CLuventoEditTabbedComboBoxWnd& owner_;
};

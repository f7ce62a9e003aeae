#pragma once
// The drop-down list of the Rights column: each item has columns separated by tabs
// (here a key and a text); the key is what the cell stores, the text what the user
// reads. The control draws its items itself.
#include <QComboBox>
#include <QStyleOptionViewItem>

class CLuventoEditTabbedComboBoxWnd final : public QComboBox {
  Q_OBJECT

 public:
  // The grid's id of this kind of cell control (resource string 186 names it).
  static constexpr int kControlId = 186;

  explicit CLuventoEditTabbedComboBoxWnd(QWidget* parent = nullptr);

  // choiceList: one "key\ttext" line per item. Without showAllColumns only the text
  // column is shown.
  void SetChoiceList(const QString& choiceList, int keyColumn, int textColumn, bool showAllColumns);
  // Selects the item with the key; false (and no selection) when there is none.
  bool SetKey(const QString& key);
  // The selected item's key; empty when none is selected.
  QString Key() const;

  // Draws one item of the list: highlight colours when selected, the control's
  // background and black text otherwise, the columns at their tab stops, a focus frame.
  void DrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  static constexpr int kColumnsRole = Qt::UserRole + 1;

  bool showAllColumns_ = false;
};

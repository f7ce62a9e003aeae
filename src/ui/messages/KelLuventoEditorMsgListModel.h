#pragma once
// The rows of a message list: owns one record per row, oldest first, and gives the three
// cells (number, time, text) and the row's colour when the view asks for them, so that
// adding a message costs the same however long the list is.
#include <QAbstractTableModel>

#include <deque>
#include <memory>

#include "messages/KelLuventoEditorMessage.h"

class CKelLuventoEditorMsgListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { ColumnNumber = 0, ColumnTime = 1, ColumnText = 2, ColumnCount = 3 };

  explicit CKelLuventoEditorMsgListModel(QObject* parent = nullptr);

  // Colour of a row that has no record.
  void SetDefaultColour(COLORREF colour) { defaultColour_ = colour; }
  COLORREF GetDefaultColour() const { return defaultColour_; }

  void Append(std::unique_ptr<CKelLuventoEditorMessage> record);
  void RemoveFirst();
  void Clear();
  const CKelLuventoEditorMessage* Record(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::deque<std::unique_ptr<CKelLuventoEditorMessage>> records_;
  COLORREF defaultColour_ = colours::kNormal;
};

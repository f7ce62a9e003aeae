#pragma once
// The cells of the data point grid. Nothing is kept here but the installation shown and
// the row count: every cell is read from its data point when the grid asks for it, so a
// redraw always shows the data point as it is now, and every edited cell is stored into
// the data point at once.
#include <QAbstractTableModel>

#include <functional>

#include "platform/Guid.h"

class CKelLuventoEditorDoc;
class CLuventoDataPoint;
class CLuventoInstallation;

class CKelLuventoEditorGridModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Column 0 is the row-header column with the row numbers 1..n.
  enum Column { kNo = 0, kName, kValue, kUnit, kRights, kDescription, kColumnCount };

  // mayEdit: whether the logged-in user holds the edit right now.
  CKelLuventoEditorGridModel(CKelLuventoEditorDoc& document, std::function<bool()> mayEdit,
                             QObject* parent = nullptr);

  // The document goes before the grid does: from then on every cell is empty.
  void DetachDocument();
  // Twelve rows when the installation exists, none otherwise.
  void ShowInstallation(const GUID& installation);
  void SetNoRows();
  // Redraws the Value cell of the data point when it belongs to the installation shown.
  // False when nothing was redrawn.
  bool RedrawValue(const GUID& installation, const GUID& dataPoint);

  const GUID& GetInstallationGid() const { return installationGid_; }
  CLuventoInstallation* GetInstallation() const;
  // The data point of a grid row (0-based here, the grid's row - 1); null when none.
  CLuventoDataPoint* GetDataPoint(int row) const;
  bool MayEdit() const { return mayEdit_ && mayEdit_(); }

  // The text of a Rights choice ("Read/Write"), empty for other access values.
  static QString RightsText(std::uint32_t access);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Stores an edited data cell into its data point (only with the edit right).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  QString CellText(const CLuventoDataPoint& point, int column) const;
  bool StoreValue(CLuventoDataPoint& point, const std::string& text);
  bool StoreRights(CLuventoDataPoint& point, const std::string& text, int row);
  void SetRowCount(int rows);

  CKelLuventoEditorDoc* document_;
  std::function<bool()> mayEdit_;
  GUID installationGid_;
  int rows_ = 0;
};

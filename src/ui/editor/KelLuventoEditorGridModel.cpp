/*
 * Presents the data points of one installation in the document as a six-column table for the
 * editor grid. The model keeps only the installation's id and a row count, and looks the
 * installation up in the document on each access, so a missing installation or a detached document
 * gives empty cells. Edits go through setData, which parses values and access numbers, refuses
 * what does not fit and tells the document about each accepted change. Changes of the row count
 * are done as full model resets.
 */
#include "ui/editor/KelLuventoEditorGridModel.h"

#include <QColor>

#include <charconv>
#include <optional>

#include "app/KelLuventoEditorDoc.h"
#include "model/LuventoInstallation.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "suite/SuiteIds.h"

namespace {

// headerData indexes this table by column section, so its order has to follow the column
// numbering.
constexpr unsigned kHeaderText[CKelLuventoEditorGridModel::kColumnCount] = {
    IDS_GRID_COLUMN_NO,     IDS_GRID_COLUMN_DESIGNATION, IDS_PRJMGR_COLUMN_VALUE,
    IDS_GRID_COLUMN_UNIT,   IDS_GRID_COLUMN_RIGHTS,      IDS_PRJMGR_PROP_DESCRIPTION};

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  return text;
}

// Formatted input as "%lf" reads it: leading blanks, then the longest number at the
// start; the rest of the text does not matter. Always in the C locale.
std::optional<double> ScanDouble(std::string_view text) {
  text = SkipBlanks(text);
  // from_chars does not take a leading plus sign, so it is removed here, since scanf accepts one:
  // " +2.5kW" reads 2.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text with no number at its start, such as "abc" or "", or a number out of range gives no
  // value.
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<long> ScanDecimal(std::string_view text) {
  text = SkipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  // Reads base 10 only: "3 - read" gives 3, and a minus sign is accepted.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

}  // namespace

CKelLuventoEditorGridModel::CKelLuventoEditorGridModel(CKelLuventoEditorDoc& document, std::function<bool()> mayEdit,
                                                       QObject* parent)
    : QAbstractTableModel(parent), document_(&document), mayEdit_(std::move(mayEdit)) {}

void CKelLuventoEditorGridModel::DetachDocument() {
  // The rows go first, so the views see an empty table before the document pointer is cleared.
  SetRowCount(0);
  document_ = nullptr;
}

void CKelLuventoEditorGridModel::SetRowCount(int rows) {
  // A full reset: the views drop their rows, their selection and any open editor, then ask the
  // model again.
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

void CKelLuventoEditorGridModel::ShowInstallation(const GUID& installation) {
  installationGid_ = GUID_NULL;
  // The id is kept even when the installation is missing, which gets no rows; later lookups then
  // fail until another installation is shown.
  const bool exists = document_ && document_->GetInstallations().Find(installation);
  installationGid_ = installation;
  SetRowCount(exists ? CLuventoInstallation::kDataPointCount : 0);
}

void CKelLuventoEditorGridModel::SetNoRows() { SetRowCount(0); }

bool CKelLuventoEditorGridModel::RedrawValue(const GUID& installation, const GUID& dataPoint) {
  if (installation != installationGid_) return false;
  CLuventoInstallation* shown = GetInstallation();
  if (!shown) return false;
  // The loop is also bounded by rows_, so a point of an installation shown with no rows is never
  // signalled.
  for (int i = 0; i < CLuventoInstallation::kDataPointCount && i < rows_; ++i) {
    if (shown->GetDataPointAt(i)->GetGid() != dataPoint) continue;
    emit dataChanged(index(i, kValue), index(i, kValue));
    return true;
  }
  return false;
}

CLuventoInstallation* CKelLuventoEditorGridModel::GetInstallation() const {
  return document_ ? document_->GetInstallations().Find(installationGid_) : nullptr;
}

CLuventoDataPoint* CKelLuventoEditorGridModel::GetDataPoint(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  CLuventoInstallation* installation = GetInstallation();
  return installation ? installation->GetDataPointAt(row) : nullptr;
}

// Example: the line "2\t Read " with access 2 gives "Read", and an access with no line gives an
// empty text. The test for an empty key keeps a line without a number, which toUInt reads as 0,
// from matching access 0.
QString CKelLuventoEditorGridModel::RightsText(std::uint32_t access) {
  // The choice list holds one "key\t text" line per access value.
  const QStringList lines = QString::fromStdString(LoadResourceString(IDS_RIGHTS_CHOICE_LIST)).split('\n');
  for (const QString& line : lines) {
    const QStringList fields = line.split('\t');
    if (fields.size() >= 2 && fields[0].toUInt() == access && !fields[0].isEmpty()) return fields[1].trimmed();
  }
  return QString();
}

// A flat table: only the invisible root has children.
int CKelLuventoEditorGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CKelLuventoEditorGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString CKelLuventoEditorGridModel::CellText(const CLuventoDataPoint& point, int column) const {
  switch (column) {
    case kName:
      return QString::fromStdString(point.GetName());
    case kValue:
      return QString::fromStdString(point.GetValueText());
    case kUnit:
      return QString::fromStdString(point.GetUnit());
    case kRights:
      return QString::fromStdString(StrPrintf("%lu", static_cast<unsigned long>(point.GetAccess())));
    case kDescription:
      return QString::fromStdString(point.GetDescription());
    default:
      return QString();
  }
}

QVariant CKelLuventoEditorGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (index.column() == kNo) {
    // The number comes from the row alone, so the No column shows even where the data point lookup
    // fails.
    if (role == Qt::DisplayRole) return index.row() + 1;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QVariant();
  }
  const CLuventoDataPoint* point = GetDataPoint(index.row());
  if (!point) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      // The Rights cell holds the access number and shows its choice's text.
      if (index.column() == kRights) return RightsText(point->GetAccess());
      return CellText(*point, index.column());
    case Qt::EditRole:
      // Editors get the raw text, so the Rights editor receives the access number as its key.
      return CellText(*point, index.column());
    case Qt::ForegroundRole:
      // Writable values are drawn blue; flags makes only those Value cells editable.
      if (index.column() == kValue && point->CanWrite()) return QColor(0, 0, 255);
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant CKelLuventoEditorGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  // Row headers count from 1, like the No column.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= kColumnCount) return QVariant();
  return QString::fromStdString(LoadResourceString(kHeaderText[section]));
}

Qt::ItemFlags CKelLuventoEditorGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The No column stays read-only, and so does every cell while MayEdit refuses.
  if (index.column() == kNo || !MayEdit()) return flags;
  const CLuventoDataPoint* point = GetDataPoint(index.row());
  if (!point) return flags;
  // The Value cell is a text edit only while the data point may be written.
  if (index.column() == kValue && !point->CanWrite()) return flags;
  return flags | Qt::ItemIsEditable;
}

bool CKelLuventoEditorGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only edit-role writes to the five data columns, while editing is allowed, reach the data
  // point.
  if (role != Qt::EditRole || !index.isValid() || index.column() == kNo || !MayEdit()) return false;
  CLuventoDataPoint* point = GetDataPoint(index.row());
  if (!point) return false;
  const std::string text = value.toString().toStdString();
  switch (index.column()) {
    case kName:
      point->SetName(text);
      break;
    case kValue:
      // A refused value returns false without dataChanged, so the view keeps showing the stored
      // value.
      if (!StoreValue(*point, text)) return false;
      break;
    case kUnit:
      point->SetUnit(text);
      break;
    case kRights:
      if (!StoreRights(*point, text, index.row())) return false;
      break;
    case kDescription:
      point->SetDescription(text);
      break;
    default:
      return false;
  }
  emit dataChanged(index, index);
  // Names and rights are what the page and Home Assistant show and allow.
  if (document_ && index.column() != kValue) document_->NoteInstallationsEdited();
  // The change is saved within the save delay, and the tree's swatch follows a value.
  if (document_) document_->NotifyDataPointChanged(installationGid_, point->GetGid());
  return true;
}

// Editing a value never sends it to the box; only the sequence name is told to the
// station, since nothing else would ever report a changed name.
bool CKelLuventoEditorGridModel::StoreValue(CLuventoDataPoint& point, const std::string& text) {
  // A text point takes an edit only when it is writable, of the sequence-name type and the
  // document allows the text; every other text point refuses edits.
  if (point.GetKind() == DataPointKindString) {
    if (!point.CanWrite() || point.GetLuventoType() != LuventoTypeSequenceName) return false;
    if (document_ && !document_->MayStoreText(point, text)) return false;
    point.SetStringValue(text);
    if (document_) document_->SendValue(point.GetGid(), 1, suite::kStatusValue, Variant(point.GetStringValue()));
    return true;
  }
  // A numeric point takes the number at the start of the text: "21.5 °C" stores 21.5, and "warm"
  // is refused.
  std::optional<double> number = ScanDouble(text);
  if (!number) return false;
  point.SetValue(*number);  // the data point clamps it into its range
  return true;
}

bool CKelLuventoEditorGridModel::StoreRights(CLuventoDataPoint& point, const std::string& text, int row) {
  // An empty cell cannot clear the access; it is refused.
  if (text.empty()) return false;
  std::optional<long> access = ScanDecimal(text);
  // Only the four choices of the list are access values.
  if (!access || *access < AccessNone || *access > AccessReadWrite) return false;
  // An unchanged access stores nothing, and only the Rights cell is signalled, by setData.
  if (static_cast<std::uint32_t>(*access) != point.GetAccess()) {
    point.SetAccess(static_cast<std::uint32_t>(*access));
    // The Value cell changes its kind and colour with the access.
    emit dataChanged(index(row, kValue), index(row, kValue));
  }
  return true;
}

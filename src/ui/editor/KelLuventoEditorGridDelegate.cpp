/*
 * Supplies the grid's cell editors and draws the frame of the current cell. createEditor makes an
 * editable combo box of sequence names for a sequence-name Value cell when a directory is set, the
 * tabbed choice list for Rights, and the default editor otherwise. It records the editor it makes
 * in editor_, and destroyEditor forgets it. setEditorData and setModelData move the text or the
 * choice key between the model's edit role and whichever editor is open.
 */
#include "ui/editor/KelLuventoEditorGridDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "model/LuventoDataPoint.h"
#include "resources/StringTable.h"
#include "sequences/SequenceDirectory.h"
#include "ui/common/LuventoEditVisualManager.h"
#include "ui/editor/KelLuventoEditorGridModel.h"
#include "ui/editor/LuventoEditTabbedComboBoxWnd.h"

CKelLuventoEditorGridDelegate::CKelLuventoEditorGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CKelLuventoEditorGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  // The style's own focus rectangle is a faint dotted line, or none until a key was
  // pressed: on a selected row the current cell could not be told apart.
  if (!(option.state & QStyle::State_HasFocus)) return;
  // The pen is centred on the path, so the rectangle is drawn half a width inside the cell: a cell
  // from x 0 to 100 gets its lines at 1 and 99, and the two-pixel stroke covers 0 to 2 and 98 to
  // 100.
  constexpr int kWidth = 2;
  // Saved and restored so that the pen and brush do not carry over into the painting of the next
  // cell.
  painter->save();
  QPen pen(CLuventoEditVisualManager::FocusMark(), kWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(QRectF(option.rect).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
  painter->restore();
}

QWidget* CKelLuventoEditorGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const {
  // With another model no data point is found, and the sequence-name case is skipped.
  const auto* grid = qobject_cast<const CKelLuventoEditorGridModel*>(index.model());
  const CLuventoDataPoint* point = grid ? grid->GetDataPoint(index.row()) : nullptr;
  if (index.column() == CKelLuventoEditorGridModel::kValue && point &&
      point->GetLuventoType() == LuventoTypeSequenceName && !sequenceDirectory_.empty()) {
    editor_ = CreateSequenceNameEditor(parent);
    return editor_;
  }
  if (index.column() != CKelLuventoEditorGridModel::kRights) {
    editor_ = QStyledItemDelegate::createEditor(parent, option, index);
    return editor_;
  }
  auto* list = new CLuventoEditTabbedComboBoxWnd(parent);
  list->SetChoiceList(QString::fromStdString(LoadResourceString(IDS_RIGHTS_CHOICE_LIST)), 0, 1, false);
  // Picking a choice ends the edit with it, as a drop-down list cell does.
  connect(list, &QComboBox::activated, this, [this, list](int) {
    emit const_cast<CKelLuventoEditorGridDelegate*>(this)->commitData(list);
    emit const_cast<CKelLuventoEditorGridDelegate*>(this)->closeEditor(list);
  });
  editor_ = list;
  return list;
}

QWidget* CKelLuventoEditorGridDelegate::CreateSequenceNameEditor(QWidget* parent) const {
  auto* names = new QComboBox(parent);
  names->setObjectName(QStringLiteral("SequenceNames"));
  names->setEditable(true);
  // Typed names are not added to the list; the typed text itself becomes the value.
  names->setInsertPolicy(QComboBox::NoInsert);
  const SequenceNameList found = ListSequenceNames(sequenceDirectory_, kMaxOffered);
  for (const std::string& name : found.names) names->addItem(QString::fromStdString(name));
  names->setToolTip(found.found > found.names.size()
                        ? QStringLiteral("The first %1 of %2 sequences in %3; the others are typed")
                              .arg(found.names.size())
                              .arg(found.found)
                              .arg(QString::fromStdString(sequenceDirectory_))
                        : QStringLiteral("The sequences in %1").arg(QString::fromStdString(sequenceDirectory_)));
  return names;
}

void CKelLuventoEditorGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Only the recorded editor is forgotten. The base class removes the widget later, so clearing
  // the pointer now keeps OpenEditor from reporting an editor that is closing.
  if (editor_ == editor) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

void CKelLuventoEditorGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The tabbed list is tested first: it is also a QComboBox, and the combo box branch would take
  // it otherwise.
  if (auto* list = qobject_cast<CLuventoEditTabbedComboBoxWnd*>(editor)) {
    list->SetKey(index.data(Qt::EditRole).toString());
    return;
  }
  if (auto* names = qobject_cast<QComboBox*>(editor)) {
    names->setEditText(index.data(Qt::EditRole).toString());
    names->lineEdit()->selectAll();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CKelLuventoEditorGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                 const QModelIndex& index) const {
  if (auto* list = qobject_cast<CLuventoEditTabbedComboBoxWnd*>(editor)) {
    model->setData(index, list->Key(), Qt::EditRole);
    return;
  }
  if (auto* names = qobject_cast<QComboBox*>(editor)) {
    // currentText is the edit text of the editable box, so a typed name that is not in the list is
    // stored too.
    model->setData(index, names->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

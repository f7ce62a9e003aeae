/*
 * Base behaviour of every group tree node: it places itself in its view, refuses label editing
 * unless a subclass says otherwise, and answers Qt's column-0 data queries from the subclass's
 * GetDisplayInfo and GetEditText. A finished edit comes back through setData, which hands
 * non-empty text to Rename.
 */
#include "ui/shell/GroupTreeNode.h"

#include <QIcon>

#include "ui/shell/GroupTreeView.h"

CGroupTreeNode::CGroupTreeNode(CGroupTreeView& view) : QTreeWidgetItem(kItemType), view_(view) {
  setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

// A null parent makes the node a top-level item of the view it was constructed for.
void CGroupTreeNode::InsertBelow(QTreeWidgetItem* parent) {
  if (parent)
    parent->addChild(this);
  else
    view_.addTopLevelItem(this);
}

void CGroupTreeNode::Rename(const QString&) {}

bool CGroupTreeNode::GetEditText(QString*) const { return false; }

void CGroupTreeNode::OnContextMenu(const QPoint&) {}

QVariant CGroupTreeNode::data(int column, int role) const {
  if (column != 0) return {};
  switch (role) {
    case Qt::DisplayRole: {
      QString text;
      int image = 0, selected = 0;
      GetDisplayInfo(&text, &image, &selected);
      return text;
    }
    case Qt::EditRole: {
      QString text;
      // The base GetEditText returns false, so the editor then starts from the displayed text.
      if (GetEditText(&text)) return text;
      return data(column, Qt::DisplayRole);
    }
    case Qt::DecorationRole: {
      QString text;
      int image = 0, selected = 0;
      GetDisplayInfo(&text, &image, &selected);
      const auto& images = CGroupTreeView::Images();
      QIcon icon;
      // An index outside the view's image list is skipped, leaving that icon mode without a
      // pixmap; with both out of range the icon is empty.
      if (image >= 0 && image < static_cast<int>(images.size())) icon.addPixmap(images[image], QIcon::Normal);
      if (selected >= 0 && selected < static_cast<int>(images.size())) icon.addPixmap(images[selected], QIcon::Selected);
      return icon;
    }
    default:
      return QTreeWidgetItem::data(column, role);
  }
}

void CGroupTreeNode::setData(int column, int role, const QVariant& value) {
  if (column == 0 && role == Qt::EditRole) {
    const QString text = value.toString();
    if (!text.isEmpty()) Rename(text);
    // The data-changed signal goes out even for an empty text, so the view redraws the label it
    // had before the edit.
    emitDataChanged();
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

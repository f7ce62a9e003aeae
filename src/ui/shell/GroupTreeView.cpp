#include "ui/shell/GroupTreeView.h"

#include "app/KelLuventoEditorDoc.h"
#include "ui/shell/MainFrame.h"

CGroupTreeView::CGroupTreeView(CMainFrame& frame, CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, QWidget* parent)
    : QTreeWidget(parent), frame_(frame), doc_(doc), app_(app) {
  doc_.AddObserver(this);
}

CGroupTreeView::~CGroupTreeView() { doc_.RemoveObserver(this); }

GUID CGroupTreeView::GetSelectedInstallation() const { return GUID_NULL; }

void CGroupTreeView::RedrawGroupTree() { viewport()->update(); }

void CGroupTreeView::Rebuild() {}

void CGroupTreeView::OnUpdate(ISubject*, IMessage*) {}

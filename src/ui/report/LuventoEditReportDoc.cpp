/*
 * Keeps the report's title and its single view; a changed title emits TitleChanged, and
 * UpdateAllViews forwards to that view.
 */
#include "ui/report/LuventoEditReportDoc.h"

#include "ui/report/LuventoEditReportView.h"

void CLuventoEditReportDoc::SetTitle(const std::string& title) {
  // Setting the same title again emits nothing.
  if (title == title_) return;
  title_ = title;
  emit TitleChanged();
}

void CLuventoEditReportDoc::AddView(CLuventoEditReportView* view) { view_ = view; }

void CLuventoEditReportDoc::UpdateAllViews() {
  if (view_) view_->OnUpdate();
}

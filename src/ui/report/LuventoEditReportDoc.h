#pragma once
// The report's document: it holds no data of its own. Its title is the main document's
// title; its path is the data file the report page reads. Updating it makes its views
// navigate again, which reloads the page and with it the data file.
#include <QObject>

#include <string>

class CLuventoEditReportView;

class CLuventoEditReportDoc : public QObject {
  Q_OBJECT

 public:
  explicit CLuventoEditReportDoc(QObject* parent = nullptr) : QObject(parent) {}

  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return title_; }
  void SetPathName(const std::string& path) { path_ = path; }
  const std::string& GetPathName() const { return path_; }

  void AddView(CLuventoEditReportView* view);
  void UpdateAllViews();

 signals:
  void TitleChanged();

 private:
  std::string title_;
  std::string path_;
  CLuventoEditReportView* view_ = nullptr;  // a single-document template has one view
};

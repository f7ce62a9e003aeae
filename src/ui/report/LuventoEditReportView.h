#pragma once
// The report's view: hosts the browser as a child filling its client area, navigates it
// to the report page when created and again on every update, and prints through it.
#include <QWidget>

class CLuventoEditReportDoc;
class CLuventoEditReportIE;
class CLuventoEditReportPrinter;
class CLuventoEditReportSettings;

class CLuventoEditReportView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBrowserChildId = 59649;

  CLuventoEditReportView(CLuventoEditReportDoc& document, const CLuventoEditReportSettings& settings,
                         CLuventoEditReportPrinter& printer, QWidget* parent = nullptr);

  CLuventoEditReportDoc& GetDocument() const { return document_; }
  CLuventoEditReportIE& GetBrowser() const { return *browser_; }

  void OnInitialUpdate();
  void OnUpdate();

  void Print();
  void PrintPreview();
  void PrintSetup();

 private:
  CLuventoEditReportDoc& document_;
  const CLuventoEditReportSettings& settings_;
  CLuventoEditReportPrinter& printer_;
  CLuventoEditReportIE* browser_;
};

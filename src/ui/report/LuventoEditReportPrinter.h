#pragma once
// Printing the report through its browser: the printer the user set up, the printer
// dialog before a print, the preview window (which asks nothing), and the print template
// handed to both. The template is a style sheet for the printed page; it is placed into
// the page as a print-only style just before the page is printed.
#include <QObject>
#include <QPointer>
#include <QPrinter>

#include <functional>
#include <string>

class CLuventoEditReportIE;
class QPrintPreviewDialog;
class QWidget;

class CLuventoEditReportPrinter : public QObject {
  Q_OBJECT

 public:
  // Asks the user for the printer; true to print. The default shows the printer dialog.
  using Asker = std::function<bool(QPrinter& printer, QWidget* parent)>;

  explicit CLuventoEditReportPrinter(QObject* parent = nullptr);
  ~CLuventoEditReportPrinter() override;

  void SetAsker(Asker asker) { asker_ = std::move(asker); }
  QPrinter& GetPrinter() { return printer_; }
  bool IsPrinting() const { return printing_; }

  // Each does nothing while a print of this printer is still running.
  void Print(CLuventoEditReportIE& browser, const std::string& templateAddress, QWidget* parent);
  void PrintPreview(CLuventoEditReportIE& browser, const std::string& templateAddress, QWidget* parent);
  void PrintSetup(QWidget* parent);

  // The id of the style element that carries the print template in the page.
  static const char* TemplateElementId();

 signals:
  void PrintFinished(bool success);
  // The preview window is about to be shown (modal); the window is yours until it closes.
  void PreviewOpened(QPrintPreviewDialog* dialog);

 private:
  // Places the template into the page, then calls next (also when there is none).
  void ApplyTemplate(CLuventoEditReportIE& browser, const std::string& templateAddress, std::function<void()> next);
  // Prints into the preview's printer and waits for the browser, as the preview paints now.
  void RenderInto(CLuventoEditReportIE& browser, const std::string& templateAddress, QPrinter* printer);

  QPrinter printer_{QPrinter::HighResolution};
  Asker asker_;
  bool printing_ = false;
};

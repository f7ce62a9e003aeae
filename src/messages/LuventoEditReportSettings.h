#pragma once
// The four machine settings of the report, as the application read them at start, and
// the two addresses made of them: the report page (whose folder also receives the data
// file "LuventoReport.xml") and the print template.
#include <string>

class CLuventoEditReportSettings {
 public:
  std::string htmlPath;           // "Paths"/"ReportHTMLPath"
  std::string html;               // "Report"/"ReportHTML"
  std::string printTemplatePath;  // "Paths"/"ReportPrintTemplatePath"
  std::string printTemplate;      // "Report"/"ReportPrintTemplate"

  // The folder is meant to end with its separator. Whether it does or not, the name is
  // joined with a single "/", so that the page is looked for where the document puts the
  // data file. An empty folder gives the name alone (relative to the working folder); an
  // empty name gives the folder unchanged.
  std::string PageAddress() const;
  std::string PrintTemplateAddress() const;
};

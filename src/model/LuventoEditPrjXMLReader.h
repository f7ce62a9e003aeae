#pragma once
// Loads "KelLuventoData.xml" into the main document: the settings and the installations
// with their data points. The visualisation export of the file is never read back.
#include <string>

#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditPrjXMLPassword.h"
#include "platform/HResult.h"

namespace pugi {
class xml_node;
}

class CLuventoEditPrjXMLReader {
 public:
  explicit CLuventoEditPrjXMLReader(ILuventoEditPrjXMLDocument* document,
                                    std::string passwordKey = std::string(CLuventoEditPrjXMLPassword::kDefaultKey));
  virtual ~CLuventoEditPrjXMLReader() = default;

  // 0, or E_FAIL when the file cannot be read or parsed or its document element is not
  // "PVPROJECT". Elements that lack what they need are skipped silently.
  HRESULT Load(const std::string& fileName);
  // Same, from text in memory (the fuzz target and the tool's checks use it).
  HRESULT LoadFromText(const std::string& text);

  // After a failed parse: the error text that also went to the trace log; empty otherwise.
  const std::string& GetParseErrorText() const { return parseErrorText_; }

 private:
  void ReportLoadError(int code, long line, long column, const char* reason);
  HRESULT Walk(const pugi::xml_node& root);
  void ReadLuvento(const pugi::xml_node& luvento);
  void ReadDevices(const pugi::xml_node& devices);
  void ReadDevice(const pugi::xml_node& device);
  void ReadDataPoint(const pugi::xml_node& element, CLuventoInstallation& installation);
  void ReadSettings(const pugi::xml_node& settings);

  ILuventoEditPrjXMLDocument* document_;
  CLuventoEditPrjXMLPassword password_;
  std::string parseErrorText_;
};

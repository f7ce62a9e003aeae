#pragma once
// Writes "KelLuventoData.xml": the project header, the settings, the installations with
// their data points, and the export of the data points as visualisation items. The file
// is replaced atomically, so a failed save leaves the previous file as it was.
#include <string>
#include <system_error>

#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditPrjXMLPassword.h"
#include "model/LuventoEditPrjXMLSnapshot.h"
#include "platform/FileTime.h"
#include "platform/HResult.h"
#include "suite/IKelALuventoProjectInfo.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class CLuventoEditPrjXMLWriter {
 public:
  explicit CLuventoEditPrjXMLWriter(std::string passwordKey = std::string(CLuventoEditPrjXMLPassword::kDefaultKey));
  virtual ~CLuventoEditPrjXMLWriter() = default;

  // S_FALSE without doing anything for an empty file name; E_POINTER without a document
  // or record; E_FAIL when the file cannot be written (the old file stays; reason, when
  // given, receives the system's error); else S_OK.
  HRESULT Write(ILuventoEditPrjXMLDocument* document, KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                const std::string& fileName, std::error_code* reason = nullptr);
  // The text Write saves, for callers that do not want a file.
  HRESULT BuildText(ILuventoEditPrjXMLDocument* document, KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                    std::string& text);
  // The same text from a copy of the project (taken on the document's thread, made into
  // text on any other).
  std::string BuildText(const CLuventoEditPrjXMLSnapshot& snapshot);

  // The copy for the report folder, made from the project as it is now (saved or not):
  // the text Write saves with every PASSWORD attribute emptied and the password left out
  // of every URL ("user@host"): the report page never needs them. Written atomically.
  // Fails as Write does.
  HRESULT WriteReportCopy(ILuventoEditPrjXMLDocument* document, KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                          const std::string& reportFile, std::error_code* reason = nullptr);
  // A project text made by BuildText, written atomically with the project file's mode
  // (the owner only, or what an administrator's group setting gave the file).
  static HRESULT WriteSecretText(const std::string& fileName, const std::string& text,
                                 std::error_code* reason = nullptr);
  // A byte-for-byte copy (the report copy in the project folder), written atomically
  // and readable by the owner only, like the project file.
  static HRESULT CopyAtomically(const std::string& from, const std::string& to, std::error_code* reason = nullptr);

 private:
  void Build(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_document& xml);
  void AppendDevices(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& luvento);
  static void AppendSettings(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& luvento);
  static void AppendItems(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& root);
  static void LeavePasswordsOut(pugi::xml_document& xml);

  CLuventoEditPrjXMLPassword password_;
};

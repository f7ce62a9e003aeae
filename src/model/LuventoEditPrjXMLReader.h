#pragma once
// Loads "KelLuventoData.xml" into the main document: the settings and the installations
// with their data points. The visualisation export of the file is never read back.
#include <cstdint>
#include <string>
#include <vector>

#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditPrjXMLPassword.h"
#include "platform/HResult.h"

namespace pugi {
class xml_node;
}

class CLuventoEditPrjXMLReader {
 public:
  // The largest project file read: a setting of the machine store (in megabytes), so
  // that a huge or endless file is refused instead of filling the memory.
  static constexpr const char* kMaxFileSizeSettingKey = "Luvento Settings";
  static constexpr const char* kMaxFileSizeSettingValue = "MaxProjectFileSizeMB";
  static constexpr std::uint64_t kDefaultMaxFileSize = 256ull * 1000 * 1000;

  explicit CLuventoEditPrjXMLReader(ILuventoEditPrjXMLDocument* document,
                                    std::string passwordKey = std::string(CLuventoEditPrjXMLPassword::kDefaultKey),
                                    std::uint64_t maxFileSize = kDefaultMaxFileSize);
  virtual ~CLuventoEditPrjXMLReader() = default;

  // 0, or E_FAIL when the file is not a regular file within the size limit, cannot be
  // read or parsed, declares an encoding other than UTF-8, UTF-16, ISO-8859-1 or
  // windows-1252, holds more than one top-level element or text beside it, or its
  // document element is not "PVPROJECT". Elements that lack what they need are skipped
  // silently; texts reach the model through its repair of malformed UTF-8.
  // A symbolic link is refused as a FIFO is: the file read is the one in the project's
  // folder, never another project's that a link points to. Two installations or data
  // points with the same GID make a parse error naming the line. The file is parsed in
  // place: its bytes and the parsed tree are all the memory a load needs.
  HRESULT Load(const std::string& fileName);
  // Same, from the file's bytes in memory (the fuzz target and the tool's checks use it).
  HRESULT LoadFromText(const std::string& text);

  // After a failed parse: the error text that also went to the trace log; empty otherwise.
  const std::string& GetParseErrorText() const { return parseErrorText_; }
  // What a load that succeeded passed over and the user is to be told (a data point of an
  // unknown type), as message texts.
  const std::vector<std::string>& GetWarnings() const { return warnings_; }

 private:
  HRESULT LoadFromBuffer(std::string text);
  void ReportLoadError(int code, long line, long column, const char* reason);
  // The line of a node, when the parsed text is at hand; 0 otherwise.
  long LineOf(const pugi::xml_node& node) const;
  HRESULT CheckUniqueGids(const pugi::xml_node& root);
  HRESULT Walk(const pugi::xml_node& root);
  void ReadLuvento(const pugi::xml_node& luvento);
  void ReadDevices(const pugi::xml_node& devices);
  void ReadDevice(const pugi::xml_node& device);
  void ReadDataPoint(const pugi::xml_node& element, CLuventoInstallation& installation);
  void ReadSettings(const pugi::xml_node& settings);

  ILuventoEditPrjXMLDocument* document_;
  CLuventoEditPrjXMLPassword password_;
  std::uint64_t maxFileSize_;
  std::string parseErrorText_;
  std::vector<std::string> warnings_;
  std::string fileName_;
  // The UTF-8 text being parsed, for line numbers; null when it was converted by pugixml.
  const std::string* lineSource_ = nullptr;
};

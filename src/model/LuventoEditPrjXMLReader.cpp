#include "model/LuventoEditPrjXMLReader.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "model/LuventoEditPrjXMLTokens.h"
#include "platform/RegularFile.h"
#include "platform/StrPrintf.h"
#include "platform/Utf8.h"
#include "resources/StringTable.h"
#include "support/TraceSink.h"

namespace {

using Tokens = CLuventoEditPrjXMLTokens;

Tokens::Token TokenOf(const pugi::xml_node& node) { return Tokens::Lookup(node.name()); }
Tokens::Token TokenOf(const pugi::xml_attribute& attribute) { return Tokens::Lookup(attribute.name()); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Like atol on a 32-bit long: leading blanks, an optional sign, then digits up to the
// first other character; no digits give 0. Out-of-range values stop at the limits.
std::int32_t ReadNumber(const char* text) {
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<std::int64_t>(value * 10 + (*text - '0'), INT64_C(1) << 32);
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Like sscanf "%lf" in the C locale: the longest number at the start after blanks.
std::optional<double> ReadFloat(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  double value = strtod_l(text, &end, cLocale);
  if (end == text) return std::nullopt;
  return value;
}

// The bare 36-character form; anything that does not convert (braces included) is null.
GUID ReadGid(const char* text) { return GUID::ParseRegistry(std::string("{") + text + "}").value_or(GUID_NULL); }

// The status GUIDs of the settings: one that does not convert (or is null) yields
// nothing, so the document keeps the fresh GUIDs it gave the project and no two
// projects come to share the null connection item.
std::optional<GUID> ReadSettingsGid(const char* text) {
  const GUID gid = ReadGid(text);
  if (gid.IsNull()) return std::nullopt;
  return gid;
}

enum class FileEncoding { Utf8, Wide, Utf16Le, Utf16Be, Latin1, Windows1252, Undetected16, Unsupported };

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The encoding named in the declaration "<?xml ... encoding='...'?>", empty without one.
std::string DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return {};
  const std::string_view declaration = text.substr(0, text.find("?>"));
  std::size_t pos = declaration.find("encoding");
  if (pos == std::string_view::npos) return {};
  pos = declaration.find_first_of("'\"", pos);
  if (pos == std::string_view::npos) return {};
  const std::size_t end = declaration.find(declaration[pos], pos + 1);
  if (end == std::string_view::npos) return {};
  return std::string(declaration.substr(pos + 1, end - pos - 1));
}

// What the bytes are: a byte order mark or a UTF-32 "<" leaves the decoding to pugixml;
// UTF-16 without a mark shows in the zero byte of its first character (which need not be
// "<": a line break may come first). Otherwise the declaration names a single-byte
// encoding; one that declares UTF-16 in single bytes is not what it says.
FileEncoding EncodingOf(const std::string& text, std::string& declared) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u; };
  if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0 && byte(1) == 0) ||
      (byte(0) == '<' && byte(1) == 0 && byte(2) == 0 && byte(3) == 0))
    return FileEncoding::Wide;
  if (byte(0) != 0 && byte(0) < 0x100 && byte(1) == 0) return FileEncoding::Utf16Le;
  if (byte(0) == 0 && byte(1) != 0 && byte(1) < 0x100) return FileEncoding::Utf16Be;
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return FileEncoding::Utf8;
  declared = DeclaredEncoding(text);
  for (const char* name : {"", "UTF-8", "UTF8", "US-ASCII", "ASCII"})
    if (EqualsNoCase(declared, name)) return FileEncoding::Utf8;
  for (const char* name : {"UTF-16", "UTF16"})
    if (EqualsNoCase(declared, name)) return FileEncoding::Undetected16;
  for (const char* name : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "LATIN-1", "L1"})
    if (EqualsNoCase(declared, name)) return FileEncoding::Latin1;
  for (const char* name : {"WINDOWS-1252", "CP1252"})
    if (EqualsNoCase(declared, name)) return FileEncoding::Windows1252;
  return FileEncoding::Unsupported;
}

// Line and column (both from 1) of a byte offset, for the parse error text.
void LineAndColumn(const std::string& text, std::ptrdiff_t offset, long& line, long& column) {
  line = 1;
  column = 1;
  const auto end = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

}  // namespace

CLuventoEditPrjXMLReader::CLuventoEditPrjXMLReader(ILuventoEditPrjXMLDocument* document, std::string passwordKey,
                                                   std::uint64_t maxFileSize)
    : document_(document), password_(std::move(passwordKey)), maxFileSize_(maxFileSize) {}

HRESULT CLuventoEditPrjXMLReader::Load(const std::string& fileName) {
  // Read here rather than by pugixml so that a parse error's offset can be turned into
  // a line and a column.
  std::string text;
  fileName_ = fileName;
  const ReadFileResult read = ReadRegularFile(fileName, maxFileSize_, text, LinkPolicy::Refuse);
  if (read != ReadFileResult::Ok) {
    parseErrorText_.clear();
    ReportLoadError(read == ReadFileResult::NotFound ? pugi::status_file_not_found : pugi::status_io_error, 0, 0,
                    DescribeReadFileResult(read, maxFileSize_).c_str());
    return E_FAIL;
  }
  return LoadFromBuffer(std::move(text));
}

HRESULT CLuventoEditPrjXMLReader::LoadFromText(const std::string& bytes) { return LoadFromBuffer(bytes); }

HRESULT CLuventoEditPrjXMLReader::LoadFromBuffer(std::string text) {
  parseErrorText_.clear();
  warnings_.clear();
  lineSource_ = nullptr;
  std::string declared;
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  switch (EncodingOf(text, declared)) {
    case FileEncoding::Utf8: break;
    case FileEncoding::Wide: encoding = pugi::encoding_auto; break;
    case FileEncoding::Utf16Le: encoding = pugi::encoding_utf16_le; break;
    case FileEncoding::Utf16Be: encoding = pugi::encoding_utf16_be; break;
    case FileEncoding::Latin1:
      text = Latin1ToUtf8(text);
      break;
    case FileEncoding::Windows1252:
      text = Windows1252ToUtf8(text);
      break;
    case FileEncoding::Unsupported:
      ReportLoadError(pugi::status_bad_pi, 1, 1, ("Unsupported encoding \"" + Utf8Repair(declared) + "\"").c_str());
      return E_FAIL;
    case FileEncoding::Undetected16:
      ReportLoadError(pugi::status_bad_pi, 1, 1,
                      ("Encoding \"" + Utf8Repair(declared) + "\" declared, but the file is not in UTF-16").c_str());
      return E_FAIL;
  }
  if (encoding == pugi::encoding_utf8) lineSource_ = &text;

  // As a fragment, so that text beside the document element is kept and can be refused;
  // pugixml would otherwise drop it, and a second element would be lost on the next save.
  // In place: the text is the tree's own storage, not copied once more.
  pugi::xml_document xml;
  pugi::xml_parse_result result =
      xml.load_buffer_inplace(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, encoding);
  if (!result) {
    long line, column;
    LineAndColumn(text, result.offset, line, column);
    ReportLoadError(result.status, line, column, result.description());
    return E_FAIL;
  }
  pugi::xml_node root;
  for (pugi::xml_node node : xml.children()) {
    const bool element = node.type() == pugi::node_element;
    if (!element && node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata) continue;
    if (element && !root) {
      root = node;
      continue;
    }
    long line = 0, column = 0;
    if (lineSource_) LineAndColumn(text, node.offset_debug(), line, column);
    ReportLoadError(element ? pugi::status_unrecognized_tag : pugi::status_bad_pcdata, line, column,
                    element ? "More than one top-level element" : "Text outside the document element");
    return E_FAIL;
  }
  if (!root) {
    ReportLoadError(pugi::status_no_document_element, 0, 0, "No document element found");
    return E_FAIL;
  }
  const HRESULT walked = Walk(root);
  lineSource_ = nullptr;
  return walked;
}

long CLuventoEditPrjXMLReader::LineOf(const pugi::xml_node& node) const {
  if (!lineSource_) return 0;
  long line = 0, column = 0;
  LineAndColumn(*lineSource_, node.offset_debug(), line, column);
  return line;
}

namespace {
GUID GidOf(const pugi::xml_node& node) {
  for (pugi::xml_attribute attribute : node.attributes())
    if (TokenOf(attribute) == Tokens::Gid) return ReadGid(attribute.value());
  return GUID_NULL;
}
}  // namespace

// Two installations or data points with one GID would answer for each other (a write
// reaching one box, the read answered by another): such a file is refused before any of
// it reaches the model.
HRESULT CLuventoEditPrjXMLReader::CheckUniqueGids(const pugi::xml_node& root) {
  std::unordered_map<GUID, pugi::xml_node> seen;
  const auto unique = [&](const pugi::xml_node& node) {
    const GUID gid = GidOf(node);
    if (gid.IsNull()) return true;
    auto [first, added] = seen.emplace(gid, node);
    if (added) return true;
    long line = 0, column = 0;
    if (lineSource_) LineAndColumn(*lineSource_, node.offset_debug(), line, column);
    ReportLoadError(pugi::status_bad_attribute, line, column,
                    StrPrintfV(LoadResourceString(IDS_PROJECT_DUPLICATE_GID).c_str(), gid.ToString36().c_str(),
                               LineOf(first->second))
                        .c_str());
    return false;
  };
  for (pugi::xml_node luvento : root.children()) {
    if (luvento.type() != pugi::node_element || TokenOf(luvento) != Tokens::Luvento) continue;
    for (pugi::xml_node devices : luvento.children()) {
      if (devices.type() != pugi::node_element || TokenOf(devices) != Tokens::Devices) continue;
      for (pugi::xml_node device : devices.children()) {
        if (device.type() != pugi::node_element || TokenOf(device) != Tokens::Device) continue;
        if (!unique(device)) return E_FAIL;
        for (pugi::xml_node point : device.children()) {
          if (point.type() != pugi::node_element) continue;
          const Tokens::Token token = TokenOf(point);
          if ((token == Tokens::PvAnalog || token == Tokens::PvBinary || token == Tokens::PvString) && !unique(point))
            return E_FAIL;
        }
      }
    }
  }
  return S_OK;
}

void CLuventoEditPrjXMLReader::ReportLoadError(int code, long line, long column, const char* reason) {
  parseErrorText_ = StrPrintf("Error:\nCode = 0x%x\nSource = Line : %ld; Char : %ld\nError Description = %s\n",
                              static_cast<unsigned>(code), line, column, reason);
  KelUtil::WriteTrace(parseErrorText_);
}

HRESULT CLuventoEditPrjXMLReader::Walk(const pugi::xml_node& root) {
  if (!root || TokenOf(root) != Tokens::PvProject) return E_FAIL;
  if (FAILED(CheckUniqueGids(root))) return E_FAIL;
  for (pugi::xml_node child : root.children())
    if (child.type() == pugi::node_element && TokenOf(child) == Tokens::Luvento) ReadLuvento(child);
  return S_OK;
}

void CLuventoEditPrjXMLReader::ReadLuvento(const pugi::xml_node& luvento) {
  for (pugi::xml_node child : luvento.children()) {
    if (child.type() != pugi::node_element) continue;
    switch (TokenOf(child)) {
      case Tokens::Devices: ReadDevices(child); break;
      case Tokens::Settings: ReadSettings(child); break;
      default: break;
    }
  }
}

void CLuventoEditPrjXMLReader::ReadDevices(const pugi::xml_node& devices) {
  for (pugi::xml_node child : devices.children())
    if (child.type() == pugi::node_element && TokenOf(child) == Tokens::Device) ReadDevice(child);
}

void CLuventoEditPrjXMLReader::ReadDevice(const pugi::xml_node& device) {
  std::optional<std::string> name;
  std::string url, userName, password, description;
  GUID gid;
  std::optional<std::int32_t> room, allRooms;
  for (pugi::xml_attribute attribute : device.attributes()) {
    switch (TokenOf(attribute)) {
      case Tokens::Gid: gid = ReadGid(attribute.value()); break;
      case Tokens::Name: name = attribute.value(); break;
      case Tokens::Url: url = attribute.value(); break;
      case Tokens::UserName: userName = attribute.value(); break;
      case Tokens::Password: password = attribute.value(); break;
      case Tokens::Description: description = attribute.value(); break;
      case Tokens::Room: room = ReadNumber(attribute.value()); break;
      case Tokens::AllRooms: allRooms = ReadNumber(attribute.value()); break;
      default: break;
    }
  }
  if (!name || gid.IsNull()) return;

  CLuventoInstallation* installation = document_->GetInstallationMgr().AddNew();
  if (!installation) return;
  installation->SetGid(gid);
  installation->SetName(*name);
  // The password first: one still written into an older file's address takes its place.
  installation->SetPassword(password_.Decode(password));
  installation->SetUrl(url);
  installation->SetUserName(userName);
  installation->SetDescription(description);
  if (room) installation->SetRoom(static_cast<std::uint32_t>(std::clamp(*room, 0, 7)));
  if (allRooms) installation->SetAllRooms(*allRooms != 0);

  for (pugi::xml_node child : device.children()) {
    if (child.type() != pugi::node_element) continue;
    const Tokens::Token token = TokenOf(child);
    if (token == Tokens::PvAnalog || token == Tokens::PvBinary || token == Tokens::PvString)
      ReadDataPoint(child, *installation);
  }
}

void CLuventoEditPrjXMLReader::ReadDataPoint(const pugi::xml_node& element, CLuventoInstallation& installation) {
  GUID gid;
  std::optional<std::string> name, value;
  std::optional<std::int32_t> type;
  std::int32_t access = 0;
  std::string description, unit;
  for (pugi::xml_attribute attribute : element.attributes()) {
    switch (TokenOf(attribute)) {
      case Tokens::Gid: gid = ReadGid(attribute.value()); break;
      case Tokens::Name: name = attribute.value(); break;
      case Tokens::Access: access = ReadNumber(attribute.value()); break;
      case Tokens::Value: value = attribute.value(); break;
      case Tokens::Description: description = attribute.value(); break;
      case Tokens::VlType: type = ReadNumber(attribute.value()); break;
      case Tokens::PvUnit0: unit = attribute.value(); break;
      default: break;
    }
  }
  if (!name || !type || gid.IsNull()) return;
  // The element's name only admits it; the type says which data point it fills.
  CLuventoDataPoint* dataPoint = installation.GetDataPointByType(*type);
  if (!dataPoint) {
    warnings_.push_back(StrPrintfV(LoadResourceString(IDS_PROJECT_DATA_POINT_TYPE_UNKNOWN).c_str(),
                                   Utf8Abbreviate(fileName_).c_str(), LineOf(element),
                                   Utf8Abbreviate(Utf8Repair(*name)).c_str(), *type));
    return;
  }
  dataPoint->SetGid(gid);
  dataPoint->SetName(*name);
  dataPoint->SetAccess(static_cast<std::uint32_t>(access));
  dataPoint->SetUnit(unit);
  dataPoint->SetDescription(description);
  if (dataPoint->GetKind() == DataPointKindString) {
    dataPoint->SetStringValue(value.value_or(std::string()));
  } else if (value) {
    if (auto number = ReadFloat(value->c_str())) dataPoint->SetValue(*number);
  }
}

void CLuventoEditPrjXMLReader::ReadSettings(const pugi::xml_node& settings) {
  std::optional<GUID> statusFolder, connState;
  std::optional<std::int32_t> connectAtStart;
  for (pugi::xml_attribute attribute : settings.attributes()) {
    switch (TokenOf(attribute)) {
      case Tokens::StatusFolder:
        if (auto gid = ReadSettingsGid(attribute.value())) statusFolder = gid;
        break;
      case Tokens::ConnState:
        if (auto gid = ReadSettingsGid(attribute.value())) connState = gid;
        break;
      case Tokens::ConnectAtStart: connectAtStart = ReadNumber(attribute.value()); break;
      default: break;
    }
  }
  if (statusFolder) document_->SetStatusFolderGid(*statusFolder);
  if (connState) document_->SetConnectionStateGid(*connState);
  if (connectAtStart) document_->SetConnectAtStart(*connectAtStart != 0);
}

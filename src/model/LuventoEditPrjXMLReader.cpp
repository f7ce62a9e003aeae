#include "model/LuventoEditPrjXMLReader.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <pugixml.hpp>

#include "model/LuventoEditPrjXMLTokens.h"
#include "platform/StrPrintf.h"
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

CLuventoEditPrjXMLReader::CLuventoEditPrjXMLReader(ILuventoEditPrjXMLDocument* document, std::string passwordKey)
    : document_(document), password_(std::move(passwordKey)) {}

HRESULT CLuventoEditPrjXMLReader::Load(const std::string& fileName) {
  // Read here rather than by pugixml so that a parse error's offset can be turned into
  // a line and a column.
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    parseErrorText_.clear();
    ReportLoadError(in.is_open() ? pugi::status_io_error : pugi::status_file_not_found, 0, 0,
                    in.is_open() ? "Error reading from file" : "File was not found");
    return E_FAIL;
  }
  return LoadFromText(text.str());
}

HRESULT CLuventoEditPrjXMLReader::LoadFromText(const std::string& text) {
  parseErrorText_.clear();
  pugi::xml_document xml;
  pugi::xml_parse_result result = xml.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!result) {
    long line, column;
    LineAndColumn(text, result.offset, line, column);
    ReportLoadError(result.status, line, column, result.description());
    return E_FAIL;
  }
  return Walk(xml.document_element());
}

void CLuventoEditPrjXMLReader::ReportLoadError(int code, long line, long column, const char* reason) {
  parseErrorText_ = StrPrintf("Error:\nCode = 0x%x\nSource = Line : %ld; Char : %ld\nError Description = %s\n",
                              static_cast<unsigned>(code), line, column, reason);
  KelUtil::WriteTrace(parseErrorText_);
}

HRESULT CLuventoEditPrjXMLReader::Walk(const pugi::xml_node& root) {
  if (!root || TokenOf(root) != Tokens::PvProject) return E_FAIL;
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
  installation->SetUrl(url);
  installation->SetUserName(userName);
  installation->SetPassword(password_.Decode(password));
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
  if (!dataPoint) return;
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
      case Tokens::StatusFolder: statusFolder = ReadGid(attribute.value()); break;
      case Tokens::ConnState: connState = ReadGid(attribute.value()); break;
      case Tokens::ConnectAtStart: connectAtStart = ReadNumber(attribute.value()); break;
      default: break;
    }
  }
  if (statusFolder) document_->SetStatusFolderGid(*statusFolder);
  if (connState) document_->SetConnectionStateGid(*connState);
  if (connectAtStart) document_->SetConnectAtStart(*connectAtStart != 0);
}

#include "model/LuventoEditPrjXMLWriter.h"

#include <cerrno>
#include <charconv>
#include <pugixml.hpp>
#include <fstream>
#include <sstream>

#include "model/ItLuventoInst.h"
#include "model/LuventoEditPrjXMLDateText.h"
#include "model/LuventoEditPrjXMLTokens.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8.h"

namespace {

using Tokens = CLuventoEditPrjXMLTokens;

// Texts of the connection status export. They belong in the string table once it
// offers them; until then they live here, in one place.
constexpr const char* kConnectionStatusFolder = "Connection status";
constexpr const char* kConnectionItem = "Connection";
constexpr const char* kConnectionOff = "No connection";
constexpr const char* kConnectionOn = "Luvento connection established";

const char* Name(Tokens::Token token) { return Tokens::GetName(token).data(); }

// Every value passes the repair once more: texts that did not come through the model
// (the project record) and any slip elsewhere must never make the file unreadable.
void Add(pugi::xml_node& node, Tokens::Token token, const std::string& value) {
  node.append_attribute(Name(token)).set_value(Utf8Repair(value).c_str());
}

std::string Unsigned(std::uint32_t value) { return std::to_string(value); }

// Three decimals in the C locale; the "," replacement keeps files written under any
// locale readable.
std::string FixedThree(double value) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0.000");
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

std::string AccessWord(std::uint32_t access) {
  switch (access & AccessReadWrite) {
    case AccessRead: return "Read";
    case AccessWrite: return "Write";
    case AccessReadWrite: return "Read/Write";
    default: return "None";
  }
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string Serialise(const pugi::xml_document& xml) {
  StringWriter out;
  // The processing instruction in the tree is the first line; pugixml must not add its own.
  xml.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.text;
}

// As a processing instruction named "xml", so that the first line reads exactly
// <?xml version='1.0' encoding='UTF-8'?>.
void AppendDeclaration(pugi::xml_document& xml) {
  pugi::xml_node declaration = xml.prepend_child(pugi::node_pi);
  declaration.set_name("xml");
  declaration.set_value("version='1.0' encoding='UTF-8'");
}

HRESULT Failed(std::error_code error, std::error_code* reason) {
  if (reason) *reason = error;
  return E_FAIL;
}

HRESULT SaveText(const std::string& fileName, const std::string& text, unsigned mode, std::error_code* reason) {
  std::error_code error = WriteFileAtomically(fileName, text, mode);
  return error ? Failed(error, reason) : S_OK;
}

// The project file and its copy in the project folder hold the enciphered passwords.
HRESULT SaveSecretText(const std::string& fileName, const std::string& text, std::error_code* reason) {
  return SaveText(fileName, text, SecretFileModeFor(fileName), reason);
}

}  // namespace

CLuventoEditPrjXMLWriter::CLuventoEditPrjXMLWriter(std::string passwordKey) : password_(std::move(passwordKey)) {}

HRESULT CLuventoEditPrjXMLWriter::Write(ILuventoEditPrjXMLDocument* document,
                                        KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                                        const std::string& fileName, std::error_code* reason) {
  if (fileName.empty()) return S_FALSE;
  std::string text;
  if (HRESULT hr = BuildText(document, record, text); FAILED(hr)) return hr;
  return SaveSecretText(fileName, text, reason);
}

HRESULT CLuventoEditPrjXMLWriter::BuildText(ILuventoEditPrjXMLDocument* document,
                                            KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record, std::string& text) {
  if (!document || !record) return E_POINTER;
  TakeRecord(record);
  document_ = document;
  pugi::xml_document xml;
  Build(xml);
  text = Serialise(xml);
  return S_OK;
}

void CLuventoEditPrjXMLWriter::TakeRecord(KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record) {
  record_ = ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo>(record);
  identity_ = Identity{};
  GUID gid;
  record->GetName(&identity_.name);
  record->GetAuthor(&identity_.author);
  record->GetDescription(&identity_.description);
  record->GetCreated(&identity_.created);
  record->GetLastModified(&identity_.modified);
  if (SUCCEEDED(record->GetId(&gid))) identity_.gidText = gid.ToString36();
}

void CLuventoEditPrjXMLWriter::Build(pugi::xml_document& xml) {
  AppendDeclaration(xml);

  pugi::xml_node root = xml.append_child(Name(Tokens::PvProject));
  root.append_attribute(Name(Tokens::Version)).set_value(1.0);
  Add(root, Tokens::Update, FormatProjectDateText(identity_.modified));

  pugi::xml_node project = root.append_child(Name(Tokens::Project));
  Add(project, Tokens::Creation, FormatProjectDateText(identity_.created));
  Add(project, Tokens::Modification, FormatProjectDateText(identity_.modified));
  Add(project, Tokens::Name, identity_.name);
  Add(project, Tokens::Author, identity_.author);
  Add(project, Tokens::Description, identity_.description);
  Add(project, Tokens::Gid, identity_.gidText);

  pugi::xml_node luvento = root.append_child(Name(Tokens::Luvento));
  AppendSettings(luvento);
  AppendDevices(luvento);
  AppendItems(root);
}

void CLuventoEditPrjXMLWriter::AppendSettings(pugi::xml_node& luvento) {
  pugi::xml_node settings = luvento.append_child(Name(Tokens::Settings));
  Add(settings, Tokens::ConnectAtStart, document_->GetConnectAtStart() ? "1" : "0");
  Add(settings, Tokens::StatusFolder, document_->GetStatusFolderGid().ToString36());
  Add(settings, Tokens::ConnState, document_->GetConnectionStateGid().ToString36());
}

void CLuventoEditPrjXMLWriter::AppendDevices(pugi::xml_node& luvento) {
  pugi::xml_node devices = luvento.append_child(Name(Tokens::Devices));
  CItLuventoInst it(document_->GetInstallationMgr());
  for (CLuventoInstallation* installation = it.Current(); installation; installation = it.Next()) {
    pugi::xml_node device = devices.append_child(Name(Tokens::Device));
    Add(device, Tokens::Gid, installation->GetGid().ToString36());
    Add(device, Tokens::Name, installation->GetName());
    Add(device, Tokens::Url, installation->GetUrl());
    Add(device, Tokens::UserName, installation->GetUserName());
    Add(device, Tokens::Password, password_.Encode(installation->GetPassword()));
    Add(device, Tokens::Description, installation->GetDescription());
    Add(device, Tokens::Room, Unsigned(installation->GetRoom()));
    Add(device, Tokens::AllRooms, Unsigned(installation->GetAllRooms() ? 1 : 0));
    for (int index = 0; index < installation->GetDataPointCount(); ++index) {
      const CLuventoDataPoint* dataPoint = installation->GetDataPointAt(index);
      if (!dataPoint) continue;
      const Tokens::Token element = Tokens::ElementForKind(dataPoint->GetKind());
      if (element == Tokens::None) continue;
      pugi::xml_node node = device.append_child(Name(element));
      Add(node, Tokens::Gid, dataPoint->GetGid().ToString36());
      Add(node, Tokens::VlType, std::to_string(dataPoint->GetLuventoType()));
      Add(node, Tokens::Name, dataPoint->GetName());
      Add(node, Tokens::Access, Unsigned(dataPoint->GetAccess()));
      Add(node, Tokens::Value,
          dataPoint->GetKind() == DataPointKindString ? dataPoint->GetStringValue() : FixedThree(dataPoint->GetValue()));
      Add(node, Tokens::PvUnit0, dataPoint->GetUnit());
      Add(node, Tokens::Description, dataPoint->GetDescription());
    }
  }
}

void CLuventoEditPrjXMLWriter::AppendItems(pugi::xml_node& root) {
  pugi::xml_node items = root.append_child(Name(Tokens::PvItems));
  pugi::xml_node status = items.append_child(Name(Tokens::PvFolder));
  Add(status, Tokens::Name, kConnectionStatusFolder);
  Add(status, Tokens::Gid, document_->GetStatusFolderGid().ToString36());
  pugi::xml_node connection = status.append_child(Name(Tokens::PvBinary));
  Add(connection, Tokens::Gid, document_->GetConnectionStateGid().ToString36());
  Add(connection, Tokens::Name, kConnectionItem);
  Add(connection, Tokens::Access, "Read");
  Add(connection, Tokens::PvUnit0, kConnectionOff);
  Add(connection, Tokens::PvUnit1, kConnectionOn);

  CItLuventoInst it(document_->GetInstallationMgr());
  for (CLuventoInstallation* installation = it.Current(); installation; installation = it.Next()) {
    pugi::xml_node folder = items.append_child(Name(Tokens::PvFolder));
    Add(folder, Tokens::Gid, installation->GetGid().ToString36());
    Add(folder, Tokens::Name, installation->GetName());
    Add(folder, Tokens::Description, installation->GetDescription());
    for (int index = 0; index < installation->GetDataPointCount(); ++index) {
      const CLuventoDataPoint* dataPoint = installation->GetDataPointAt(index);
      if (!dataPoint) continue;
      const Tokens::Token element = Tokens::ElementForKind(dataPoint->GetKind());
      if (element == Tokens::None) continue;
      pugi::xml_node item = folder.append_child(Name(element));
      Add(item, Tokens::Gid, dataPoint->GetGid().ToString36());
      Add(item, Tokens::Name, dataPoint->GetName());
      Add(item, Tokens::Access, AccessWord(dataPoint->GetAccess()));
      Add(item, Tokens::Description, dataPoint->GetDescription());
      Add(item, Tokens::PvUnit0, dataPoint->GetUnit());
    }
  }
}

HRESULT CLuventoEditPrjXMLWriter::WriteReportCopy(ILuventoEditPrjXMLDocument* document,
                                                  KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                                                  const std::string& reportFile, std::error_code* reason) {
  if (reportFile.empty()) return S_FALSE;
  if (!document || !record) return E_POINTER;
  TakeRecord(record);
  document_ = document;
  pugi::xml_document xml;
  Build(xml);
  LeavePasswordsOut(xml);
  return SaveText(reportFile, Serialise(xml), 0644, reason);
}

void CLuventoEditPrjXMLWriter::LeavePasswordsOut(pugi::xml_document& xml) {
  for (pugi::xml_node luvento : xml.document_element().children()) {
    if (Tokens::Lookup(luvento.name()) != Tokens::Luvento) continue;
    for (pugi::xml_node devices : luvento.children()) {
      if (Tokens::Lookup(devices.name()) != Tokens::Devices) continue;
      for (pugi::xml_node device : devices.children())
        for (pugi::xml_attribute attribute : device.attributes()) {
          const Tokens::Token token = Tokens::Lookup(attribute.name());
          if (token == Tokens::Password) attribute.set_value("");
          if (token == Tokens::Url) attribute.set_value(UrlWithoutPassword(attribute.value()).c_str());
        }
    }
  }
}

HRESULT CLuventoEditPrjXMLWriter::WriteSecretText(const std::string& fileName, const std::string& text,
                                                  std::error_code* reason) {
  return SaveSecretText(fileName, text, reason);
}

HRESULT CLuventoEditPrjXMLWriter::CopyAtomically(const std::string& from, const std::string& to,
                                                 std::error_code* reason) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return Failed(std::error_code(errno ? errno : ENOENT, std::generic_category()), reason);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return Failed(std::make_error_code(std::errc::io_error), reason);
  return SaveSecretText(to, content.str(), reason);
}

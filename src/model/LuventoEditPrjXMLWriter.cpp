/*
 * Turns a project into the text of the project file. It first takes a snapshot. Build fills a
 * pugixml tree with the declaration, the PVPROJECT root, the PROJECT header, the LUVENTO settings
 * and devices, and then the PVITEMS export. Serialise renders the tree to a string. Write and
 * WriteSecretText save through WriteFileAtomically with the mode SecretFileModeFor gives the name.
 * WriteReportCopy builds the same tree, empties the password attributes and strips the password
 * from each URL, then saves it with mode 0644.
 */
#include "model/LuventoEditPrjXMLWriter.h"

#include <cerrno>
#include <charconv>
#include <pugixml.hpp>
#include <fstream>
#include <sstream>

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

// The table entries are string literals, so data() is null-terminated for every in-range token.
const char* Name(Tokens::Token token) { return Tokens::GetName(token).data(); }

// Every value passes the repair once more: texts that did not come through the model
// (the project record) and any slip elsewhere must never make the file unreadable.
void Add(pugi::xml_node& node, Tokens::Token token, const std::string& value) {
  // Adds the attribute first, then sets its text. Clean text is passed as it is; only dirty text
  // pays for a repaired copy.
  pugi::xml_attribute attribute = node.append_attribute(Name(token));
  if (IsCleanUtf8(value)) attribute.set_value(value.c_str());
  else attribute.set_value(Utf8Repair(value).c_str());
}

// Plain decimal, for example room 3 gives "3".
std::string Unsigned(std::uint32_t value) { return std::to_string(value); }

// Three decimals in the C locale; the "," replacement keeps files written under any
// locale readable.
std::string FixedThree(double value) {
  // A fixed-format double can run past 300 digits: the largest has 309 before the point, plus
  // sign, point and three decimals. 400 bytes holds any finite value.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  // If the conversion fails, the value is written as "0.000". Otherwise, for example, 21.45 gives
  // "21.450".
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0.000");
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

std::string AccessWord(std::uint32_t access) {
  // Masks away every bit except read and write. A value with neither bit set gives "None".
  switch (access & AccessReadWrite) {
    case AccessRead: return "Read";
    case AccessWrite: return "Write";
    case AccessReadWrite: return "Read/Write";
    default: return "None";
  }
}

// Collects pugixml's output chunks into one string.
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
  // Prepending keeps the declaration before the root element, whenever it is added.
  pugi::xml_node declaration = xml.prepend_child(pugi::node_pi);
  declaration.set_name("xml");
  declaration.set_value("version='1.0' encoding='UTF-8'");
}

// Hands the system error to the caller when asked for, and reports E_FAIL either way.
HRESULT Failed(std::error_code error, std::error_code* reason) {
  if (reason) *reason = error;
  return E_FAIL;
}

HRESULT SaveText(const std::string& fileName, const std::string& text, unsigned mode, std::error_code* reason) {
  // An empty error_code means the atomic replace succeeded.
  std::error_code error = WriteFileAtomically(fileName, text, mode);
  return error ? Failed(error, reason) : S_OK;
}

// The project file and its copy in the project folder hold the enciphered passwords.
HRESULT SaveSecretText(const std::string& fileName, const std::string& text, std::error_code* reason) {
  // The mode comes from SecretFileModeFor for this file name, not from a fixed value.
  return SaveText(fileName, text, SecretFileModeFor(fileName), reason);
}

}  // namespace

CLuventoEditPrjXMLWriter::CLuventoEditPrjXMLWriter(std::string passwordKey) : password_(std::move(passwordKey)) {}

HRESULT CLuventoEditPrjXMLWriter::Write(ILuventoEditPrjXMLDocument* document,
                                        KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                                        const std::string& fileName, std::error_code* reason) {
  // Checked before the snapshot, so an empty name returns S_FALSE even with a null document.
  if (fileName.empty()) return S_FALSE;
  std::string text;
  // A failed snapshot (E_POINTER) returns before anything touches the disk.
  if (HRESULT hr = BuildText(document, record, text); FAILED(hr)) return hr;
  return SaveSecretText(fileName, text, reason);
}

HRESULT CLuventoEditPrjXMLWriter::BuildText(ILuventoEditPrjXMLDocument* document,
                                            KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record, std::string& text) {
  CLuventoEditPrjXMLSnapshot project;
  if (HRESULT hr = CLuventoEditPrjXMLSnapshot::Take(document, record, project); FAILED(hr)) return hr;
  text = BuildText(project);
  return S_OK;
}

std::string CLuventoEditPrjXMLWriter::BuildText(const CLuventoEditPrjXMLSnapshot& project) {
  pugi::xml_document xml;
  Build(project, xml);
  return Serialise(xml);
}

void CLuventoEditPrjXMLWriter::Build(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_document& xml) {
  AppendDeclaration(xml);

  pugi::xml_node root = xml.append_child(Name(Tokens::PvProject));
  // UPDATE and MODIFICATION both come from the modification time; CREATION alone uses the creation
  // time.
  root.append_attribute(Name(Tokens::Version)).set_value(1.0);
  Add(root, Tokens::Update, FormatProjectDateText(project.modified));

  pugi::xml_node header = root.append_child(Name(Tokens::Project));
  Add(header, Tokens::Creation, FormatProjectDateText(project.created));
  Add(header, Tokens::Modification, FormatProjectDateText(project.modified));
  Add(header, Tokens::Name, project.name);
  Add(header, Tokens::Author, project.author);
  Add(header, Tokens::Description, project.description);
  Add(header, Tokens::Gid, project.gidText);

  pugi::xml_node luvento = root.append_child(Name(Tokens::Luvento));
  AppendSettings(project, luvento);
  AppendDevices(project, luvento);
  AppendItems(project, root);
}

void CLuventoEditPrjXMLWriter::AppendSettings(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& luvento) {
  pugi::xml_node settings = luvento.append_child(Name(Tokens::Settings));
  // Settings that hold GIDs are written as ToString36 text; the flag is written as "1" or "0".
  Add(settings, Tokens::ConnectAtStart, project.connectAtStart ? "1" : "0");
  Add(settings, Tokens::StatusFolder, project.statusFolderGid.ToString36());
  Add(settings, Tokens::ConnState, project.connectionStateGid.ToString36());
}

void CLuventoEditPrjXMLWriter::AppendDevices(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& luvento) {
  pugi::xml_node devices = luvento.append_child(Name(Tokens::Devices));
  for (const CLuventoEditPrjXMLSnapshot::Installation& installation : project.installations) {
    pugi::xml_node device = devices.append_child(Name(Tokens::Device));
    Add(device, Tokens::Gid, installation.gid.ToString36());
    Add(device, Tokens::Name, installation.name);
    Add(device, Tokens::Url, installation.url);
    Add(device, Tokens::UserName, installation.userName);
    // Only the file's PASSWORD holds the encoded form, made with this writer's key; the snapshot
    // keeps the plain password.
    Add(device, Tokens::Password, password_.Encode(installation.password));
    Add(device, Tokens::Description, installation.description);
    Add(device, Tokens::Room, Unsigned(installation.room));
    Add(device, Tokens::AllRooms, Unsigned(installation.allRooms ? 1 : 0));
    for (const CLuventoEditPrjXMLSnapshot::DataPoint& dataPoint : installation.dataPoints) {
      const Tokens::Token element = Tokens::ElementForKind(dataPoint.kind);
      // A data point whose kind has no element is left out of both DEVICES and PVITEMS.
      if (element == Tokens::None) continue;
      pugi::xml_node node = device.append_child(Name(element));
      Add(node, Tokens::Gid, dataPoint.gid.ToString36());
      Add(node, Tokens::VlType, std::to_string(dataPoint.luventoType));
      Add(node, Tokens::Name, dataPoint.name);
      Add(node, Tokens::Access, Unsigned(dataPoint.access));
      // String points write their text and every other kind writes three decimals, so a Value
      // attribute is never empty for a numeric kind.
      Add(node, Tokens::Value, dataPoint.kind == DataPointKindString ? dataPoint.stringValue : FixedThree(dataPoint.value));
      Add(node, Tokens::PvUnit0, dataPoint.unit);
      Add(node, Tokens::Description, dataPoint.description);
    }
  }
}

void CLuventoEditPrjXMLWriter::AppendItems(const CLuventoEditPrjXMLSnapshot& project, pugi::xml_node& root) {
  // A fixed status folder comes first. Its one binary item is keyed by the connection-state GID
  // from the settings, so those GIDs appear twice in the file. One folder per installation
  // follows.
  pugi::xml_node items = root.append_child(Name(Tokens::PvItems));
  pugi::xml_node status = items.append_child(Name(Tokens::PvFolder));
  Add(status, Tokens::Name, kConnectionStatusFolder);
  Add(status, Tokens::Gid, project.statusFolderGid.ToString36());
  pugi::xml_node connection = status.append_child(Name(Tokens::PvBinary));
  Add(connection, Tokens::Gid, project.connectionStateGid.ToString36());
  Add(connection, Tokens::Name, kConnectionItem);
  // The same spelling AccessWord gives for read-only access.
  Add(connection, Tokens::Access, "Read");
  Add(connection, Tokens::PvUnit0, kConnectionOff);
  Add(connection, Tokens::PvUnit1, kConnectionOn);

  for (const CLuventoEditPrjXMLSnapshot::Installation& installation : project.installations) {
    pugi::xml_node folder = items.append_child(Name(Tokens::PvFolder));
    Add(folder, Tokens::Gid, installation.gid.ToString36());
    Add(folder, Tokens::Name, installation.name);
    Add(folder, Tokens::Description, installation.description);
    for (const CLuventoEditPrjXMLSnapshot::DataPoint& dataPoint : installation.dataPoints) {
      const Tokens::Token element = Tokens::ElementForKind(dataPoint.kind);
      if (element == Tokens::None) continue;
      pugi::xml_node item = folder.append_child(Name(element));
      Add(item, Tokens::Gid, dataPoint.gid.ToString36());
      Add(item, Tokens::Name, dataPoint.name);
      // The export writes access as a word, while DEVICES writes it as a number.
      Add(item, Tokens::Access, AccessWord(dataPoint.access));
      Add(item, Tokens::Description, dataPoint.description);
      Add(item, Tokens::PvUnit0, dataPoint.unit);
    }
  }
}

HRESULT CLuventoEditPrjXMLWriter::WriteReportCopy(ILuventoEditPrjXMLDocument* document,
                                                  KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                                                  const std::string& reportFile, std::error_code* reason) {
  // Mirrors Write: an empty name returns S_FALSE before the snapshot is taken.
  if (reportFile.empty()) return S_FALSE;
  CLuventoEditPrjXMLSnapshot project;
  if (HRESULT hr = CLuventoEditPrjXMLSnapshot::Take(document, record, project); FAILED(hr)) return hr;
  pugi::xml_document xml;
  Build(project, xml);
  // Works on the finished tree, after Build and before serialising, so the saved project file is
  // not affected.
  LeavePasswordsOut(xml);
  // Mode 0644 lets others read the copy, since it no longer holds any secret attribute.
  return SaveText(reportFile, Serialise(xml), 0644, reason);
}

void CLuventoEditPrjXMLWriter::LeavePasswordsOut(pugi::xml_document& xml) {
  // Only DEVICE attributes under LUVENTO/DEVICES are changed. Data point child elements and the
  // PVITEMS folders carry no PASSWORD or URL and are not visited. Names are matched in any letter
  // case.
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
  // The same save path as Write, for text that BuildText made earlier.
  return SaveSecretText(fileName, text, reason);
}

HRESULT CLuventoEditPrjXMLWriter::CopyAtomically(const std::string& from, const std::string& to,
                                                 std::error_code* reason) {
  std::ifstream in(from, std::ios::binary);
  // Falls back to ENOENT when opening failed without setting errno.
  if (!in) return Failed(std::error_code(errno ? errno : ENOENT, std::generic_category()), reason);
  std::ostringstream content;
  // Reads the whole file into memory; an empty file gives an empty copy.
  content << in.rdbuf();
  // Only a hard read error fails here; reaching end of file is normal.
  if (in.bad()) return Failed(std::make_error_code(std::errc::io_error), reason);
  return SaveSecretText(to, content.str(), reason);
}

/*
 * Implements the project verbs: dump prints a project file as JSON, resave loads one file and
 * writes it to another with a new project record, and add-installation appends an installation to
 * a file and saves it. Every load goes through LoadProject, which builds a reader with the machine
 * store's password key and size limit and reports a failure as one line on standard error. Writes
 * first take CProjectFileLock on the target, then use a writer built with the same password key,
 * so reading and writing encipher passwords alike. Bad arguments are thrown as UsageError, and
 * results go to standard output as JSON.
 */
#include "ProjectCommand.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "ProjectFileLock.h"
#include "RoomNumber.h"
#include "model/ItLuventoInst.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/Clock.h"
#include "platform/RegistryHive.h"
#include "platform/Utf8.h"

const char* const kProjectUsage =
    "kelluvento project dump FILE [--show-secrets]\n"
    "    Loads a project file as the editor does and prints its settings, installations\n"
    "    and data points. Passwords (and a password inside a URL) only with --show-secrets.\n"
    "    \"room\" is 1..8 as the installation dialog shows it.\n"
    "  kelluvento project resave IN OUT [--name N] [--author A] [--description D]\n"
    "    Loads IN and writes OUT as the editor saves, with a project record of the texts.\n"
    "  kelluvento project add-installation FILE --name N --url URL [--user NAME]\n"
    "      (--room N | --all-rooms) [--description D] [--project-name P]\n"
    "    Adds an installation with its twelve data points to the project file (made when\n"
    "    missing) and saves it as the editor does, under the editor's project lock. N is\n"
    "    the room 1..8 as the installation dialog shows it (0 is refused); texts must\n"
    "    be UTF-8. The password (at most 63 bytes) is read from the environment\n"
    "    variable KELLUVENTO_PASSWORD.\n";

namespace {

// Machine-store key for the editor's settings; PasswordKey and MaxProjectFileSize each append a
// setting's subkey to it.
const char* const kEditorMachineKey = "Software\\Morvanti\\KelC\\KelLuventoEditor\\";

// The machine store may replace the key that enciphers passwords; without the setting
// (or with an empty one) the key of every existing file applies.
std::string PasswordKey() {
  RegistryValue value;
  const std::string key = std::string(kEditorMachineKey) + CLuventoEditPrjXMLPassword::kKeySettingKey;
  // Each call queries the store afresh, and LoadProject and both writers each call it, so a load
  // and the write after it use the same key unless the setting changes in between.
  if (RegistryHive::LocalMachine().QueryValue(key, CLuventoEditPrjXMLPassword::kKeySettingValue, value) ==
          ERROR_SUCCESS &&
      value.type == RegistryValue::Type::Text && !value.text.empty())
    return value.text;
  return std::string(CLuventoEditPrjXMLPassword::kDefaultKey);
}

// The machine store's limit on a project file's size, as the editor reads it.
std::uint64_t MaxProjectFileSize() {
  RegistryValue value;
  const std::string key = std::string(kEditorMachineKey) + CLuventoEditPrjXMLReader::kMaxFileSizeSettingKey;
  // The setting counts millions of bytes: a DWORD of 5 gives a limit of 5,000,000. A zero, a
  // non-DWORD type or a missing value keeps the reader's default. The value is widened to 64 bits
  // before the multiply, so large settings do not wrap.
  if (RegistryHive::LocalMachine().QueryValue(key, CLuventoEditPrjXMLReader::kMaxFileSizeSettingValue, value) ==
          ERROR_SUCCESS &&
      value.type == RegistryValue::Type::Dword && value.dword > 0)
    return std::uint64_t{value.dword} * 1000000;
  return CLuventoEditPrjXMLReader::kDefaultMaxFileSize;
}

// The last line of the reader's error text ("Error Description = ...") says why.
std::string LoadErrorReason(const std::string& errorText) {
  // Example: a text ending in "Line : 12\nError Description = bad tag\n" gives "bad tag (Line :
  // 12)". The description runs from the last marker to the end, with trailing newlines stripped.
  // The line note is the first "Line : " line, up to its newline or the end of the text. Without
  // the marker, "not a project file" is returned.
  const std::string marker = "Error Description = ";
  std::size_t at = errorText.rfind(marker);
  if (at == std::string::npos) return "not a project file";
  std::string reason = errorText.substr(at + marker.size());
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  std::size_t line = errorText.find("Line : ");
  if (line != std::string::npos) {
    std::size_t end = errorText.find('\n', line);
    reason += " (" + errorText.substr(line, end == std::string::npos ? std::string::npos : end - line) + ")";
  }
  return reason;
}

// As the editor opens a project: the file is read only when it exists. One line on
// standard error says what failed and where.
HRESULT LoadProject(const std::string& file, CLuventoEditPrjXMLPlainDocument& document) {
  CLuventoEditPrjXMLReader reader(&document, PasswordKey(), MaxProjectFileSize());
  std::error_code ec;
  // A missing file is never handed to the reader. It yields E_FAIL with no parse text, and an
  // error from exists itself lands in ec and also counts as missing.
  HRESULT hr = std::filesystem::exists(file, ec) ? reader.Load(file) : E_FAIL;
  if (FAILED(hr)) {
    // An empty parse text is reported as not found, whatever produced the failure; any other text
    // is reduced to one reason by LoadErrorReason.
    const std::string reason =
        reader.GetParseErrorText().empty() ? "file was not found" : LoadErrorReason(reader.GetParseErrorText());
    // Both the path and the reason go through Utf8Repair, so the line prints even for odd file
    // names or damaged files.
    std::cerr << "kelluvento: cannot load '" << Utf8Repair(file) << "': " << Utf8Repair(reason) << "\n";
  }
  return hr;
}

// The password as text for the JSON output; nothing when the bytes are no text, as when
// the file was enciphered with another machine's key.
std::optional<std::string> PasswordText(const std::string& password) {
  if (!IsCleanUtf8(password)) return std::nullopt;
  return password;
}

}  // namespace

// Exposes the file-local loader to other commands (SchedulesCommand reads installation names
// through it), with the same key, size limit and error line.
HRESULT LoadProjectFile(const std::string& file, CLuventoEditPrjXMLPlainDocument& document) {
  return LoadProject(file, document);
}

namespace {

// ordered_json keeps the members in this order for every data point; the gid is given as
// ToString36 renders it.
nlohmann::ordered_json DescribeDataPoint(const CLuventoDataPoint& dp) {
  return {{"luventoType", dp.GetLuventoType()}, {"kind", dp.GetKind()},       {"gid", dp.GetGid().ToString36()},
          {"name", dp.GetName()},               {"description", dp.GetDescription()}, {"unit", dp.GetUnit()},
          {"access", dp.GetAccess()},           {"value", dp.GetValue()},     {"stringValue", dp.GetStringValue()},
          {"valueText", dp.GetValueText()}};
}

// hasPassword looks at the stored bytes, so it is true even when they do not decode.
// passwordUndecodable appears only in that case. password appears only with showSecrets, and is
// null when undecodable. Without showSecrets the URL goes through UrlWithoutPassword. room is
// shown 1-based (stored 0 prints as 1) and is printed even when allRooms is true.
nlohmann::ordered_json DescribeInstallation(CLuventoInstallation& inst, bool showSecrets) {
  nlohmann::ordered_json json{{"gid", inst.GetGid().ToString36()},
                              {"name", inst.GetName()},
                              {"url", showSecrets ? inst.GetUrl() : UrlWithoutPassword(inst.GetUrl())},
                              {"userName", inst.GetUserName()},
                              {"hasPassword", !inst.GetPassword().empty()}};
  const std::optional<std::string> password = PasswordText(inst.GetPassword());
  if (!password) json["passwordUndecodable"] = true;
  if (showSecrets) json["password"] = password ? nlohmann::ordered_json(*password) : nlohmann::ordered_json(nullptr);
  json["description"] = inst.GetDescription();
  json["room"] = RoomNumber::Shown(inst.GetRoom());
  json["allRooms"] = inst.GetAllRooms();
  nlohmann::ordered_json dataPoints = nlohmann::ordered_json::array();
  for (int i = 0; i < inst.GetDataPointCount(); ++i) dataPoints.push_back(DescribeDataPoint(*inst.GetDataPointAt(i)));
  json["dataPoints"] = dataPoints;
  return json;
}

// The project's JSON is written one installation at a time: the whole of it as one value
// would take several times the memory of the project itself.
int RunDump(const std::vector<std::string>& args) {
  CommandLine cl(args, {}, {"--show-secrets"});
  if (cl.Positional().size() != 1) throw UsageError("project dump takes exactly one FILE");
  CLuventoEditPrjXMLPlainDocument document;
  // A failed load does not stop the dump: the head reports the HRESULT in result, the document is
  // printed as it stands, and the exit status becomes 1.
  const HRESULT result = LoadProject(cl.Positional().front(), document);
  const nlohmann::ordered_json head{{"result", result},
                                    {"connectAtStart", document.GetConnectAtStart()},
                                    {"statusFolder", document.GetStatusFolderGid().ToString36()},
                                    {"connectionState", document.GetConnectionStateGid().ToString36()}};
  // DumpJson without an indent ends with the closing brace and no newline. For example,
  // {"result":0,...,"connectionState":"x"} becomes {"result":0,...,"connectionState":"x", and the
  // installations array below completes the same object, which "]}" closes.
  std::string text = DumpJson(head);
  text.back() = ',';  // the object stays open for its last member
  errno = 0;          // a failed write leaves its cause here, and output stops at it
  std::cout << text << "\"installations\":[";
  // Installations are streamed as the iterator yields them, until Current or Next returns null.
  // The separator puts a comma before every element except the first.
  CItLuventoInst it(document.GetInstallationMgr());
  const char* separator = "";
  for (CLuventoInstallation* inst = it.Current(); inst; inst = it.Next()) {
    std::cout << separator << DumpJson(DescribeInstallation(*inst, cl.Has("--show-secrets")));
    separator = ",";
  }
  std::cout << "]}\n";
  std::cout.flush();
  // The stream state is checked once, after the flush. errno was cleared before the first write,
  // so it names the cause when the library set one. A failed write exits 1 even when the load
  // succeeded.
  if (!std::cout) {
    std::cerr << "kelluvento: the output could not be written"
              << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
    return 1;
  }
  // Only exactly S_OK gives 0; any other code, including another success code, gives 1.
  return result == S_OK ? 0 : 1;
}

// Absent texts become empty strings and are still checked by RequireCleanText. IN is loaded
// without a lock; only OUT's folder is locked, for the write, and created and modified both get
// the current time.
int RunResave(const std::vector<std::string>& args) {
  CommandLine cl(args, {"--name", "--author", "--description"}, {});
  if (cl.Positional().size() != 2) throw UsageError("project resave takes IN and OUT");
  const std::string& in = cl.Positional()[0];
  const std::string& out = cl.Positional()[1];
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = cl.Value("--name").value_or("");
  fields.author = cl.Value("--author").value_or("");
  fields.description = cl.Value("--description").value_or("");
  RequireCleanText("--name", fields.name);
  RequireCleanText("--author", fields.author);
  RequireCleanText("--description", fields.description);

  CLuventoEditPrjXMLPlainDocument document;
  // A file that did not load is not turned into an empty project.
  if (FAILED(LoadProject(in, document))) return 1;

  fields.created = fields.modified = SystemClock().Now();
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(fields);
  // The lock covers OUT, not IN, and is held until the function returns, past the write.
  CProjectFileLock lock(out);
  std::error_code reason;
  const HRESULT hr = CLuventoEditPrjXMLWriter(PasswordKey()).Write(&document, record.Get(), out, &reason);
  // A write failure still prints the JSON line with its result code, so scripts see the HRESULT,
  // and the exit status is 1.
  if (FAILED(hr))
    std::cerr << "kelluvento: cannot write '" << Utf8Repair(out) << "'" << (reason ? ": " + reason.message() : "")
              << "\n";
  PrintJson(std::cout, nlohmann::ordered_json{{"result", hr}, {"file", out}});
  return hr == S_OK ? 0 : 1;
}

// Everything is checked before the file is touched: a refusal leaves it as it was.
int RunAddInstallation(const std::vector<std::string>& args) {
  CommandLine cl(args, {"--name", "--url", "--user", "--room", "--description", "--project-name"}, {"--all-rooms"});
  if (cl.Positional().size() != 1) throw UsageError("project add-installation takes FILE");
  const std::string& file = cl.Positional()[0];
  auto name = cl.Value("--name");
  auto url = cl.Value("--url");
  if (!name || name->empty() || !url || url->empty()) throw UsageError("--name and --url are required");
  auto room = cl.Value("--room");
  // Comparing has_value() with Has refuses both bad cases: neither option given (false == false)
  // and both given (true == true).
  if (room.has_value() == cl.Has("--all-rooms")) throw UsageError("give either --room N or --all-rooms");
  const std::string user = cl.Value("--user").value_or("");
  const std::string description = cl.Value("--description").value_or("");
  // An unset variable means no password. The value is then checked for UTF-8 and length like the
  // options.
  const char* passwordVariable = std::getenv("KELLUVENTO_PASSWORD");
  const std::string password = passwordVariable ? passwordVariable : "";
  // The texts are checked in this order, so the error names the earliest bad one in this list.
  for (const auto& [what, text] : {std::pair<const char*, const std::string&>{"--name", *name},
                                   {"--url", *url},
                                   {"--user", user},
                                   {"--description", description},
                                   {"KELLUVENTO_PASSWORD", password}})
    RequireCleanText(what, text);
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = cl.Value("--project-name").value_or("");
  RequireCleanText("--project-name", fields.name);
  // The file keeps at most this many bytes; a longer password would be lost.
  if (password.size() > CLuventoEditPrjXMLPassword::kMaxLength)
    throw UsageError("KELLUVENTO_PASSWORD is longer than " + std::to_string(CLuventoEditPrjXMLPassword::kMaxLength) +
                     " bytes");
  std::optional<std::uint32_t> roomNumber;
  // Parse turns the shown room into the stored one (--room 3 stores 2) and refuses 0 or anything
  // above 8, all before any lock is taken.
  if (room) roomNumber = RoomNumber::Parse("--room", *room);

  // The lock is taken before the file is read and held through the write, so nothing else changes
  // the file in between.
  CProjectFileLock lock(file);
  CLuventoEditPrjXMLPlainDocument document;
  std::error_code ec;
  // A missing file starts from an empty document, which the write then creates. An existing file
  // that fails to load returns 1 without writing, so it is not replaced by a project holding only
  // the new installation.
  if (std::filesystem::exists(file, ec) && FAILED(LoadProject(file, document))) return 1;

  // The installation's settings are applied in memory only; nothing reaches disk until Write.
  CLuventoInstallation* inst = document.GetInstallationMgr().AddNew();
  inst->SetName(*name);
  inst->SetUrl(*url);
  inst->SetUserName(user);
  inst->SetPassword(password);
  inst->SetDescription(description);
  if (roomNumber) inst->SetRoom(*roomNumber);
  else inst->SetAllRooms(true);

  // Only the record's name and its two times are set here; both times are now.
  fields.created = fields.modified = SystemClock().Now();
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(fields);
  std::error_code reason;
  const HRESULT hr = CLuventoEditPrjXMLWriter(PasswordKey()).Write(&document, record.Get(), file, &reason);
  // Unlike resave, a failed write here throws, so no JSON is printed. On success the printed gid
  // is the new installation's.
  if (FAILED(hr)) throw SystemFailure("cannot write '" + file + "'" + (reason ? ": " + reason.message() : ""));
  PrintJson(std::cout, nlohmann::ordered_json{{"gid", inst->GetGid().ToString36()}, {"file", file}});
  return 0;
}

}  // namespace


// The verb is args[0]; everything after it goes to the subcommand, which parses its own options.
int RunProject(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("project needs dump, resave or add-installation");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "dump") return RunDump(rest);
  if (args[0] == "resave") return RunResave(rest);
  if (args[0] == "add-installation") return RunAddInstallation(rest);
  throw UsageError("unknown command: project " + args[0]);
}

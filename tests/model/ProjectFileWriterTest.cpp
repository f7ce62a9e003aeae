#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "ProjectFileTestSupport.h"
#include "StrictXml.h"
#include "model/LuventoEditPrjXMLDateText.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"

namespace {

using KELLUVENTOOBJECTS::IKelALuventoProjectInfo;

// Dates follow the machine's zone and the user's regional settings: masked for comparison.
std::string MaskDates(const std::string& text) {
  static const std::regex dates(R"re((UPDATE|CREATION|MODIFICATION)="[^"]*")re");
  return std::regex_replace(text, dates, "$1=\"*\"");
}

GUID NumberedGid(std::uint32_t prefix, std::uint32_t number) {
  GUID gid;
  gid.Data1 = prefix;
  gid.Data4[7] = static_cast<std::uint8_t>(number);
  return gid;
}

ComPtr<IKelALuventoProjectInfo> MakeRecord() {
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.gid = GUID::FromLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");
  fields.name = "Hall 3";
  fields.author = "M. Keller";
  fields.description = "Ground floor & <stage> \"east\"";
  fields.created = filetime::FromUnixSeconds(1700000000);
  fields.modified = filetime::FromUnixSeconds(1710000000);
  return MakeCom<CLuventoEditPrjXMLRecord>(fields);
}

// Two installations with fixed identities, values of every kind and one password.
void FillDocument(CLuventoEditPrjXMLPlainDocument& document) {
  document.SetConnectAtStart(true);
  document.SetStatusFolderGid(GUID::FromLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
  document.SetConnectionStateGid(GUID::FromLiteral("AAAAAAAA-0000-0000-0000-000000000002"));
  for (std::uint32_t n = 1; n <= 2; ++n) {
    CLuventoInstallation* inst = document.GetInstallationMgr().AddNew();
    inst->SetGid(NumberedGid(0xD0000000, n));
    inst->SetName(n == 1 ? "Foyer" : "Stage");
    inst->SetUrl("http://10.0.0." + std::to_string(n) + "/cmd");
    inst->SetUserName(n == 1 ? "admin" : "");
    inst->SetPassword(n == 1 ? "s3cret" : "");
    inst->SetDescription(n == 1 ? "front door" : "");
    inst->SetRoom(n == 1 ? 3 : 0);
    inst->SetAllRooms(n == 2);
    for (int i = 0; i < inst->GetDataPointCount(); ++i)
      inst->GetDataPointAt(i)->SetGid(NumberedGid(0xE0000000 + n, static_cast<std::uint32_t>(i)));
  }
  CLuventoInstallation* foyer = document.GetInstallationMgr().GetAt(0);
  foyer->GetDataPointByType(LuventoTypeRed)->SetValue(100);
  foyer->GetDataPointByType(LuventoTypeGreen)->SetValue(12.3456);
  foyer->GetDataPointByType(LuventoTypeGreen)->SetAccess(AccessReadWrite);
  foyer->GetDataPointByType(LuventoTypeBlue)->SetAccess(AccessRead);
  foyer->GetDataPointByType(LuventoTypeWhite)->SetAccess(AccessNone);
  foyer->GetDataPointByType(LuventoTypeColorTemperature)->SetValue(4000);
  foyer->GetDataPointByType(LuventoTypeExt)->SetValue(1);
  foyer->GetDataPointByType(LuventoTypeSequenceName)->SetStringValue("evening.seq");
}

TEST(ProjectFileWriter, WritesTheGoldenFile) {
  CLuventoEditPrjXMLPlainDocument document;
  FillDocument(document);
  TempDir folder;
  CLuventoEditPrjXMLWriter writer;
  ASSERT_EQ(writer.Write(&document, MakeRecord().Get(), folder.File("KelLuventoData.xml")), S_OK);
  const std::string written = ReadFile(folder.File("KelLuventoData.xml"));
  EXPECT_EQ(written.rfind("<?xml version='1.0' encoding='UTF-8'?>\n", 0), 0u);
  EXPECT_EQ(MaskDates(written), ReadFile(FixturePath("golden_two_installations.xml")));
}

TEST(ProjectFileWriter, EmptyProjectHasNoDevicesAndOnlyTheStatusFolder) {
  CLuventoEditPrjXMLPlainDocument document;
  std::string text;
  ASSERT_EQ(CLuventoEditPrjXMLWriter().BuildText(&document, MakeRecord().Get(), text), S_OK);
  EXPECT_NE(text.find("<DEVICES />"), std::string::npos) << text;
  EXPECT_NE(text.find("<PVITEMS>\n\t\t<PVFOLDER NAME=\"Connection status\" GID=\"" +
                      document.GetStatusFolderGid().ToString36() + "\">"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("<PVFOLDER", text.find("<PVFOLDER") + 1), std::string::npos);
}

TEST(ProjectFileWriter, SaveThenLoadGivesTheSameProject) {
  CLuventoEditPrjXMLPlainDocument saved;
  FillDocument(saved);
  TempDir folder;
  ASSERT_EQ(CLuventoEditPrjXMLWriter().Write(&saved, MakeRecord().Get(), folder.File("KelLuventoData.xml")), S_OK);
  CLuventoEditPrjXMLPlainDocument loaded;
  ASSERT_EQ(CLuventoEditPrjXMLReader(&loaded).Load(folder.File("KelLuventoData.xml")), S_OK);
  // Values pass through three decimals: 12.3456 comes back as 12.346.
  saved.GetInstallationMgr().GetAt(0)->GetDataPointByType(LuventoTypeGreen)->SetValue(12.346);
  EXPECT_EQ(DescribeDocument(loaded), DescribeDocument(saved));
}

TEST(ProjectFileWriter, PasswordsUpTo63BytesRoundTripLongerOnesAreWrittenEmpty) {
  struct Case {
    std::string password;
    bool stored;
  } cases[] = {{"", false}, {"a", true}, {std::string(63, 'x'), true}, {std::string(64, 'x'), false},
               {"p\xC3\xA4sswort \"<&>", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.size());
    CLuventoEditPrjXMLPlainDocument saved;
    CLuventoInstallation* inst = saved.GetInstallationMgr().AddNew();
    inst->SetName("box");
    inst->SetPassword(c.password);
    std::string text;
    ASSERT_EQ(CLuventoEditPrjXMLWriter().BuildText(&saved, MakeRecord().Get(), text), S_OK);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, std::regex("PASSWORD=\"([^\"]*)\"")));
    if (c.stored) {
      EXPECT_TRUE(std::regex_match(match[1].str(), std::regex("[0-9A-F]{128}"))) << match[1];
    } else {
      EXPECT_EQ(match[1].str(), "");
    }
    CLuventoEditPrjXMLPlainDocument loaded;
    ASSERT_EQ(CLuventoEditPrjXMLReader(&loaded).LoadFromText(text), S_OK);
    EXPECT_EQ(loaded.GetInstallationMgr().GetAt(0)->GetPassword(), c.stored ? c.password : "");
  }
}

TEST(ProjectFileWriter, PasswordDecodingRules) {
  CLuventoEditPrjXMLPassword codec;
  const std::string hex = codec.Encode("s3cret");
  ASSERT_EQ(hex.size(), 128u);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(codec.Decode(lower), "s3cret");                // either letter case
  EXPECT_EQ(codec.Decode(hex.substr(0, 16) + "7"), "s3cret");  // a lone trailing digit is ignored
  EXPECT_EQ(codec.Decode(hex + "00"), "");                 // more than 128 characters
  EXPECT_EQ(codec.Decode(hex.substr(0, 16)), "s3cret");    // the first block holds it all
  EXPECT_EQ(CLuventoEditPrjXMLPassword("another key").Decode(hex).find("s3cret"), std::string::npos);
  // A text whose plain form has no zero byte stops at 63 bytes, not at the buffer's end.
  std::string noZero(128, 'F');
  EXPECT_LE(codec.Decode(noZero).size(), CLuventoEditPrjXMLPassword::kMaxLength);
}

TEST(ProjectFileWriter, KeyFromTheSettingReplacesTheDefault) {
  CLuventoEditPrjXMLPlainDocument saved;
  saved.GetInstallationMgr().AddNew()->SetPassword("s3cret");
  saved.GetInstallationMgr().GetAt(0)->SetName("box");
  std::string text;
  ASSERT_EQ(CLuventoEditPrjXMLWriter("site key 0123456789").BuildText(&saved, MakeRecord().Get(), text), S_OK);
  CLuventoEditPrjXMLPlainDocument withDefault, withSiteKey;
  CLuventoEditPrjXMLReader(&withDefault).LoadFromText(text);
  CLuventoEditPrjXMLReader(&withSiteKey, "site key 0123456789").LoadFromText(text);
  EXPECT_NE(withDefault.GetInstallationMgr().GetAt(0)->GetPassword(), "s3cret");
  EXPECT_EQ(withSiteKey.GetInstallationMgr().GetAt(0)->GetPassword(), "s3cret");
}

TEST(ProjectFileWriter, NoFileNameWritesNothingAndAFailedSaveKeepsTheOldFile) {
  CLuventoEditPrjXMLPlainDocument document;
  EXPECT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), ""), S_FALSE);
  EXPECT_EQ(CLuventoEditPrjXMLWriter().Write(&document, nullptr, "x.xml"), E_POINTER);

  TempDir folder;
  // The target is a folder that cannot be replaced by a file: the save fails cleanly.
  const std::string target = folder.File("KelLuventoData.xml");
  std::filesystem::create_directory(target);
  std::ofstream(target + "/keep") << "old";
  EXPECT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), target), E_FAIL);
  EXPECT_EQ(ReadFile(target + "/keep"), "old");
  int entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(folder.Path())) entries += entry.exists();
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
  EXPECT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), folder.File("missing/KelLuventoData.xml")),
            E_FAIL);
}

unsigned ModeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ProjectFileWriter, ReportCopiesKeepEverythingButThePasswordsOutsideTheProject) {
  CLuventoEditPrjXMLPlainDocument document;
  FillDocument(document);
  document.GetInstallationMgr().GetAt(0)->SetUrl("http://admin:s3cret@10.0.0.1/cmd");
  TempDir folder;
  const std::string project = folder.File("KelLuventoData.xml");
  ASSERT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), project), S_OK);

  ASSERT_EQ(CLuventoEditPrjXMLWriter::CopyAtomically(project, folder.File("LuventoReport.xml")), S_OK);
  EXPECT_EQ(ReadFile(folder.File("LuventoReport.xml")), ReadFile(project));
  // Both hold the enciphered passwords: the owner's only.
  EXPECT_EQ(ModeOf(project), 0600u);
  EXPECT_EQ(ModeOf(folder.File("LuventoReport.xml")), 0600u);

  ASSERT_EQ(CLuventoEditPrjXMLWriter().WriteReportCopy(&document, MakeRecord().Get(), folder.File("report.xml")), S_OK);
  const std::string original = ReadFile(project);
  const std::string report = ReadFile(folder.File("report.xml"));
  std::string expected = std::regex_replace(original, std::regex("PASSWORD=\"[0-9A-F]*\""), "PASSWORD=\"\"");
  expected = std::regex_replace(expected, std::regex("admin:s3cret@"), "admin@");
  EXPECT_EQ(report, expected);
  EXPECT_NE(report, original);
}

TEST(ProjectFileWriter, ASharedFileKeepsItsGroupModeButNeverOthers) {
  CLuventoEditPrjXMLPlainDocument document;
  TempDir folder;
  const std::string project = folder.File("KelLuventoData.xml");
  ASSERT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), project), S_OK);
  ASSERT_EQ(::chmod(project.c_str(), 0664), 0);  // as an administrator shared it, too widely
  ASSERT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeRecord().Get(), project), S_OK);
  EXPECT_EQ(ModeOf(project), 0660u);
}

// Whatever slipped past the model (here the project record) is repaired once more, so a
// strict parser always takes the file.
TEST(ProjectFileWriter, TheSavedFileAlwaysPassesAStrictParser) {
  CLuventoEditPrjXMLPlainDocument document;
  FillDocument(document);
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = "Office\x01";
  fields.author = "K\xFC" "che";
  fields.description = "line\nnext\x1B\xEF\xBF\xBE";
  TempDir folder;
  const std::string project = folder.File("KelLuventoData.xml");
  ASSERT_EQ(CLuventoEditPrjXMLWriter().Write(&document, MakeCom<CLuventoEditPrjXMLRecord>(fields).Get(), project),
            S_OK);
  EXPECT_EQ(StrictXmlErrors(project), "");
  const std::string text = ReadFile(project);
  EXPECT_NE(text.find("NAME=\"Office\""), std::string::npos);
  EXPECT_NE(text.find("AUTHOR=\"K\xEF\xBF\xBD" "che\""), std::string::npos);
}

TEST(ProjectFileWriter, DateTextFollowsLocalTimeAndFailsOutsideTheDateRange) {
  const char* oldTz = std::getenv("TZ");
  const std::string savedTz = oldTz ? oldTz : "";
  const char* oldLcAll = std::getenv("LC_ALL");
  const std::string savedLcAll = oldLcAll ? oldLcAll : "";
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C", 1);
  tzset();
  struct Case {
    FileTime time;
    const char* text;
  } cases[] = {
      {filetime::FromUnixSeconds(1709643907), "03/05/24 13:05:07"},
      {filetime::FromUnixSeconds(1709596800), "03/05/24"},  // midnight: the date alone
      {0, "01/01/01"},                                      // 1601 is inside the range
      {~FileTime{0}, "Invalid DateTime"},                    // year 60056 is not
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProjectDateText(c.time), c.text);
  oldTz ? setenv("TZ", savedTz.c_str(), 1) : unsetenv("TZ");
  oldLcAll ? setenv("LC_ALL", savedLcAll.c_str(), 1) : unsetenv("LC_ALL");
  tzset();
}

}  // namespace

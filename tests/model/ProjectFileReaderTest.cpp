#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProjectFileTestSupport.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "support/TraceSink.h"

namespace {

constexpr GUID kDevice1 = GUID::FromLiteral("D0000000-0000-0000-0000-000000000001");
constexpr GUID kDevice2 = GUID::FromLiteral("D0000000-0000-0000-0000-000000000002");
constexpr GUID kDevice3 = GUID::FromLiteral("D0000000-0000-0000-0000-000000000003");
constexpr GUID kDevice4 = GUID::FromLiteral("D0000000-0000-0000-0000-000000000004");

struct Loaded {
  CLuventoEditPrjXMLPlainDocument document;
  HRESULT result = E_UNEXPECTED;
  CLuventoInstallationMgr& Mgr() { return document.GetInstallationMgr(); }
};

void LoadFixture(Loaded& loaded, const std::string& name) {
  CLuventoEditPrjXMLReader reader(&loaded.document);
  loaded.result = reader.Load(FixturePath(name));
}

TEST(ProjectFileReader, LowerCaseNamesLoadLikeUpperCase) {
  Loaded upper, lower;
  LoadFixture(upper, "upper_case.xml");
  LoadFixture(lower, "lower_case.xml");
  ASSERT_EQ(upper.result, S_OK);
  ASSERT_EQ(lower.result, S_OK);
  EXPECT_EQ(DescribeDocument(lower.document, false), DescribeDocument(upper.document, false));

  // And the upper-case file really carried something to compare.
  EXPECT_TRUE(upper.document.GetConnectAtStart());
  EXPECT_EQ(upper.document.GetStatusFolderGid(), GUID::FromLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
  CLuventoInstallation* foyer = upper.Mgr().Find(kDevice1);
  ASSERT_NE(foyer, nullptr);
  EXPECT_EQ(foyer->GetUrl(), "http://10.0.0.5/cmd");
  EXPECT_EQ(foyer->GetRoom(), 3u);
  EXPECT_TRUE(foyer->GetAllRooms());
  EXPECT_EQ(foyer->GetDataPointByType(LuventoTypeRed)->GetName(), "Rot");
  EXPECT_DOUBLE_EQ(foyer->GetDataPointByType(LuventoTypeRed)->GetValue(), 42.5);
  EXPECT_EQ(foyer->GetDataPointByType(LuventoTypeSequenceName)->GetStringValue(), "evening.seq");
}

TEST(ProjectFileReader, ElementsWithoutIdentityOrTypeAreSkippedAndTheRestLoads) {
  Loaded loaded;
  LoadFixture(loaded, "skipped_elements.xml");
  ASSERT_EQ(loaded.result, S_OK);
  // Null GID, braced GID, missing NAME, missing GID and an unknown element: only "kept".
  ASSERT_EQ(loaded.Mgr().GetCount(), 1);
  CLuventoInstallation* kept = loaded.Mgr().Find(kDevice1);
  ASSERT_NE(kept, nullptr);

  CLuventoInstallation fresh;
  auto defaultName = [&](int type) { return fresh.GetDataPointByType(type)->GetName(); };
  // VLTYPE 0 and 13 match nothing; missing VLTYPE, missing NAME, braced GID and PVDATE
  // leave their data points as a new installation has them.
  for (int type : {1, 2, 3, 4}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(kept->GetDataPointByType(type)->GetName(), defaultName(type));
    EXPECT_EQ(kept->GetDataPointByType(type)->GetValue(), 0.0);
  }
  EXPECT_EQ(kept->GetDataPointByType(LuventoTypeLightness)->GetName(), "Light");
  EXPECT_EQ(kept->GetDataPointByType(LuventoTypeLightness)->GetValue(), 10.0);
}

TEST(ProjectFileReader, RoomsNumbersAndValuesFollowTheirReadingRules) {
  Loaded loaded;
  LoadFixture(loaded, "rooms_and_values.xml");
  ASSERT_EQ(loaded.result, S_OK);
  ASSERT_EQ(loaded.Mgr().GetCount(), 4);

  struct RoomCase {
    GUID device;
    std::uint32_t room;
    bool allRooms;
  } rooms[] = {{kDevice1, 7, true}, {kDevice2, 0, false}, {kDevice3, 0, false}, {kDevice4, 1, false}};
  for (const auto& c : rooms) {
    SCOPED_TRACE(c.device.ToString36());
    EXPECT_EQ(loaded.Mgr().Find(c.device)->GetRoom(), c.room);
    EXPECT_EQ(loaded.Mgr().Find(c.device)->GetAllRooms(), c.allRooms);
  }

  CLuventoInstallation* inst = loaded.Mgr().Find(kDevice1);
  struct ValueCase {
    int type;
    double value;
    std::uint32_t access;
    const char* unit;
  } values[] = {
      {LuventoTypeRed, 55.5, 0, "%"},                  // PVBINARY admits an analog data point
      {LuventoTypeExt, 1.0, 0, ""},                    // PVANALOG admits a binary one: 0.4 is on
      {LuventoTypeColorTemperature, 2000.0, 0, "K"},  // clamped into 2000..10000
      {LuventoTypeGreen, 0.0, 1, ""},                  // no number leaves 0; ACCESS "1.9" is 1
      {LuventoTypeBlue, 12.25, 3, ""},                 // a number followed by text counts
      {LuventoTypeStartSequence, 1.0, 0, ""},          // PVSTRING admits a binary one
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.type);
    const CLuventoDataPoint* dp = inst->GetDataPointByType(c.type);
    EXPECT_DOUBLE_EQ(dp->GetValue(), c.value);
    EXPECT_EQ(dp->GetAccess(), c.access);
    EXPECT_EQ(dp->GetUnit(), c.unit);  // a missing PVUNIT0 replaces the default "%"
  }
  // Data points the DEVICE does not list keep a new installation's defaults.
  const CLuventoDataPoint* white = inst->GetDataPointByType(LuventoTypeWhite);
  EXPECT_EQ(white->GetName(), "White");
  EXPECT_EQ(white->GetUnit(), "%");
  EXPECT_EQ(white->GetAccess(), 2u);
  EXPECT_EQ(inst->GetDataPointByType(LuventoTypeX)->GetValue(), 150.0);
}

TEST(ProjectFileReader, EveryLuventoSectionLoadsAndLaterSettingsWin) {
  Loaded loaded;
  const GUID connStateBefore = loaded.document.GetConnectionStateGid();
  LoadFixture(loaded, "two_luvento.xml");
  ASSERT_EQ(loaded.result, S_OK);
  ASSERT_EQ(loaded.Mgr().GetCount(), 2);
  EXPECT_EQ(loaded.Mgr().GetAt(0)->GetName(), "first");
  EXPECT_EQ(loaded.Mgr().GetAt(1)->GetName(), "second");
  EXPECT_FALSE(loaded.document.GetConnectAtStart());  // "abc" reads as 0
  EXPECT_EQ(loaded.document.GetStatusFolderGid(), GUID::FromLiteral("BBBBBBBB-0000-0000-0000-000000000001"));
  // The second SETTINGS has no CONNSTATE: the first one's value stays.
  EXPECT_NE(loaded.document.GetConnectionStateGid(), connStateBefore);
  EXPECT_EQ(loaded.document.GetConnectionStateGid(), GUID::FromLiteral("AAAAAAAA-0000-0000-0000-000000000002"));
}

TEST(ProjectFileReader, FilesThatCannotBeUsedFailAndChangeNothing) {
  std::vector<std::string> traced;
  auto previous = KelUtil::SetTraceSink([&](std::string_view text) { traced.emplace_back(text); });
  struct Case {
    const char* file;
    bool traces;
  } cases[] = {{"wrong_root.xml", false}, {"malformed.xml", true}, {"does_not_exist.xml", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    traced.clear();
    Loaded loaded;
    const GUID status = loaded.document.GetStatusFolderGid();
    LoadFixture(loaded, c.file);
    EXPECT_EQ(loaded.result, E_FAIL);
    EXPECT_EQ(loaded.Mgr().GetCount(), 0);
    EXPECT_FALSE(loaded.document.GetConnectAtStart());
    EXPECT_EQ(loaded.document.GetStatusFolderGid(), status);
    EXPECT_EQ(traced.size(), c.traces ? 1u : 0u);
  }
  KelUtil::SetTraceSink(previous);
}

TEST(ProjectFileReader, ParseErrorTextNamesLineAndCharacter) {
  Loaded loaded;
  CLuventoEditPrjXMLReader reader(&loaded.document);
  ASSERT_EQ(reader.Load(FixturePath("malformed.xml")), E_FAIL);
  // The error sits on line 4, "    <DEVICES attr=>", at the ">" after "attr=".
  EXPECT_EQ(reader.GetParseErrorText(),
            "Error:\nCode = 0xc\nSource = Line : 4; Char : 19\nError Description = Error parsing element attribute\n");
}

// Texts that are not UTF-8 or hold characters XML 1.0 cannot carry reach the model
// repaired; status GUIDs that do not convert leave the project's own fresh ones.
TEST(ProjectFileReader, TextsAreRepairedAndUnusableStatusGuidsKeepTheFreshOnes) {
  Loaded loaded;
  const GUID status = loaded.document.GetStatusFolderGid();
  const GUID connection = loaded.document.GetConnectionStateGid();
  LoadFixture(loaded, "bad_texts.xml");
  ASSERT_EQ(loaded.result, S_OK);
  ASSERT_EQ(loaded.Mgr().GetCount(), 1);
  CLuventoInstallation& inst = *loaded.Mgr().GetAt(0);
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* field;
    std::string loaded, expected;
  } cases[] = {
      {"invalid byte", inst.GetName(), "K" + fffd + "che"},
      {"overlong form", inst.GetUrl(), "http://box/" + fffd + fffd},
      {"control characters: C0, DEL and C1, as bytes and as references", inst.GetDescription(), "evening"},
      {"tab kept, U+FFFE dropped, surrogate replaced",
       inst.GetDataPointByType(LuventoTypeSequenceName)->GetStringValue(), "ab\tc" + fffd + fffd + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(c.loaded, c.expected) << c.field;
  EXPECT_TRUE(loaded.document.GetConnectAtStart());
  EXPECT_EQ(loaded.document.GetStatusFolderGid(), status);
  EXPECT_EQ(loaded.document.GetConnectionStateGid(), connection);
}

TEST(ProjectFileReader, DeclaredSingleByteEncodingsAreDecoded) {
  struct Case {
    const char* file;
    const char* name;
    const char* description;
  } cases[] = {
      {"windows_1252.xml", "K\u00FCche \u20AC", "\u201Cquoted\u201D \uFFFD"},
      {"iso_8859_1.xml", "K\u00FCche", "\u00A9 caf\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded loaded;
    LoadFixture(loaded, c.file);
    ASSERT_EQ(loaded.result, S_OK);
    ASSERT_EQ(loaded.Mgr().GetCount(), 1);
    EXPECT_EQ(loaded.Mgr().GetAt(0)->GetName(), c.name);
    EXPECT_EQ(loaded.Mgr().GetAt(0)->GetDescription(), c.description);
  }
}

// Refused as a parse error, so that the document keeps the file aside instead of
// dropping what it could not read on the next save.
TEST(ProjectFileReader, FilesTheWriterWouldNotKeepWholeAreParseErrors) {
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"two_roots.xml", "More than one top-level element"},
      {"text_after_root.xml", "Text outside the document element"},
      {"unsupported_encoding.xml", "Unsupported encoding \"Shift_JIS\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded loaded;
    CLuventoEditPrjXMLReader reader(&loaded.document);
    EXPECT_EQ(reader.Load(FixturePath(c.file)), E_FAIL);
    EXPECT_EQ(loaded.Mgr().GetCount(), 0);
    EXPECT_NE(reader.GetParseErrorText().find(c.reason), std::string::npos) << reader.GetParseErrorText();
  }
}

// UTF-16 without a byte order mark, the first character a line break rather than "<";
// and single bytes that only claim to be UTF-16.
TEST(ProjectFileReader, Utf16WithoutAByteOrderMarkIsDecodedOrRefused) {
  const std::u16string wide =
      u"\n<?xml version='1.0' encoding='UTF-16'?>\n<PVPROJECT><LUVENTO><DEVICES>"
      u"<DEVICE GID=\"D0000000-0000-0000-0000-000000000001\" NAME=\"K\u00FCche \u20AC\"/>"
      u"</DEVICES></LUVENTO></PVPROJECT>\n";
  const auto bytes = [&](bool bigEndian) {
    std::string out;
    for (char16_t c : wide) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      out += bigEndian ? high : low;
      out += bigEndian ? low : high;
    }
    return out;
  };
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    Loaded loaded;
    CLuventoEditPrjXMLReader reader(&loaded.document);
    ASSERT_EQ(reader.LoadFromText(bytes(bigEndian)), S_OK) << reader.GetParseErrorText();
    ASSERT_EQ(loaded.Mgr().GetCount(), 1);
    EXPECT_EQ(loaded.Mgr().GetAt(0)->GetName(), "K\u00FCche \u20AC");
  }

  Loaded loaded;
  CLuventoEditPrjXMLReader reader(&loaded.document);
  EXPECT_EQ(reader.LoadFromText("<?xml version='1.0' encoding='utf-16'?>\n<PVPROJECT><LUVENTO><DEVICES>"
                                "<DEVICE GID=\"D0000000-0000-0000-0000-000000000001\" NAME=\"Hall\"/>"
                                "</DEVICES></LUVENTO></PVPROJECT>"),
            E_FAIL);
  EXPECT_EQ(loaded.Mgr().GetCount(), 0);
  EXPECT_NE(reader.GetParseErrorText().find("Encoding \"utf-16\" declared, but the file is not in UTF-16"),
            std::string::npos)
      << reader.GetParseErrorText();
}

TEST(ProjectFileReader, OnlyRegularFilesWithinTheSizeLimitAreRead) {
  TempDir folder;
  const std::string fifo = folder.File("fifo.xml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A link to another project's file is refused as a FIFO is.
  const std::string link = folder.File("link.xml");
  std::filesystem::create_symlink(FixturePath("upper_case.xml"), link);
  struct Case {
    std::string file;
    std::uint64_t limit;
    const char* reason;
  } cases[] = {
      {fifo, CLuventoEditPrjXMLReader::kDefaultMaxFileSize, "not a regular file"},
      {"/dev/zero", CLuventoEditPrjXMLReader::kDefaultMaxFileSize, "not a regular file"},
      {link, CLuventoEditPrjXMLReader::kDefaultMaxFileSize, "not a regular file"},
      {FixturePath("upper_case.xml"), 100, "larger than the limit of 100 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded loaded;
    CLuventoEditPrjXMLReader reader(&loaded.document, std::string(CLuventoEditPrjXMLPassword::kDefaultKey), c.limit);
    EXPECT_EQ(reader.Load(c.file), E_FAIL);
    EXPECT_NE(reader.GetParseErrorText().find(c.reason), std::string::npos) << reader.GetParseErrorText();
  }
}

// Two installations or two data points with one GID would answer for each other: the
// file is refused like a parse error, naming the line of the second and of the first.
TEST(ProjectFileReader, DuplicateGidsAreParseErrorsNamingBothLines) {
  const std::string head = "<PVPROJECT>\n<LUVENTO>\n<DEVICES>\n";
  const std::string tail = "</DEVICES>\n</LUVENTO>\n</PVPROJECT>\n";
  const std::string a = "D0000000-0000-0000-0000-000000000001", b = "D0000000-0000-0000-0000-000000000002";
  const std::string p = "E0000000-0000-0000-0000-000000000001", q = "E0000000-0000-0000-0000-000000000002";
  const auto device = [](const std::string& gid, const std::string& points) {
    return "<DEVICE GID=\"" + gid + "\" NAME=\"n\">\n" + points + "</DEVICE>\n";
  };
  const auto point = [](const std::string& gid, int type) {
    return "<PVANALOG GID=\"" + gid + "\" NAME=\"x\" VLTYPE=\"" + std::to_string(type) + "\"/>\n";
  };
  struct Case {
    const char* what;
    std::string body;
    const char* line;   // of the second
    const char* first;  // the line of the first
  } cases[] = {
      {"two installations", device(a, "") + device(a, ""), "Line : 6;", "(first at line 4)"},
      {"data points of two installations", device(a, point(p, 1)) + device(b, point(p, 1)), "Line : 8;",
       "(first at line 5)"},
      {"data points of one installation", device(a, point(p, 1) + point(p, 2)), "Line : 6;", "(first at line 5)"},
      {"a data point with an installation's GID", device(a, point(a, 1)), "Line : 5;", "(first at line 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded loaded;
    CLuventoEditPrjXMLReader reader(&loaded.document);
    EXPECT_EQ(reader.LoadFromText(head + c.body + tail), E_FAIL);
    EXPECT_NE(reader.GetParseErrorText().find(c.line), std::string::npos) << reader.GetParseErrorText();
    EXPECT_NE(reader.GetParseErrorText().find(c.first), std::string::npos) << reader.GetParseErrorText();
    EXPECT_EQ(loaded.Mgr().GetCount(), 0) << "nothing of the file reaches the model";
  }
  Loaded distinct;
  CLuventoEditPrjXMLReader reader(&distinct.document);
  EXPECT_EQ(reader.LoadFromText(head + device(a, point(p, 1)) + device(b, point(q, 1)) + tail), S_OK);
  EXPECT_EQ(distinct.Mgr().GetCount(), 2);
}

// A data point of a type no installation has is told, with its line, not passed over.
TEST(ProjectFileReader, DataPointsOfUnknownTypesAreReportedWithTheirLine) {
  Loaded loaded;
  CLuventoEditPrjXMLReader reader(&loaded.document);
  ASSERT_EQ(reader.Load(FixturePath("skipped_elements.xml")), S_OK);
  ASSERT_EQ(reader.GetWarnings().size(), 2u) << ::testing::PrintToString(reader.GetWarnings());
  EXPECT_NE(reader.GetWarnings()[0].find("skipped_elements.xml', line "), std::string::npos) << reader.GetWarnings()[0];
  EXPECT_NE(reader.GetWarnings()[0].find("unknown type 0"), std::string::npos) << reader.GetWarnings()[0];
  EXPECT_NE(reader.GetWarnings()[1].find("unknown type 13"), std::string::npos) << reader.GetWarnings()[1];
}

// An address read from a file loses its control characters, and a password written into
// it becomes the installation's password: the address kept holds no password.
TEST(ProjectFileReader, AddressesAreRepairedAndLoseTheirPassword) {
  struct Case {
    const char* what;
    const char* url;
    const char* password;  // enciphered PASSWORD attribute, empty for none
    const char* keptUrl;
    const char* keptPassword;
  } cases[] = {
      {"line break and tab", "http://10.0.0.5/cmd&#13;&#10;X-Evil: 1&#9;", "", "http://10.0.0.5/cmdX-Evil: 1", ""},
      {"password in the address", "http://ann:s%40cret@10.0.0.5/cmd", "", "http://ann@10.0.0.5/cmd", "s@cret"},
      {"user only", "http://ann@10.0.0.5/cmd", "", "http://ann@10.0.0.5/cmd", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded loaded;
    CLuventoEditPrjXMLReader reader(&loaded.document);
    ASSERT_EQ(reader.LoadFromText(std::string("<PVPROJECT><LUVENTO><DEVICES><DEVICE GID=\"D0000000-0000-0000-0000-"
                                              "000000000001\" NAME=\"n\" URL=\"") +
                                  c.url + "\" PASSWORD=\"" + c.password + "\"/></DEVICES></LUVENTO></PVPROJECT>"),
              S_OK);
    ASSERT_EQ(loaded.Mgr().GetCount(), 1);
    EXPECT_EQ(loaded.Mgr().GetAt(0)->GetUrl(), c.keptUrl);
    EXPECT_EQ(loaded.Mgr().GetAt(0)->GetPassword(), c.keptPassword);
  }
}

}  // namespace

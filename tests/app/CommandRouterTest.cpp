// The command router: a command runs only while its target's rule holds, and a failing
// handler leaves one red System line: its own where it told the failure, else the router's
// with the command and the code.
#include <gtest/gtest.h>

#include <cstring>

#include "DocTestSupport.h"
#include "FullFileSystem.h"
#include "RecordingBoxHost.h"
#include "app/CommandIds.h"
#include "app/LuventoCommandRouter.h"
#include "messages/LuventoArchiveSettings.h"
#include "messages/LuventoMessageOutput.h"
#include "platform/Colour.h"

namespace {

using testing_support::RecordingBoxHost;

// The program's messages as the main window has them: every line reaches the recorder.
struct RecordedMessages {
  RecordedMessages() { output.SetLists(&lines); }
  CLuventoArchiveSettings archive;
  CLuventoMessageOutput output{archive, [] { return nullptr; }};
  RecordingBoxHost lines;
};

TEST(CommandRouter, RunsOnlyEnabledCommandsAndTellsEachFailureOnce) {
  struct Said {
    bool system;
    COLORREF colour;
  };
  struct Case {
    const char* name;
    bool enabled;
    std::vector<Said> said;  // what the handler tells before it returns
    HRESULT result;
    bool runs;
    std::vector<std::string> lines;
  };
  const Said ownRed{true, colours::kError};
  const Case cases[] = {
      {"enabled, succeeds", true, {}, S_OK, true, {}},
      {"enabled, S_FALSE is no failure", true, {}, S_FALSE, true, {}},
      {"fails silently", true, {}, E_FAIL, true, {"Command 32800 failed: 0x80004005"}},
      {"fails silently with its own code", true, {}, E_ACCESSDENIED, true, {"Command 32800 failed: 0x80070005"}},
      {"fails and tells it in red", true, {ownRed}, E_FAIL, true, {"handler"}},
      {"fails and tells it twice", true, {ownRed, ownRed}, E_FAIL, true, {"handler", "handler"}},
      {"fails after a System line that is no failure",
       true,
       {{true, colours::kNormal}},
       E_FAIL,
       true,
       {"handler", "Command 32800 failed: 0x80004005"}},
      {"fails after a red box line, which is not the command's",
       true,
       {{false, colours::kError}},
       E_FAIL,
       true,
       {"handler", "Command 32800 failed: 0x80004005"}},
      {"succeeds after a red line", true, {ownRed}, S_OK, true, {"handler"}},
      {"not enabled", false, {ownRed}, E_FAIL, false, {}},
  };
  for (const Case& c : cases) {
    RecordedMessages messages;
    CLuventoCommandRouter router(&messages.output);
    int ran = 0;
    CLuventoCommandFunctions target([&](unsigned) { return c.enabled; },
                                    [&](unsigned) {
                                      ++ran;
                                      for (const Said& said : c.said) {
                                        if (said.system)
                                          messages.output.AddSystemMessage("handler", said.colour);
                                        else
                                          messages.output.AddLuventoMessage("handler", said.colour);
                                      }
                                      return c.result;
                                    });
    router.Route(ID_LUVENTO_REPORT, target);
    EXPECT_EQ(router.IsEnabled(ID_LUVENTO_REPORT), c.enabled) << c.name;
    EXPECT_EQ(router.Execute(ID_LUVENTO_REPORT), c.runs) << c.name;
    EXPECT_EQ(ran, c.runs ? 1 : 0) << c.name;
    EXPECT_EQ(messages.lines.Texts(), c.lines) << c.name;
    const auto& lines = messages.lines.lines;
    if (!lines.empty() && lines.back().text != "handler") {
      EXPECT_TRUE(lines.back().system) << c.name;
      EXPECT_EQ(lines.back().colour, colours::kError) << c.name;
    }
  }
}

TEST(CommandRouter, UnknownCommandsNeverRunAndALaterRouteReplaces) {
  RecordedMessages messages;
  CLuventoCommandRouter router(&messages.output);
  EXPECT_EQ(router.TargetOf(12345), nullptr);
  EXPECT_FALSE(router.IsEnabled(12345));
  EXPECT_FALSE(router.Execute(12345));
  std::vector<char> ran;
  CLuventoCommandFunctions first([](unsigned) { return true; }, [&](unsigned) { return ran.push_back('a'), S_OK; });
  CLuventoCommandFunctions second([](unsigned) { return true; }, [&](unsigned) { return ran.push_back('b'), S_OK; });
  router.Route(ID_FILE_SAVE, first);
  router.Route(ID_FILE_SAVE, second);
  EXPECT_EQ(router.TargetOf(ID_FILE_SAVE), &second);
  EXPECT_TRUE(router.Execute(ID_FILE_SAVE));
  EXPECT_EQ(ran, std::vector<char>{'b'});
  EXPECT_TRUE(messages.lines.lines.empty());
}

// The document is a target like any other: its own rules decide, and a failure it tells
// itself (a save, a report) is one red line, not two.
TEST(CommandRouter, DocumentCommandsFollowTheDocumentsRulesAndTellEachFailureOnce) {
  ManualClock clock;
  testing_support::SuiteRig rig{clock};
  RecordingBoxHost host;
  RecordedMessages messages;
  testing_support::RecordingUi ui;
  CLuventoDocSettingsValues settings;
  CKelLuventoEditorDoc doc{host, messages.output, clock};
  doc.SetApplication(&rig.app);
  doc.SetSettings(&settings);
  doc.SetUserInterface(&ui);
  rig.app.SetDocument(&doc);
  rig.app.RecomputeMayEdit();
  CLuventoCommandRouter router(&messages.output);
  for (unsigned id : {ID_FILE_SAVE, ID_LUVENTO_REPORT, ID_LUVENTO_NEW_INSTALLATION}) router.Route(id, doc);

  // Without a project nothing of the document runs.
  for (unsigned id : {ID_FILE_SAVE, ID_LUVENTO_REPORT, ID_LUVENTO_NEW_INSTALLATION}) EXPECT_FALSE(router.Execute(id)) << id;

  ASSERT_EQ(doc.OpenProjectAtStart(rig.CreateProject("Office")), S_OK);
  ui.installationInput.name = "Hall";
  EXPECT_TRUE(router.Execute(ID_LUVENTO_NEW_INSTALLATION));
  EXPECT_EQ(doc.GetInstallations().GetCount(), 1);

  const auto redLines = [&] {
    std::vector<std::string> red;
    for (const auto& line : messages.lines.lines)
      if (line.colour == colours::kError) red.push_back(line.text);
    return red;
  };
  // A report into a folder that does not exist: the report's line names the folder.
  settings.reportHtmlPath = (rig.data.Path() / "no" / "such" / "folder").string();
  messages.lines.lines.clear();
  EXPECT_TRUE(router.Execute(ID_LUVENTO_REPORT));
  ASSERT_EQ(redLines().size(), 1u);
  EXPECT_NE(redLines()[0].find(settings.reportHtmlPath), std::string::npos) << redLines()[0];

  // A save onto a full disk: the save's line names the file and the reason, and its box
  // shows the same text.
  const std::filesystem::path folder = doc.GetProjectModel()->GetFolder();
  messages.lines.lines.clear();
  {
    testing_support::FullFileSystem full(folder);
    EXPECT_TRUE(router.Execute(ID_FILE_SAVE));
    ASSERT_EQ(redLines().size(), 1u);
    EXPECT_NE(redLines()[0].find((folder / "KelLuventoData.xml").string()), std::string::npos) << redLines()[0];
    EXPECT_NE(redLines()[0].find(full.Mounted() ? std::strerror(ENOSPC) : std::strerror(EFBIG)), std::string::npos)
        << redLines()[0];
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back(), redLines()[0]);
  }
  doc.CloseDocument();
  rig.app.SetDocument(nullptr);
}

}  // namespace

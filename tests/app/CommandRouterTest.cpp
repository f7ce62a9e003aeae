// The command router: a command runs only while its target's rule holds, and a failing
// handler always leaves a red System line with the command and the code.
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "RecordingBoxHost.h"
#include "app/CommandIds.h"
#include "app/LuventoCommandRouter.h"
#include "platform/Colour.h"

namespace {

using testing_support::RecordingBoxHost;

TEST(CommandRouter, RunsOnlyEnabledCommandsAndReportsEveryFailure) {
  struct Case {
    const char* name;
    bool enabled;
    HRESULT result;
    bool runs;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"enabled, succeeds", true, S_OK, true, {}},
      {"enabled, S_FALSE is no failure", true, S_FALSE, true, {}},
      {"enabled, fails", true, E_FAIL, true, {"Command 32800 failed: 0x80004005"}},
      {"enabled, fails with its own code", true, E_ACCESSDENIED, true, {"Command 32800 failed: 0x80070005"}},
      {"not enabled", false, E_FAIL, false, {}},
  };
  for (const Case& c : cases) {
    RecordingBoxHost output;
    CLuventoCommandRouter router(&output);
    int ran = 0;
    CLuventoCommandFunctions target([&](unsigned) { return c.enabled; },
                                    [&](unsigned) { return ++ran, c.result; });
    router.Route(ID_LUVENTO_REPORT, target);
    EXPECT_EQ(router.IsEnabled(ID_LUVENTO_REPORT), c.enabled) << c.name;
    EXPECT_EQ(router.Execute(ID_LUVENTO_REPORT), c.runs) << c.name;
    EXPECT_EQ(ran, c.runs ? 1 : 0) << c.name;
    std::vector<std::string> texts;
    for (const auto& line : output.lines) {
      texts.push_back(line.text);
      EXPECT_TRUE(line.system) << c.name;
      EXPECT_EQ(line.colour, colours::kError) << c.name;
    }
    EXPECT_EQ(texts, c.lines) << c.name;
  }
}

TEST(CommandRouter, UnknownCommandsNeverRunAndALaterRouteReplaces) {
  RecordingBoxHost output;
  CLuventoCommandRouter router(&output);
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
  EXPECT_TRUE(output.lines.empty());
}

// The document is a target like any other: its own rules decide, its failures are reported.
TEST(CommandRouter, DocumentCommandsFollowTheDocumentsRules) {
  ManualClock clock;
  testing_support::SuiteRig rig{clock};
  RecordingBoxHost host;
  testing_support::RecordingUi ui;
  CLuventoDocSettingsValues settings;
  CKelLuventoEditorDoc doc{host, host, clock};
  doc.SetApplication(&rig.app);
  doc.SetSettings(&settings);
  doc.SetUserInterface(&ui);
  rig.app.SetDocument(&doc);
  rig.app.RecomputeMayEdit();
  CLuventoCommandRouter router(&host);
  for (unsigned id : {ID_FILE_SAVE, ID_LUVENTO_REPORT, ID_LUVENTO_NEW_INSTALLATION}) router.Route(id, doc);

  // Without a project nothing of the document runs.
  for (unsigned id : {ID_FILE_SAVE, ID_LUVENTO_REPORT, ID_LUVENTO_NEW_INSTALLATION}) EXPECT_FALSE(router.Execute(id)) << id;

  ASSERT_EQ(doc.OpenProjectAtStart(rig.CreateProject("Office")), S_OK);
  ui.installationInput.name = "Hall";
  EXPECT_TRUE(router.Execute(ID_LUVENTO_NEW_INSTALLATION));
  EXPECT_EQ(doc.GetInstallations().GetCount(), 1);
  // A report into a folder that does not exist fails, and says so in red.
  settings.reportHtmlPath = (rig.data.Path() / "no" / "such" / "folder").string();
  host.lines.clear();
  EXPECT_TRUE(router.Execute(ID_LUVENTO_REPORT));
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.back().text, "Command 32800 failed: 0x80004005");
  EXPECT_EQ(host.lines.back().colour, colours::kError);
  doc.CloseDocument();
  rig.app.SetDocument(nullptr);
}

}  // namespace

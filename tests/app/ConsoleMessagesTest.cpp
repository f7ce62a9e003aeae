// The service's message lines: every line on standard output (with the journal's
// priority when it is the journal), and in the shared trace only System lines and red
// lines, a red line's repeats within a minute counted into one line; lines standard
// output did not take are counted there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FullFileSystem.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "app/LuventoConsoleMessages.h"
#include "platform/Colour.h"
#include "support/TraceSink.h"

namespace {

class ConsoleMessages : public ::testing::Test {
 protected:
  ConsoleMessages() {
    KelUtil::SetTraceSink([this](std::string_view text) { trace.emplace_back(text); });
  }
  ~ConsoleMessages() override {
    KelUtil::SetTraceSink({});
    if (out) std::fclose(out);
    unsetenv("JOURNAL_STREAM");
  }
  std::string Output() {
    std::fflush(out);
    return testing_support::ReadFile(file);
  }

  testing_support::TempDir dir;
  std::string file = (dir.Path() / "out").string();
  std::FILE* out = std::fopen(file.c_str(), "w");
  ManualClock clock;
  std::vector<std::string> trace;
};

TEST_F(ConsoleMessages, EveryLineOnStandardOutputOnlySystemAndRedLinesInTheTrace) {
  CLuventoConsoleMessages console(out, clock);
  console.AddLuventoMessage("http://10.0.0.7/: Room=1&R=40", colours::kNormal);
  console.AddSystemMessage("Sequence started", colours::kNormal);
  console.AddLuventoMessage("[http://10.0.0.8/]: Couldn't connect to server", colours::kError);
  EXPECT_EQ(Output(),
            "Luvento: http://10.0.0.7/: Room=1&R=40\nSystem: Sequence started\n"
            "Luvento: [http://10.0.0.8/]: Couldn't connect to server\n");
  EXPECT_EQ(trace, (std::vector<std::string>{"System: Sequence started",
                                             "Luvento: [http://10.0.0.8/]: Couldn't connect to server"}));
}

TEST_F(ConsoleMessages, ARedLineRepeatedWithinAMinuteIsCountedIntoOneTraceLine) {
  CLuventoConsoleMessages console(out, clock);
  const std::string dead = "[http://10.0.0.8/]: Couldn't connect to server";
  const std::string silent = "[http://10.0.0.9/]: Timeout was reached";
  for (int step = 0; step < 5; ++step) {
    console.AddLuventoMessage(dead, colours::kError);
    if (step % 2 == 0) console.AddLuventoMessage(silent, colours::kError);
    clock.AdvanceMs(10000);
  }
  EXPECT_EQ(trace, (std::vector<std::string>{"Luvento: " + dead, "Luvento: " + silent}));
  // A minute after each began, the next red line closes the windows with their counts.
  clock.AdvanceMs(20000);
  console.AddSystemMessage("MQTT: connection lost", colours::kError);
  EXPECT_EQ(trace, (std::vector<std::string>{"Luvento: " + dead, "Luvento: " + silent,
                                             "Luvento: " + dead + " (4 more within a minute)",
                                             "Luvento: " + silent + " (2 more within a minute)",
                                             "System: MQTT: connection lost"}));
  // After its minute the line is written again, and what is still counted at the end too.
  console.AddLuventoMessage(dead, colours::kError);
  console.AddLuventoMessage(dead, colours::kError);
  console.WriteRepeatCounts();
  EXPECT_EQ(std::vector<std::string>(trace.begin() + 5, trace.end()),
            (std::vector<std::string>{"Luvento: " + dead, "Luvento: " + dead + " (1 more within a minute)"}));
  // Standard output had every line.
  const std::string all = Output();
  std::size_t lines = 0;
  for (std::size_t at = all.find(dead); at != std::string::npos; at = all.find(dead, at + 1)) ++lines;
  EXPECT_EQ(lines, 7u);
}

TEST_F(ConsoleMessages, OnTheJournalEachLineCarriesItsPriority) {
  struct stat st {};
  ASSERT_EQ(fstat(fileno(out), &st), 0);
  struct Case {
    std::string stream;
    std::string expected;
  };
  const Case cases[] = {
      {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino), "<6>System: started\n<3>System: failed\n"},
      {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1), "System: started\nSystem: failed\n"},
  };
  for (const Case& c : cases) {
    setenv("JOURNAL_STREAM", c.stream.c_str(), 1);
    ASSERT_EQ(ftruncate(fileno(out), 0), 0);
    std::rewind(out);
    CLuventoConsoleMessages console(out, clock);
    console.AddSystemMessage("started", colours::kNormal);
    console.AddSystemMessage("failed", colours::kError);
    EXPECT_EQ(Output(), c.expected) << c.stream;
  }
}

// A pipe whose reader has gone and a full device never take a line again: the trace says
// so once, and at the end how many were lost.
TEST_F(ConsoleMessages, LinesStandardOutputDoesNotTakeAreCountedInTheTrace) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // as the service has it
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const std::pair<std::FILE*, const char*> cases[] = {{fdopen(ends[1], "w"), "Broken pipe"},
                                                      {std::fopen("/dev/full", "w"), "No space left on device"}};
  for (auto [output, reason] : cases) {
    ASSERT_NE(output, nullptr) << reason;
    trace.clear();
    CLuventoConsoleMessages console(output, clock);
    for (int i = 0; i < 3; ++i) console.AddLuventoMessage("http://10.0.0.7/: Room=1&R=40", colours::kNormal);
    console.AddSystemMessage("Sequence started", colours::kNormal);
    console.WriteRepeatCounts();
    EXPECT_EQ(trace, (std::vector<std::string>{std::string("Standard output cannot be written (") + reason +
                                                   "); its lines are lost until it can be written again",
                                               "System: Sequence started", "Standard output: 4 lines were lost"}));
    std::fclose(output);
  }
  std::signal(SIGPIPE, previous);
}

// Standard output redirected into a file on a full disk takes lines again once there is room.
TEST_F(ConsoleMessages, StandardOutputThatTakesLinesAgainSaysHowManyWereLost) {
  const std::filesystem::path folder = dir.Path() / "full";
  testing_support::FullFileSystem full(folder);
  std::FILE* output = std::fopen((folder / "out").c_str(), "w");
  ASSERT_NE(output, nullptr);
  CLuventoConsoleMessages console(output, clock);
  for (int i = 0; i < 20; ++i) console.AddLuventoMessage(std::string(100, 'x'), colours::kNormal);
  full.MakeRoom();
  console.AddSystemMessage("room again", colours::kNormal);
  std::fclose(output);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0].rfind("Standard output cannot be written (", 0), 0u) << trace[0];
  EXPECT_EQ(trace[1].rfind("Standard output: writing again; ", 0), 0u) << trace[1];
  EXPECT_EQ(trace[2], "System: room again");
  const int lost = std::stoi(trace[1].substr(std::string("Standard output: writing again; ").size()));
  EXPECT_GE(lost, 1);
  EXPECT_LE(lost, 20);
  EXPECT_TRUE(testing_support::ReadFile(folder / "out").ends_with("System: room again\n"));
}

}  // namespace

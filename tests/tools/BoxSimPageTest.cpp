// The simulator's live page in headless Chromium: the swatches show what the rooms were
// sent, read back from the page's DOM; the screenshot is the README's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "BoxSimProcess.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::BoxSimProcess;
using testing_support::HttpGet;

constexpr const char* kChromium = "/usr/bin/chromium";

class BoxSimPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  }

  // One headless run with a fresh, empty profile; the page's polling runs in virtual
  // time, so the run takes as long as the page's fetches, not the budget.
  testing_support::ProgramResult Chromium(std::vector<std::string> extra) {
    std::filesystem::path profile = profiles / std::to_string(runs++);
    std::filesystem::create_directories(profile);
    std::vector<std::string> args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                     "--user-data-dir=" + profile.string(), "--virtual-time-budget=3000"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(sim.BaseUrl());
    return testing_support::RunProgram(kChromium, args);
  }

  std::string SwatchColour(const std::string& dom, int room) {
    std::smatch match;
    std::regex swatch("data-room=\"" + std::to_string(room) + "\" data-rgb=\"([^\"]*)\"");
    return std::regex_search(dom, match, swatch) ? match[1].str() : "<no swatch>";
  }

  BoxSimProcess sim{""};
  testing_support::TempDir folder;
  std::filesystem::path profiles = folder.Path();
  int runs = 0;
};

TEST_F(BoxSimPage, SwatchesShowTheColourEachRoomWasSent) {
  ASSERT_EQ(Chromium({"--dump-dom"}).exitCode, 0);  // a page before any request
  const std::string requests[] = {
      "Room=0&R=100&G=0&B=0&W=0",   "Room=1&R=0&G=60&B=100&W=10", "Room=1&Lightness=70",
      "Room=2&TK=2700",             "Room=3&X=313&Y=329",         "Room=4&R=100&G=80&B=0&W=0",
      "Room=4&TK=6500&ACV=40&LBManual=1", "Room=5&R=0&G=0&B=0&W=100", "Room=5&Lightness=50",
      "Room=12&R=100&G=100&B=100&W=100",
  };
  for (const std::string& q : requests) ASSERT_EQ(HttpGet(sim.OpenUrl() + "?" + q).status, 200) << q;

  auto run = Chromium({"--dump-dom"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& dom = run.out;
  EXPECT_EQ(SwatchColour(dom, 0), "rgb(255, 0, 0)");
  // White adds to each channel, lightness dims the mix: (0+.1, .6+.1, 1+.1) * .7.
  EXPECT_EQ(SwatchColour(dom, 1), "rgb(18, 125, 196)");
  EXPECT_EQ(SwatchColour(dom, 2), "") << "colour temperature alone sets no channel";
  EXPECT_EQ(SwatchColour(dom, 4), "rgb(255, 204, 0)");
  EXPECT_EQ(SwatchColour(dom, 5), "rgb(128, 128, 128)");
  for (int room : {6, 7}) EXPECT_EQ(SwatchColour(dom, room), "") << room << ": rooms 8..15 are not shown in 0..7";
  EXPECT_NE(dom.find("2700 K"), std::string::npos);
  EXPECT_NE(dom.find("x 313 y 329"), std::string::npos);
  // The temperature and x/y chips carry a colour only where the room has the values.
  EXPECT_TRUE(std::regex_search(dom, std::regex("class=\"chip tk\" style=\"background: rgb\\(255, 1[0-9]{2}, [0-9]+\\)")))
      << "2700 K is a warm orange";
  EXPECT_TRUE(std::regex_search(dom, std::regex("class=\"chip xy\" style=\"background: rgb\\(2[45][0-9], 2[45][0-9], 2[45][0-9]\\)")))
      << "x 313 y 329 is close to white";
  EXPECT_NE(dom.find("9 requests kept, 1 for rooms this box lacks"), std::string::npos);

  auto shot = Chromium({"--hide-scrollbars", "--window-size=1100,900", "--screenshot=" BOX_SIM_SCREENSHOT});
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  EXPECT_GT(std::filesystem::file_size(BOX_SIM_SCREENSHOT), 10000u);
}

}  // namespace

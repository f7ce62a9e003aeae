// Reading sequence files: the line format, its clamping and the file-level rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TempDir.h"
#include "platform/Clock.h"
#include "sequences/LuventoColorSequence.h"
#include "sequences/SequenceLine.h"

namespace {

using testing_support::TempDir;
constexpr int N = CLuventoColorSeqData::kNotSet;

struct Fields {
  int red, green, blue, white, acv, colorTemperature, lightness, x, y, waitTime;
};

Fields Of(const CLuventoColorSeqData& s) {
  return {s.red, s.green, s.blue, s.white, s.acv, s.colorTemperature, s.lightness, s.x, s.y, s.waitTime};
}

bool operator==(const Fields& a, const Fields& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.white == b.white && a.acv == b.acv &&
         a.colorTemperature == b.colorTemperature && a.lightness == b.lightness && a.x == b.x && a.y == b.y &&
         a.waitTime == b.waitTime;
}

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << f.red << ";" << f.green << ";" << f.blue << ";" << f.white << ";" << f.acv << ";"
             << f.colorTemperature << ";" << f.lightness << ";" << f.x << ";" << f.y << ";" << f.waitTime;
}

struct LineCase {
  const char* line;
  std::optional<Fields> step;  // nothing: the line makes no step
};

const LineCase kLines[] = {
    {"100;0;0;0;;;;;;5", Fields{100, 0, 0, 0, N, N, N, N, N, 5}},
    {";;;;;4000;80;;;10", Fields{N, N, N, N, N, 4000, 80, N, N, 10}},
    // Trimming removes the leading tabs, so five fields are left.
    {"\t\t\t\t\t4000\t80\t\t\t10", std::nullopt},
    // The trailing separator opens no tenth field.
    {"0,0,0,0,,,,,,", Fields{0, 0, 0, 0, N, N, N, N, N, 1}},
    {"20;30;40;50", std::nullopt},
    // Eight separators give eight fields.
    {"20;30;40;50;;;;;", std::nullopt},
    {"20;30;40;50;;;;;;", Fields{20, 30, 40, 50, N, N, N, N, N, 1}},
    {"150;-5;abc;x1;;20000;;50;2000;0", Fields{100, 0, N, N, N, 10000, N, 100, 1000, 1}},
    {"1;2;3;4;5;6;7;8;9;10;11;12", Fields{1, 2, 3, 4, 5, 2000, 7, 100, 100, 10}},
    {"10\t20,30;40;;;;;;3", Fields{10, 20, 30, 40, N, N, N, N, N, 3}},
    // "%d" reading: leading blanks and a sign, trailing characters ignored; -1 written is
    // a number and clamps to the lower bound.
    {"50%; +7 ;  -1;0x10;;;;;;12s", Fields{50, 7, 0, 0, N, N, N, N, N, 12}},
    {"-;+;;;;;;;;", Fields{N, N, N, N, N, N, N, N, N, 1}},
    // Huge numbers clamp instead of wrapping round.
    {"99999999999999999999;-99999999999999999999;;;;;;;;99999999999", Fields{100, 0, N, N, N, N, N, N, N, 86400}},
    {";;;;;;;;;-3", Fields{N, N, N, N, N, N, N, N, N, 1}},
    {";;;;;;;;;abc", Fields{N, N, N, N, N, N, N, N, N, 1}},
    {"  \t ;;;;;;;;;7 \r\n", Fields{N, N, N, N, N, N, N, N, N, 7}},
    {"", std::nullopt},
    {"   \t\r\n", std::nullopt},
};

TEST(SequenceLine, EachLineGivesItsStep) {
  for (const LineCase& c : kLines) {
    CLuventoColorSeqData step;
    int fields = ParseSequenceLine(c.line, step);
    EXPECT_EQ(fields >= 9, c.step.has_value()) << "line: " << c.line << " fields: " << fields;
    if (c.step && fields >= 9) {
      EXPECT_EQ(Of(step), *c.step) << "line: " << c.line;
    }
  }
}

// The eleventh field is the fade time in milliseconds (0 to a day; empty or not a number:
// the step jumps). A reader of the ten plain fields reads the same step without it.
TEST(SequenceLine, TheEleventhFieldIsTheFadeTimeAndAPlainReaderSkipsIt) {
  const std::pair<const char*, int> cases[] = {
      {"100;0;0;0;;;;;;5;2500", 2500},    {"100;0;0;0;;;;;;5", 0},    {"100;0;0;0;;;;;;5;", 0},
      {"100;0;0;0;;;;;;5;abc", 0},        {"100;0;0;0;;;;;;5;-7", 0}, {"100;0;0;0;;;;;;5;99999999999", 86400000},
      {"1;2;3;4;5;6;7;8;9;10;11;12", 11},
  };
  for (const auto& [line, fadeMs] : cases) {
    CLuventoColorSeqData faded, plain;
    EXPECT_EQ(ParseSequenceLine(line, faded), ParseSequenceLine(line, plain, CLuventoColorSeqData::kPlainFieldCount));
    EXPECT_EQ(faded.fadeMs, fadeMs) << line;
    EXPECT_EQ(plain.fadeMs, 0) << line;
    EXPECT_EQ(Of(plain), Of(faded)) << line;
  }
}

class SequenceFile : public ::testing::Test {
 protected:
  // The steps of a file of these bytes, which must load.
  std::vector<Fields> Load(const std::string& bytes) {
    CLuventoColorSequence sequence;
    std::string path = dir.Write("seq", bytes).string();
    EXPECT_TRUE(sequence.LoadFromFile(path));
    EXPECT_EQ(sequence.GetFilePath(), path);
    std::vector<Fields> out;
    for (const auto& step : sequence.GetSteps()) out.push_back(Of(step));
    return out;
  }
  TempDir dir;
};

TEST_F(SequenceFile, CrLfAndLfLinesBlankLinesAndShortLines) {
  EXPECT_EQ(Load("0,0,0,0,,,,,,\r\n\r\n   \r\n20;30;40;50\r\n;;;;;4000;80;;;10\n100;0;0;0;;;;;;5"), (std::vector<Fields>{{0, 0, 0, 0, N, N, N, N, N, 1},
                                           {N, N, N, N, N, 4000, 80, N, N, 10},
                                           {100, 0, 0, 0, N, N, N, N, N, 5}}));
}

TEST_F(SequenceFile, EmptyFileLoadsWithoutSteps) {
  EXPECT_TRUE(Load("").empty());
}

TEST_F(SequenceFile, MissingFileOrFolderFailsAndKeepsTheStepsItHad) {
  CLuventoColorSequence s;
  ASSERT_TRUE(s.LoadFromFile(dir.Write("good", "1;1;1;1;;;;;;1\n").string()));
  EXPECT_FALSE(s.LoadFromFile((dir.Path() / "missing").string()));
  EXPECT_EQ(s.GetFilePath(), (dir.Path() / "missing").string());
  EXPECT_EQ(s.GetStepCount(), 1);
  std::filesystem::create_directory(dir.Path() / "folder");
  EXPECT_FALSE(s.LoadFromFile((dir.Path() / "folder").string()));
  EXPECT_EQ(s.GetStepCount(), 1);
}

TEST_F(SequenceFile, LinesLongerThan2047CharactersAreReadInPieces) {
  const std::string red = "100;0;0;0;;;;;;5";
  const std::string blue = "0;0;100;0;;;;;;7";
  // Exactly 2047 characters before the newline: one piece, then an empty one.
  std::string exact = std::string(2047 - red.size(), ' ') + red + "\n";
  // 2047 characters, then more on the same line: the rest is a line of its own.
  std::string split = std::string(2047 - red.size(), ' ') + red + blue + "\r\n";
  // A piece boundary inside a step: neither piece has nine fields.
  std::string cut = std::string(2040, ' ') + "1;2;3;4;5;6;7;8;9;10\n";
  EXPECT_EQ(Load(exact + split + cut), (std::vector<Fields>{{100, 0, 0, 0, N, N, N, N, N, 5},
                                           {100, 0, 0, 0, N, N, N, N, N, 5},
                                           {0, 0, 100, 0, N, N, N, N, N, 7}}));
}

TEST(SampleSequences, InstalledSamplesLoadCompletely) {
  const std::filesystem::path samples = LUVENTO_SAMPLE_SEQUENCES;
  for (auto [name, count] : {std::pair{"ColourWheel", 12}, std::pair{"DaylightCycle", 9}, std::pair{"GlidingWheel", 7},
                             std::pair{"Sunrise", 6}}) {
    CLuventoColorSequence s;
    ASSERT_TRUE(s.LoadFromFile((samples / name).string())) << name;
    EXPECT_EQ(s.GetStepCount(), count) << name;
  }
}

// Whatever samples the folder holds, each starts at once: the player has its first step
// due within a second of the start.
TEST(SampleSequences, EachPlaysItsFirstStepWithinASecond) {
  struct Owner final : ILuventoSequenceOwner {
    void SendValue(const GUID&, std::int32_t, std::int32_t, const Variant&) override {}
    void NotifyDataPointChanged(const GUID&, const GUID&) override {}
  } owner;
  ManualClock clock;
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LUVENTO_SAMPLE_SEQUENCES)) {
    SCOPED_TRACE(entry.path().filename().string());
    CLuventoColorSequence sequence(clock);
    ASSERT_TRUE(sequence.LoadFromFile(entry.path().string()));
    ASSERT_GT(sequence.GetStepCount(), 0);
    ASSERT_TRUE(sequence.Start(&owner));
    EXPECT_LE(sequence.DueAt() - clock.Steady(), filetime::kPerSecond);
    ++samples;
  }
  EXPECT_GT(samples, 0);
}

// The samples that glide still play, step for step and without their fades, where the
// fade time is not known: a reader of ten fields takes the same steps from them.
TEST(SampleSequences, GlidingSamplesReadTheSameWithoutTheirFades) {
  const std::filesystem::path samples = LUVENTO_SAMPLE_SEQUENCES;
  for (const char* name : {"GlidingWheel", "Sunrise"}) {
    CLuventoColorSequence faded;
    ASSERT_TRUE(faded.LoadFromFile((samples / name).string())) << name;
    std::ifstream file(samples / name);
    std::vector<Fields> plain;
    bool anyFade = false;
    for (std::string line; std::getline(file, line);) {
      CLuventoColorSeqData step;
      if (ParseSequenceLine(line, step, CLuventoColorSeqData::kPlainFieldCount) >= 9) plain.push_back(Of(step));
    }
    std::vector<Fields> withFades;
    for (const auto& step : faded.GetSteps()) {
      withFades.push_back(Of(step));
      anyFade = anyFade || step.fadeMs > 0;
    }
    EXPECT_TRUE(anyFade) << name;
    EXPECT_EQ(plain, withFades) << name;
  }
}

}  // namespace

/*
 * Unit tests for the platform layer. They cover GUID text forms and generation, reference counting
 * and the class registry of the COM-style objects, error codes carried by exceptions, Variant
 * conversions, locale-independent number text, UTF-8 truncation, file-time conversion, the removal
 * of stale temporaries by atomic writes, and the rate-limited line summary. A test that registers
 * a class unregisters it before it ends, and the locale test resets the locale to "C".
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <set>

#include "TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"
#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "platform/FileTime.h"
#include "platform/LineSummary.h"
#include "platform/Utf8.h"
#include "platform/Variant.h"

namespace {

constexpr GUID kSample = GUID::FromLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");

TEST(Guid, TextFormsRoundTrip) {
  EXPECT_EQ(kSample.ToString36(), "6B29FC40-CA47-1067-B31D-00DD010662DA");
  EXPECT_EQ(kSample.ToRegistryString(), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(GUID::Parse36("6b29fc40-ca47-1067-b31d-00dd010662da"), kSample);
  EXPECT_EQ(GUID::ParseRegistry("{6B29FC40-CA47-1067-B31D-00DD010662DA}"), kSample);
  // The general Parse trims surrounding blanks and accepts the braced form.
  EXPECT_EQ(GUID::Parse(" {6B29FC40-CA47-1067-B31D-00DD010662DA} "), kSample);
  EXPECT_TRUE(GUID{}.IsNull());
  EXPECT_EQ(GUID{}.ToString36(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, MalformedTextIsRefused) {
  // In order: empty, one digit short, one character extra, a wrong separator, a non-hexadecimal
  // digit, an unclosed brace.
  for (const char* text : {"", "6B29FC40-CA47-1067-B31D-00DD010662D", "6B29FC40-CA47-1067-B31D-00DD010662DAX",
                           "6B29FC40xCA47-1067-B31D-00DD010662DA", "6B29FC40-CA47-1067-B31D-00DD010662DG",
                           "{6B29FC40-CA47-1067-B31D-00DD010662DA"}) {
    EXPECT_FALSE(GUID::Parse(text)) << text;
  }
  // The bare form refuses braces and the braced form refuses their absence.
  EXPECT_FALSE(GUID::Parse36("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
  EXPECT_FALSE(GUID::ParseRegistry("6B29FC40-CA47-1067-B31D-00DD010662DA"));
}

TEST(Guid, GeneratedAreVersion4AndDistinct) {
  std::set<GUID> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID g = CoCreateGuid();
    // A generated id carries version 4 in the top four bits of Data3 and the bit pattern 10 in the
    // top two bits of Data4[0].
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(g);
  }
  // All 1000 generated ids are distinct.
  EXPECT_EQ(seen.size(), 1000u);
}

struct IThing : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("11111111-2222-3333-4444-555555555555");
  virtual int Value() = 0;
};
struct IOther : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("11111111-2222-3333-4444-666666666666");
};

// Counts live Thing objects, so tests can see exactly when one is destroyed.
int g_alive = 0;
class Thing : public ComObject<IThing> {
 public:
  Thing() { ++g_alive; }
  ~Thing() override { --g_alive; }
  int Value() override { return 42; }
};

TEST(Com, ReferencesKeepTheObjectAliveUntilTheLastRelease) {
  {
    ComPtr<IThing> a = MakeCom<Thing>();
    ComPtr<IUnknown> u;
    // QueryInterface for IUnknown adds a reference held by u. After a's reset, b and u still hold
    // the object, so it stays alive.
    ASSERT_EQ(a->QueryInterface(IUnknown::IID, u.PutVoid()), S_OK);
    ComPtr<IThing> b = a;
    a.Reset();
    EXPECT_EQ(g_alive, 1);
    ComPtr<IOther> other;
    // As fails with E_NOINTERFACE for an interface the object lacks, and leaves the target empty.
    EXPECT_EQ(b.As(other), E_NOINTERFACE);
    EXPECT_FALSE(other);
  }
  // Leaving the scope releases both b and u, and the object is destroyed.
  EXPECT_EQ(g_alive, 0);
}

TEST(Com, ClassRegistryCreatesByClassIdAndInterface) {
  const GUID clsid = CoCreateGuid();
  ComPtr<IThing> thing;
  EXPECT_EQ(CoCreateInstance(clsid, thing), REGDB_E_CLASSNOTREG);
  CoRegisterClass(clsid, [] { return ComPtr<IUnknown>(MakeCom<Thing>()); });
  ASSERT_EQ(CoCreateInstance(clsid, thing), S_OK);
  EXPECT_EQ(thing->Value(), 42);
  ComPtr<IOther> other;
  // The class is found but does not offer IOther, so the result is E_NOINTERFACE and not a
  // registry error.
  EXPECT_EQ(CoCreateInstance(clsid, other), E_NOINTERFACE);
  CoUnregisterClass(clsid);
  // An instance made earlier outlives its class's unregistration and is freed only by its own
  // release.
  thing.Reset();
  EXPECT_EQ(g_alive, 0);
}

TEST(Com, ThrowIfFailedCarriesCodeAndInterface) {
  // S_FALSE counts as success, so nothing is thrown.
  EXPECT_NO_THROW(ThrowIfFailed(S_FALSE));
  try {
    ThrowIfFailed(MakeHResult(0x8004A002u), IThing::IID);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), MakeHResult(0x8004A002u));
    EXPECT_EQ(e.Interface(), IThing::IID);
    // FormatHResult writes "0x" followed by eight upper-case hexadecimal digits.
    EXPECT_EQ(FormatHResult(e.Error()), "0x8004A002");
  }
}

TEST(Variant, ConvertsToNumberAndText) {
  EXPECT_EQ(Variant(std::int32_t{7}).ToDouble(), 7.0);
  EXPECT_EQ(Variant(55.5).ToDouble(), 55.5);
  EXPECT_EQ(Variant(true).ToDouble(), 1.0);
  // Text is parsed with '.' as the decimal point. "55,5" is refused, and an empty Variant or Null
  // gives no number.
  EXPECT_EQ(Variant("55.500").ToDouble(), 55.5);
  EXPECT_FALSE(Variant("55,5").ToDouble());
  EXPECT_FALSE(Variant().ToDouble());
  EXPECT_FALSE(Variant::Null().ToDouble());
  EXPECT_EQ(Variant(55.5).ToText(), "55.5");
  EXPECT_EQ(Variant::Null().GetType(), Variant::Type::Null);
}

TEST(CLocale, NumbersIgnoreTheUserLocale) {
  // A German locale (where installed) must not turn "55.500" into 55.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(ParseDoubleC("55.500"), 55.5);
  EXPECT_EQ(FormatDoubleC(55.5), "55.5");
  std::setlocale(LC_ALL, "C");
  struct Case {
    double value;
    const char* text;
  };
  // FormatWholeC rounds to the nearest whole number: 49.6 gives 50, 0.4 gives 0, 99.5 gives 100
  // and -3.7 gives -4.
  for (auto c : {Case{49.6, "50"}, Case{4000, "4000"}, Case{0.4, "0"}, Case{99.5, "100"}, Case{-3.7, "-4"}})
    EXPECT_EQ(FormatWholeC(c.value), c.text) << c.value;
}

TEST(Utf8, TruncatesAtCharacterBoundaries) {
  // The limit counts characters, not bytes: "a‰b" cut to 2 keeps the three-byte ‰ whole.
  EXPECT_EQ(Utf8Truncate("abc", 5), "abc");
  EXPECT_EQ(Utf8Truncate("abc", 2), "ab");
  EXPECT_EQ(Utf8Truncate("\u00e4\u00f6\u00fc", 2), "\u00e4\u00f6");
  EXPECT_EQ(Utf8Truncate("a\u2030b", 2), "a\u2030");
  EXPECT_EQ(Utf8Length("a\u2030b"), 3u);
}

TEST(FileTime, ConvertsToAndFromUnixTime) {
  EXPECT_EQ(filetime::FromUnixSeconds(0), filetime::kUnixEpoch);
  EXPECT_EQ(filetime::ToUnixSeconds(filetime::FromUnixSeconds(1767225600)), 1767225600);
  int ms = -1;
  // ToUtcTm splits the sub-second part off into ms, giving back the 123 ms that were added.
  std::tm tm = filetime::ToUtcTm(filetime::FromUnixSeconds(1767225600) + 123 * filetime::kPerMillisecond, &ms);
  // As in std::tm, tm_year counts years since 1900 and tm_mon counts from zero.
  EXPECT_EQ(tm.tm_year, 126);
  EXPECT_EQ(tm.tm_mon, 0);
  EXPECT_EQ(tm.tm_mday, 1);
  EXPECT_EQ(ms, 123);
}

TEST(AtomicFile, LeftoverTemporariesOfKilledWritesAreRemovedByTheNextWrite) {
  testing_support::TempDir dir;
  dir.Write("data.xml", "old");
  dir.Write("other.xml", "other");
  struct Case {
    const char* name;
    bool old;
    bool removed;
  };
  // The shown cases remove a file only when it starts with a dot, continues with the name of a
  // file in the folder, ends in six letters or digits, and is old. A recent file, a four-character
  // suffix, a dash in the suffix, a missing leading dot or an unknown base name keeps it.
  const Case cases[] = {
      {".data.xml.Ab3xYz", true, true},
      {".other.xml.Q1w2E3", true, true},     // beside another file of the folder
      {".data.xml.R3cent", false, false},    // may belong to a write that is just starting
      {".gone.xml.Ab3xYz", true, false},     // nothing of that name here: not ours
      {".notes.backup", true, false},
      {".data.xml.Ab3x", true, false},
      {".data.xml.Ab3x-z", true, false},
      {"data.xml.Ab3xYz", true, false},
  };
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const Case& c : cases) {
    std::filesystem::path file = dir.Write(c.name, "left over");
    if (c.old) std::filesystem::last_write_time(file, longAgo);
  }
  // A write that is still running holds its temporary file, however old it looks.
  std::filesystem::path held = dir.Write(".data.xml.H3ld00", "being written");
  std::filesystem::last_write_time(held, longAgo);
  // An exclusive flock on the temporary stands for a write that is still running; the cleanup must
  // leave such a file in place.
  int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  ASSERT_FALSE(WriteFileAtomically(dir.Path() / "data.xml", "new"));
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.Path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::exists(held));
  close(holder);
}

}  // namespace

// A flood from outside: the first line in full, then silence, then one count a period.
TEST(LineSummary, TheFirstIsSaidThenOneCountAPeriod) {
  ManualClock clock;
  // Summary periods of 60 seconds on the manual clock.
  CLineSummary lines(clock, std::chrono::seconds(60));
  // The first note of a key returns 0, meaning the line is said in full.
  EXPECT_EQ(lines.Note("10.0.0.9 origin"), std::optional<std::uint64_t>(0));
  // Repeats within the same period return nothing.
  for (int i = 0; i < 1202; ++i) EXPECT_FALSE(lines.Note("10.0.0.9 origin")) << i;
  EXPECT_EQ(lines.Note("10.0.0.8 origin"), std::optional<std::uint64_t>(0)) << "another source is said on its own";
  clock.AdvanceMs(60000);
  // Once the period is over, the next note returns the count since the line was last said: 1202
  // silent repeats plus this note give 1203.
  EXPECT_EQ(lines.Note("10.0.0.9 origin"), std::optional<std::uint64_t>(1203));
  // That report opens a new period, so the repeat right after it is silent again.
  EXPECT_FALSE(lines.Note("10.0.0.9 origin"));
  clock.AdvanceMs(60000);
  EXPECT_EQ(lines.Note("10.0.0.8 origin"), std::optional<std::uint64_t>(0)) << "a quiet period: said in full again";
  // A flood that stops is told when its period ends, with no further occurrence.
  for (int i = 0; i < 5; ++i) lines.Note("10.0.0.8 origin");
  clock.AdvanceMs(60000);
  using Due = std::vector<std::pair<std::string, std::uint64_t>>;
  // Due returns each key whose period has ended together with its pending count: the five silent
  // notes of one key and the single note after the other key's report.
  Due due = lines.Due();
  std::sort(due.begin(), due.end());
  EXPECT_EQ(due, (Due{{"10.0.0.8 origin", 5}, {"10.0.0.9 origin", 1}}));
  // Due clears what it returned, so a second call right away yields nothing.
  EXPECT_EQ(lines.Due(), Due{});
  // Fills the summary well past kMaxKeys distinct keys.
  for (std::size_t i = 0; i < CLineSummary::kMaxKeys + 10; ++i) lines.Note("k" + std::to_string(i));
  EXPECT_FALSE(lines.Note("one key too many")) << "beyond the bound, new keys share one count";
}

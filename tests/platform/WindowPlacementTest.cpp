/*
 * Checks CWindowPlacement::Parse and Format on the semicolon-separated placement text: ten numbers
 * plus a given count of the window's own, with one trailing separator allowed and any other
 * deviation refused.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/WindowPlacement.h"

namespace {

// Every window reads its stored placement by the same rule: exactly ten numbers plus the
// window's own, one trailing ";" accepted, anything else refused as a whole.
TEST(WindowPlacement, OnlyTheExactCountOfWholeNumbersIsAPlacement) {
  // extra is how many of the window's own numbers follow the ten; used is whether Parse returns a
  // value.
  struct Case {
    const char* name;
    const char* text;
    std::size_t extra;
    bool used;
  };
  // A value too large for long is refused rather than clamped.
  const Case cases[] = {
      {"ten numbers", "0;1;-1;-1;-1;-1;40;50;840;650", 0, true},
      {"trailing separator", "0;1;-1;-1;-1;-1;40;50;840;650;", 0, true},
      {"nine numbers", "0;1;-1;-1;-1;-1;40;50;840", 0, false},
      {"eleven numbers", "0;1;-1;-1;-1;-1;40;50;840;650;7", 0, false},
      {"twelve numbers", "0;1;-1;-1;-1;-1;40;50;840;650;7;8", 0, false},
      {"text after the last number", "0;1;-1;-1;-1;-1;40;50;840;650junk", 0, false},
      {"two trailing separators", "0;1;-1;-1;-1;-1;40;50;840;650;;", 0, false},
      {"empty field", "0;1;-1;-1;-1;-1;40;;840;650", 0, false},
      {"not a number", "0;1;-1;-1;-1;-1;40;x;840;650", 0, false},
      {"beyond long", "0;1;-1;-1;-1;-1;40;50;99999999999999999999;650", 0, false},
      {"empty", "", 0, false},
      {"twelve with two of the window's own", "0;1;-1;-1;-1;-1;10;20;610;520;100;150", 2, true},
      {"twelve, trailing separator", "0;1;-1;-1;-1;-1;10;20;610;520;100;150;", 2, true},
      {"eleven where twelve are due", "0;1;-1;-1;-1;-1;10;20;610;520;100", 2, false},
      {"thirteen where twelve are due", "0;1;-1;-1;-1;-1;10;20;610;520;100;150;7", 2, false},
      {"a bad number of the window's own", "0;1;-1;-1;-1;-1;10;20;610;520;100;1x0", 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CWindowPlacement::Parse(c.text, c.extra).has_value(), c.used) << c.name << ": " << c.text;
}

TEST(WindowPlacement, FieldsReadInOrderAndWriteBackWithoutATrailingSeparator) {
  // The fifth field is read into maxX, fields seven to ten into left, top, right and bottom, and
  // the remaining two into extra.
  const auto p = CWindowPlacement::Parse("2;3;-1;-1;-4;-5;10;20;610;520;999;150", 2);
  ASSERT_TRUE(p);
  EXPECT_EQ(std::make_tuple(p->flags, p->showCmd, p->maxX, p->left, p->top, p->right, p->bottom),
            std::make_tuple(2L, 3L, -4L, 10L, 20L, 610L, 520L));
  EXPECT_EQ(p->extra, (std::vector<long>{999, 150}));
  // Width 610-10=600 and Height 520-20=500.
  EXPECT_EQ(std::make_pair(p->Width(), p->Height()), std::make_pair(600L, 500L));
  EXPECT_EQ(p->Format(), "2;3;-1;-1;-4;-5;10;20;610;520;999;150");

  // A default placement formats with flags 0, showCmd 1 and four -1 fields.
  CWindowPlacement fresh;
  fresh.left = 1, fresh.top = 2, fresh.right = 3, fresh.bottom = 4;
  EXPECT_EQ(fresh.Format(), "0;1;-1;-1;-1;-1;1;2;3;4");
}

}  // namespace

/*
 * Checks that JoinPath drops any run of trailing '/' or '\' from the folder and then adds one '/'
 * and the name. A folder made only of separators stays as the root "/", and an empty folder yields
 * the name alone. WithoutTrailingSeparators shows the same trimming on its own.
 */
#include <gtest/gtest.h>

#include "platform/PathJoin.h"

namespace {

TEST(PathJoin, TrailingSeparatorsOfEitherKindAreDroppedBeforeJoining) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/srv/help", "KelLuventoEditor.pdf", "/srv/help/KelLuventoEditor.pdf"},
      {"/srv/help/", "KelLuventoEditor.pdf", "/srv/help/KelLuventoEditor.pdf"},
      {"/srv/help\\", "KelLuventoEditor.pdf", "/srv/help/KelLuventoEditor.pdf"},
      {"/srv/help/\\//", "a.txt", "/srv/help/a.txt"},
      {"relative\\", "a.txt", "relative/a.txt"},
      {"/", "a.txt", "/a.txt"},
      {"\\", "a.txt", "/a.txt"},
      {"", "a.txt", "a.txt"},
      {"/srv/help/", "", "/srv/help/"},
      // Joined as text: an absolute name stays below the folder.
      {"/seq", "/etc/passwd", "/seq//etc/passwd"},
  };
  // A failing case prints its folder and name.
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathJoin, AFolderOfSeparatorsIsTheRoot) {
  EXPECT_EQ(WithoutTrailingSeparators("/var/tmp//"), "/var/tmp");
  // A folder made only of separators reduces to "/" and not to empty, so the root survives the
  // trimming.
  EXPECT_EQ(WithoutTrailingSeparators("//"), "/");
  EXPECT_EQ(WithoutTrailingSeparators(""), "");
}

}  // namespace

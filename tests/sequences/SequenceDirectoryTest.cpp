// The sequence directory and which names may reach a file in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "sequences/SequenceDirectory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A trailing slash or backslash on the app path is dropped before the fixed subpath is appended,
// so "/opt/kelc/" and "/opt/kelc\\" give the same directory as "/opt/kelc". An empty path or "/"
// gives a directory right under the root.
TEST(SequenceDirectory, FormedFromTheAppPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/kelc", "/opt/kelc/LuventoEditor/Sequences"},
      {"/opt/kelc/", "/opt/kelc/LuventoEditor/Sequences"},
      {"/opt/kelc\\", "/opt/kelc/LuventoEditor/Sequences"},
      {"", "/LuventoEditor/Sequences"},
      {"/", "/LuventoEditor/Sequences"},
  };
  for (auto [app, expected] : cases) EXPECT_EQ(MakeSequenceDirectory(app), expected) << app;
  // The directory's trailing slash is not doubled: "/seq/" joined with "sub/wheel" gives
  // "/seq/sub/wheel".
  EXPECT_EQ(JoinSequencePath("/seq/", "sub/wheel"), "/seq/sub/wheel");
}

class SequenceNames : public ::testing::Test {
 protected:
  // The fixture builds one target for each kind of name that must be refused. "Sequences2" begins
  // with the same characters as "Sequences", so names reaching it share the directory's path as a
  // string prefix yet lie outside it. There are links to a file inside, to a file above, to the
  // whole root and to that sibling, and there is a fifo that exists but is no regular file.
  void SetUp() override {
    root.Write("outside", "1;1;1;1;;;;;;1\n");
    root.Write("Sequences2/other", "1;1;1;1;;;;;;1\n");
    wheel = root.Write("Sequences/wheel", "1;1;1;1;;;;;;1\n");
    warm = root.Write("Sequences/sub/warm", "1;1;1;1;;;;;;1\n");
    // Relative link targets resolve against the link's own folder, so "wheel" names
    // Sequences/wheel and "../outside" names the file in root.
    fs::create_symlink("wheel", seq() / "inside-link");
    fs::create_symlink("../outside", seq() / "out-link");
    fs::create_symlink(root.Path(), seq() / "root-link");
    fs::create_symlink("../Sequences2", seq() / "sibling-link");
    ASSERT_EQ(mkfifo((seq() / "fifo").c_str(), 0600), 0);
  }
  fs::path seq() const { return root.Path() / "Sequences"; }

  TempDir root;
  fs::path wheel, warm;
};

// The result is the canonical path. "inside-link" therefore gives wheel's own path, and "./" or
// "//" pieces are accepted while the file stays inside.
TEST_F(SequenceNames, NamesInsideTheDirectoryResolve) {
  EXPECT_EQ(ResolveSequenceFile(seq().string(), "wheel"), fs::canonical(wheel));
  EXPECT_EQ(ResolveSequenceFile(seq().string() + "/", "sub/warm"), fs::canonical(warm));
  EXPECT_EQ(ResolveSequenceFile(seq().string(), "inside-link"), fs::canonical(wheel));
  EXPECT_EQ(ResolveSequenceFile(seq().string(), "./sub//warm"), fs::canonical(warm));
}

// "sub/../wheel" and absolute names are refused even though they end up on a file inside. Links
// escaping the directory are refused too. Empty names, ".", the folder "sub", the fifo and missing
// files reach no regular file. A directory that does not exist refuses every name.
TEST_F(SequenceNames, NamesLeadingOutOrToNoRegularFileAreRefused) {
  const std::string refused[] = {
      "../outside", "sub/../wheel", "..", ".", "", (seq() / "wheel").string(), "/etc/passwd", "out-link",
      "root-link/outside", "sibling-link/other", "../Sequences2/other", "sub", "fifo", "missing",
  };
  for (const std::string& name : refused)
    EXPECT_EQ(ResolveSequenceFile(seq().string(), name), std::nullopt) << name;
  EXPECT_EQ(ResolveSequenceFile((root.Path() / "nowhere").string(), "wheel"), std::nullopt);
}

// Only names that resolve are listed, as paths relative to the directory and in the order shown.
// "found" counts every one of them beyond the limit: with limit 2, two names are returned but
// found is 3.
TEST_F(SequenceNames, TheListedNamesAreThoseThatResolveTheFirstUpToTheLimit) {
  struct Case {
    std::string directory;
    std::size_t limit;
    std::vector<std::string> names;
    std::size_t found;
  };
  const Case cases[] = {
      {seq().string(), 10, {"inside-link", "sub/warm", "wheel"}, 3},
      {seq().string() + "/", 10, {"inside-link", "sub/warm", "wheel"}, 3},
      {seq().string(), 2, {"inside-link", "sub/warm"}, 3},
      {(root.Path() / "nowhere").string(), 10, {}, 0},
  };
  for (const Case& c : cases) {
    const SequenceNameList list = ListSequenceNames(c.directory, c.limit);
    EXPECT_EQ(list.names, c.names) << c.directory << " " << c.limit;
    EXPECT_EQ(list.found, c.found) << c.directory << " " << c.limit;
  }
  // The directory itself may be a link.
  fs::create_directory_symlink(seq(), root.Path() / "linked");
  // Following the linked directory gives the same relative names, not paths through "linked".
  EXPECT_EQ(ListSequenceNames((root.Path() / "linked").string(), 10).names,
            (std::vector<std::string>{"inside-link", "sub/warm", "wheel"}));
}

}  // namespace

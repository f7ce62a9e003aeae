#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "KilledChild.h"
#include "ProjectFileTestSupport.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"

namespace {

void FillProject(CLuventoEditPrjXMLPlainDocument& document, const std::string& prefix, int installations) {
  for (int i = 0; i < installations; ++i) {
    CLuventoInstallation* inst = document.GetInstallationMgr().AddNew();
    inst->SetName(prefix + std::to_string(i));
    inst->SetPassword("pw" + std::to_string(i));
  }
}

// Saves the two projects in turn, first the one that is not on disk, until killed (or
// until the parent is gone).
[[noreturn]] void SaveForever(int readyFd, CLuventoEditPrjXMLPlainDocument& first, CLuventoEditPrjXMLPlainDocument& second,
                              KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record, const std::string& file) {
  const pid_t parent = getppid();
  CLuventoEditPrjXMLWriter writer;
  char ready = 1;
  if (write(readyFd, &ready, 1) != 1) _exit(2);
  for (int round = 0; round < 100000 && getppid() == parent; ++round)
    writer.Write(round % 2 ? &second : &first, record, file);
  _exit(0);
}

TEST(ProjectFileSaveCrash, KilledSaveLeavesEitherTheOldOrTheNewFile) {
  TempDir folder;
  const std::string file = folder.File("KelLuventoData.xml");
  CLuventoEditPrjXMLPlainDocument a, b;
  FillProject(a, "old ", 40);
  FillProject(b, "new ", 45);
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(CLuventoEditPrjXMLRecord::Fields{});
  std::string textA, textB;
  CLuventoEditPrjXMLWriter writer;
  ASSERT_EQ(writer.BuildText(&a, record.Get(), textA), S_OK);
  ASSERT_EQ(writer.BuildText(&b, record.Get(), textB), S_OK);
  // Kill points spread over about two saves, however fast this machine flushes.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(writer.Write(&a, record.Get(), file), S_OK);
  const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(12345);
  // A forked child's first saves are slower than ours (its pages are copied on write, and a
  // loaded machine slows it further), so the range widens every ten kills.
  auto delayMicros = [&](int kill) {
    return std::uniform_int_distribution<long>(0, (2 * saveMicros.count() + 100) * (1 + kill / 10))(random);
  };
  bool onDiskIsA = true;
  int sawA = 0, sawB = 0;
  for (int kill = 0; kill < 80; ++kill) {
    testing_support::KilledChild child([&](int ready) {
      if (onDiskIsA) SaveForever(ready, b, a, record.Get(), file);
      SaveForever(ready, a, b, record.Get(), file);
    });
    ASSERT_TRUE(child.Started());
    char ready = 0;
    ASSERT_EQ(read(child.ReportFd(), &ready, 1), 1);
    // A busy wait of random length picks the point where the save is interrupted.
    ASSERT_TRUE(child.KillAfter(std::chrono::microseconds(delayMicros(kill))));

    const std::string onDisk = ReadFile(file);
    ASSERT_TRUE(onDisk == textA || onDisk == textB) << "kill " << kill << " left " << onDisk.size() << " bytes";
    onDiskIsA = onDisk == textA;
    (onDiskIsA ? sawA : sawB)++;
  }
  // Both contents showed up after kills, so the kills really fell around running saves.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);

  // The killed saves' temporary files go with the next save, once they are old enough
  // that no running save can own them.
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    std::filesystem::last_write_time(entry.path(), longAgo);
  ASSERT_EQ(writer.Write(&a, record.Get(), file), S_OK);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"KelLuventoData.xml"});
}

}  // namespace

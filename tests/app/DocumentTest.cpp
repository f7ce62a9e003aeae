// The main document on the embedded suite, without boxes: opening and closing a
// project, the packet queue and the tick, answers to reads, writes that change nothing,
// the connection state and the commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "DocRig.h"
#include "FullFileSystem.h"
#include "LoopbackBoxServer.h"
#include "ReadFile.h"
#include "ReadOnlyFolder.h"
#include "StrictXml.h"
#include "app/LuventoDocCommands.h"
#include "app/LuventoDocMessageArchive.h"
#include "messages/ZipArchiveWriter.h"
#include "messages/ZipFileSource.h"
#include "platform/EventSignal.h"
#include "suite/IKelALuventoProjectLock.h"
#include "suite/KelLuventoProjectChannel.h"

namespace {

using namespace testing_support;
using namespace KELLUVENTOOBJECTS;

// A lock on the project by another holder, as another program would take it.
HRESULT LockElsewhere(const GUID& project, ComPtr<IKelALuventoProjectLock>& lock) {
  ComPtr<IKelALuventoProjects> root;
  ComPtr<IKelALuventoProject> object;
  CoCreateInstance(suite::CLSID_KelLuventoProjects, root);
  if (FAILED(root->GetProject(project, object.Put()))) return E_FAIL;
  object->GetLock(CoCreateGuid(), IKelALuventoProjectLock::IID, lock.PutVoid());
  return lock->Lock(0);
}

class Document : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(rig.Open(), S_OK); }
  CLuventoInstallation& AddInstallation() {
    CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
    inst.SetUrl("http://127.0.0.1:9/box");  // never reached: nothing here connects
    return inst;
  }
  DocRig rig;
};

TEST_F(Document, OpeningAttachesAndLocksTheProjectAndClosingSavesAndReleasesIt) {
  EXPECT_EQ(rig.doc.GetTitle(), "Office");
  EXPECT_EQ(rig.suite.app.GetDocument(), &rig.doc);
  EXPECT_EQ(rig.suite.app.GetProjectId(), rig.project);
  EXPECT_TRUE(rig.doc.IsPacketSinkRegistered());
  EXPECT_EQ(rig.observer.Types(), (std::vector<std::int32_t>{1, 3, 1, 3}));
  ComPtr<IKelALuventoProjectLock> other;
  EXPECT_EQ(LockElsewhere(rig.project, other), suite::KELA_E_PROJECT_IN_USE);

  CLuventoInstallation& inst = AddInstallation();
  inst.SetName("Foyer");
  inst.SetPassword("secret");
  inst.GetDataPointByType(LuventoTypeRed)->SetValue(40);
  const GUID connection = rig.doc.GetConnectionStateGid();
  const std::filesystem::path folder = rig.Folder();
  rig.observer.updates.clear();
  rig.clock.AdvanceMs(60000);

  rig.doc.CloseDocument();
  EXPECT_EQ(rig.observer.Types(), (std::vector<std::int32_t>{6, 1, 3}));
  EXPECT_FALSE(rig.doc.HasProject());
  EXPECT_TRUE(rig.doc.GetTitle().empty());
  EXPECT_FALSE(rig.doc.IsPacketSinkRegistered());
  EXPECT_EQ(rig.doc.GetInstallations().GetCount(), 0);
  EXPECT_EQ(ReadFile(folder / "KelLuventoData.xml"), ReadFile(folder / "LuventoReport.xml"));
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Luvento server connection terminated"});
  EXPECT_EQ(LockElsewhere(rig.project, other), S_OK);
  other->Unlock();

  // Opened again, the project comes back from its file with its identities.
  ASSERT_EQ(rig.Open(), S_OK);
  ASSERT_EQ(rig.doc.GetInstallations().GetCount(), 1);
  CLuventoInstallation& back = *rig.doc.GetInstallations().GetAt(0);
  EXPECT_EQ(back.GetName(), "Foyer");
  EXPECT_EQ(back.GetPassword(), "secret");
  EXPECT_EQ(back.GetDataPointByType(LuventoTypeRed)->GetValue(), 40);
  EXPECT_EQ(rig.doc.GetConnectionStateGid(), connection);
  ComPtr<IKelALuventoProjectInfo> record;
  ASSERT_EQ(rig.doc.GetProjectModel()->GetProjectInfo(record.Put()), S_OK);
  FileTime modified = 0;
  record->GetLastModified(&modified);
  EXPECT_EQ(modified, rig.clock.Now()) << "saving records the time";
}

TEST_F(Document, AProjectFileThatDoesNotLoadIsKeptAsideBeforeItIsOverwritten) {
  const std::filesystem::path folder = rig.Folder();
  const std::string file = (folder / "KelLuventoData.xml").string();
  rig.doc.CloseDocument();
  // Twice within the same second of the clock: the second kept file must not replace
  // the first.
  for (const char* damaged : {"<PVPROJECT><LUVENTO>", "<PVPROJECT>second"}) {
    std::ofstream(file) << damaged;
    rig.host.lines.clear();
    ASSERT_EQ(rig.Open(), S_OK);
    // Told at once, not only at the close.
    ASSERT_EQ(rig.host.lines.size(), 1u);
    EXPECT_TRUE(rig.host.lines[0].system);
    EXPECT_EQ(rig.host.lines[0].colour, RGB(255, 0, 0));
    EXPECT_NE(rig.host.lines[0].text.find(file), std::string::npos) << rig.host.lines[0].text;
    EXPECT_EQ(rig.doc.CloseDocument(), S_OK);
  }
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("KelLuventoData.xml.damaged-")) kept.push_back(ReadFile(entry.path()));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"<PVPROJECT><LUVENTO>", "<PVPROJECT>second"}));
  EXPECT_NE(ReadFile(file).find("PVPROJECT"), std::string::npos);
}

// A save that cannot be written says so in the System list, through the Save command's
// box and in the close's result; it never reports success.
TEST_F(Document, ASaveThatCannotBeWrittenIsReportedAndNeverClaimsSuccess) {
  rig.suite.app.RecomputeMayEdit();
  AddInstallation().SetName("Foyer");
  const std::filesystem::path folder = rig.Folder();
  rig.host.lines.clear();
  FullFileSystem full(folder);
  const std::string reason = full.Mounted() ? std::strerror(ENOSPC) : std::strerror(EFBIG);

  EXPECT_TRUE(FAILED(rig.doc.OnCommand(ID_FILE_SAVE)));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  const std::string& shown = rig.ui.boxes[0];
  EXPECT_NE(shown.find((folder / "KelLuventoData.xml").string()), std::string::npos) << shown;
  EXPECT_NE(shown.find(reason), std::string::npos) << shown;
  auto red = std::find_if(rig.host.lines.begin(), rig.host.lines.end(), [&](const auto& line) {
    return line.system && line.colour == RGB(255, 0, 0) && line.text == shown;
  });
  EXPECT_NE(red, rig.host.lines.end());

  EXPECT_TRUE(FAILED(rig.doc.CloseDocument()));
  EXPECT_FALSE(rig.doc.GetLastSaveError().empty());
  EXPECT_EQ(rig.ui.boxes.size(), 1u) << "the close reports through its result, not a box";
}

TEST_F(Document, TheMessageArchiveLivesInTheProjectFolderWhileTheProjectIsOpen) {
  rig.doc.CloseDocument();
  rig.settings.maxFileSize = 10;
  rig.doc.SetArchiveFactory(CLuventoDocMessageArchive::Factory(rig.clock));
  ASSERT_EQ(rig.Open(), S_OK);
  const std::filesystem::path folder = rig.Folder();
  rig.doc.AddToArchive("first line of the archive");
  rig.clock.AdvanceMs(301000);
  rig.doc.Tick();  // the check rolls the over-long file into the ZIP
  EXPECT_TRUE(std::filesystem::exists(folder / "LuventoMessages.zip"));
  rig.doc.AddToArchive("second");
  rig.doc.CloseDocument();
  std::size_t textFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) textFiles += entry.path().extension() == ".txt";
  EXPECT_EQ(textFiles, 0u) << "closing moved the current file into the ZIP";
}

// The document's real archive, with a look taken the moment its last text file has
// gone into the ZIP (when the document closes it, or else when it drops it).
class WatchedArchive final : public ILuventoDocArchive {
 public:
  WatchedArchive(std::unique_ptr<ILuventoDocArchive> archive, std::function<void()> closed)
      : archive_(std::move(archive)), closed_(std::move(closed)) {}
  ~WatchedArchive() override {
    archive_.reset();
    closed_();
  }
  void ArchiveMessage(const std::string& text) override { archive_->ArchiveMessage(text); }
  void CloseArchiveFile() override {
    archive_->CloseArchiveFile();
    closed_();
  }
  void CheckArchiveFile() override { archive_->CheckArchiveFile(); }
  void SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) override {
    archive_->SetLimits(maxFileSize, maxArchiveSizeMB);
  }
  std::vector<std::string> TakeReports() override { return archive_->TakeReports(); }

 private:
  std::unique_ptr<ILuventoDocArchive> archive_;
  std::function<void()> closed_;
};

std::int64_t ZipEntries(const std::filesystem::path& zip) {
  CZipArchiveWriter writer;
  writer.Open(zip.string());
  const std::int64_t entries = writer.EntryCount();
  writer.Close();
  return entries;
}

// Whoever takes the project next finds its archive complete: the close puts the last
// text file into the ZIP while the project is still locked.
TEST_F(Document, ClosingPutsTheLastTextFileIntoTheZipBeforeItReleasesTheLock) {
  rig.doc.CloseDocument();
  struct Seen {
    bool locked;
    std::int64_t entries;
  };
  std::optional<Seen> seen;  // when the last text file had first gone into the ZIP
  std::filesystem::path zip;
  rig.doc.SetArchiveFactory([&](const std::string& folder, std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) {
    zip = std::filesystem::path(folder) / "LuventoMessages.zip";
    return std::make_unique<WatchedArchive>(
        CLuventoDocMessageArchive::Factory(rig.clock)(folder, maxFileSize, maxArchiveSizeMB), [&] {
          if (seen) return;
          ComPtr<IKelALuventoProjectLock> other;
          const HRESULT hr = LockElsewhere(rig.project, other);
          if (SUCCEEDED(hr)) other->Unlock();
          seen = Seen{hr == suite::KELA_E_PROJECT_IN_USE, ZipEntries(zip)};
        });
  });
  ASSERT_EQ(rig.Open(), S_OK);
  rig.doc.AddToArchive("the last line before the close");
  rig.doc.CloseDocument();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->entries, 1);
  EXPECT_TRUE(seen->locked) << "the project was free before its last text file was in the ZIP";
}

// After a crash the ZIP was put back from a backup: the journal the crash left is not
// applied to it. The close says so in red, and the backup keeps its entries beside the
// last text file.
TEST_F(Document, AJournalOfAnotherZipIsSetAsideWithARedLineAndTheZipKeepsItsEntries) {
  rig.doc.CloseDocument();
  rig.doc.SetArchiveFactory(CLuventoDocMessageArchive::Factory(rig.clock));
  ASSERT_EQ(rig.Open(), S_OK);
  const std::filesystem::path folder = rig.Folder(), zip = folder / "LuventoMessages.zip";
  const auto write = [&](const std::filesystem::path& path, int entries) {
    const std::filesystem::path text = folder / "entry";
    CZipArchiveWriter writer;
    writer.Open(path.string());
    for (int i = 0; i < entries; ++i) {
      std::ofstream(text, std::ios::trunc) << path.filename().string() << " " << i << "\r\n";
      writer.AddFile(text.string(), "LuventoArc25010100000" + std::to_string(i) + ".txt", 1700000000);
      writer.Flush();
    }
    writer.Close();
    std::filesystem::remove(text);
  };
  write(zip, 3);
  ASSERT_EQ(CZipTailJournal(zip.string()).Keep(std::filesystem::file_size(zip) - 100), std::nullopt);
  write(folder / "backup.zip", 5);
  std::filesystem::rename(folder / "backup.zip", zip);
  rig.doc.AddToArchive("the last line before the close");
  rig.host.lines.clear();

  rig.doc.CloseDocument();
  EXPECT_EQ(ZipEntries(zip), 6);
  std::vector<RecordingBoxHost::Line> system;
  std::copy_if(rig.host.lines.begin(), rig.host.lines.end(), std::back_inserter(system),
               [](const auto& line) { return line.system; });
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0].colour, RGB(255, 0, 0));
  EXPECT_NE(system[0].text.find(zip.string() + ".journal was not applied"), std::string::npos) << system[0].text;
  std::size_t setAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    setAside += entry.path().filename().string().starts_with("LuventoMessages.zip.journal.foreign-");
  EXPECT_EQ(setAside, 1u);
}

TEST_F(Document, ATickTakesAtMostPvCmdPollCycleMaxPlusOnePackets) {
  struct Case {
    std::uint32_t max;
    std::size_t queued;
    std::size_t answered;
  };
  for (Case c : {Case{0, 5, 1}, Case{10, 30, 11}, Case{1000, 1200, 1001}, Case{1000, 7, 7}}) {
    rig.settings.pvCmdPollCycleMax = c.max;
    for (std::size_t i = 0; i < c.queued; ++i) rig.Post(1, rig.doc.GetConnectionStateGid());
    rig.doc.Tick();
    EXPECT_EQ(Drain(*rig.port).size(), c.answered) << "max " << c.max;
    rig.doc.EmptyPacketQueue();
  }
}

TEST_F(Document, ArrivingPacketsRaiseTheLoopsSignalUntilTheQueueIsEmpty) {
  CEventSignal arrival;
  rig.doc.SetPacketArrivalSignal(&arrival);
  rig.settings.pvCmdPollCycleMax = 0;
  EXPECT_FALSE(arrival.Clear());
  rig.Post(1, rig.doc.GetConnectionStateGid());
  rig.Post(1, rig.doc.GetConnectionStateGid());
  EXPECT_TRUE(arrival.Clear()) << "an append wakes the loop";
  // A pass bounded before the queue is empty asks for another pass at once.
  rig.doc.ProcessPackets();
  EXPECT_EQ(Drain(*rig.port).size(), 1u);
  EXPECT_TRUE(arrival.Clear());
  rig.doc.ProcessPackets();
  EXPECT_EQ(Drain(*rig.port).size(), 1u);
  EXPECT_FALSE(arrival.Clear()) << "nothing left: the loop sleeps";
  rig.doc.SetPacketArrivalSignal(nullptr);
}

TEST_F(Document, ClosingDiscardsQueuedPacketsUnprocessed) {
  CLuventoInstallation& inst = AddInstallation();
  const GUID red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
  for (int i = 0; i < 500; ++i) rig.Post(2, red, Variant(i % 100));
  rig.observer.updates.clear();
  rig.doc.CloseDocument();
  EXPECT_EQ(rig.observer.Types(), (std::vector<std::int32_t>{6, 1, 3})) << "no write was processed";
  EXPECT_TRUE(Drain(*rig.port).empty());
  ASSERT_EQ(rig.Open(), S_OK);
  rig.doc.Tick();
  EXPECT_TRUE(Drain(*rig.port).empty());
  EXPECT_EQ(rig.doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), 0);
}

TEST_F(Document, ReadsAreAnsweredWithBothValuesAndTheConnectionStateWithoutAnyInstallation) {
  rig.Post(4, rig.doc.GetConnectionStateGid());
  rig.doc.Tick();
  std::vector<SentPacket> sent = Drain(*rig.port);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::make_tuple(sent[0].kind, sent[0].code, sent[0].status, sent[0].state),
            std::make_tuple(std::int16_t{2}, 2, 192, 2));
  EXPECT_EQ(sent[0].value, Variant(std::int32_t{0}));
  EXPECT_EQ(sent[0].source, rig.project);

  CLuventoInstallation& inst = AddInstallation();
  CLuventoDataPoint& x = *inst.GetDataPointByType(LuventoTypeX);
  x.SetValue(420);
  CLuventoDataPoint& name = *inst.GetDataPointByType(LuventoTypeSequenceName);
  name.SetStringValue("warm");
  CLuventoDataPoint& red = *inst.GetDataPointByType(LuventoTypeRed);
  red.SetAccess(AccessRead);  // answered only with the write bit
  rig.Post(1, x.GetGid());
  rig.Post(3, name.GetGid());
  rig.Post(1, red.GetGid());
  rig.Post(1, CoCreateGuid());
  rig.doc.Tick();
  sent = Drain(*rig.port);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::make_tuple(sent[0].code, sent[0].status, sent[0].state, sent[0].dataPoint),
            std::make_tuple(3, 20, 1, x.GetGid()));
  EXPECT_EQ(sent[0].value, Variant(420.0));
  EXPECT_EQ(sent[0].valueTime, x.GetTimeStamp());
  EXPECT_EQ(sent[1].value, Variant("warm"));
}

TEST_F(Document, WritesThatMayNotOrCannotBeTakenChangeNothing) {
  CLuventoInstallation& inst = AddInstallation();
  CLuventoDataPoint& red = *inst.GetDataPointByType(LuventoTypeRed);
  CLuventoDataPoint& name = *inst.GetDataPointByType(LuventoTypeSequenceName);
  red.SetValue(10);
  name.SetStringValue("warm");
  struct Case {
    const char* what;
    GUID dataPoint;
    Variant value;
    std::uint32_t redAccess;
  };
  const Case cases[] = {
      {"no write right", red.GetGid(), Variant(55.0), AccessRead},
      {"data point of no installation", CoCreateGuid(), Variant(55.0), AccessWrite},
      {"null value", red.GetGid(), Variant::Null(), AccessWrite},
      {"text that is no number", red.GetGid(), Variant("bright"), AccessWrite},
      {"number for a text data point", name.GetGid(), Variant(3.0), AccessWrite},
  };
  for (const Case& c : cases) {
    red.SetAccess(c.redAccess);
    rig.observer.updates.clear();
    rig.Post(2, c.dataPoint, c.value);
    rig.doc.Tick();
    EXPECT_EQ(red.GetValue(), 10) << c.what;
    EXPECT_EQ(name.GetStringValue(), "warm") << c.what;
    EXPECT_TRUE(rig.observer.updates.empty()) << c.what;
    EXPECT_TRUE(Drain(*rig.port).empty()) << c.what;
  }
  // A write whose value is no packet value is ignored as well.
  ComPtr<IKelAPacketCarrier> carrier = rig.MakeCarrier(2, red.GetGid(), Variant());
  ComPtr<IKelAPacketList> list;
  ComPtr<IKelAPacket> packet;
  carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
  list->GetItem(0, packet.Put());
  packet->put_Value(Variant(77.0));
  rig.doc.PacketArrived(carrier.Get());
  rig.doc.Tick();
  EXPECT_EQ(red.GetValue(), 10);
}

TEST_F(Document, AWriteThatReachesNoBoxIsStoredClampedAndShownButNotEchoed) {
  CLuventoInstallation& inst = AddInstallation();
  CLuventoDataPoint& temperature = *inst.GetDataPointByType(LuventoTypeColorTemperature);
  rig.observer.updates.clear();
  rig.Post(2, temperature.GetGid(), Variant("1000"));
  rig.doc.Tick();
  EXPECT_EQ(temperature.GetValue(), 2000);
  EXPECT_TRUE(Drain(*rig.port).empty()) << "not connected: the box did not take it";
  ASSERT_EQ(rig.observer.updates.size(), 1u);
  EXPECT_EQ(rig.observer.updates[0].type, 50);
  EXPECT_EQ(rig.observer.updates[0].first, inst.GetGid());
  EXPECT_EQ(rig.observer.updates[0].second, temperature.GetGid());
}

// Whatever the station writes, the saved project file and its report copy stay
// well-formed for a strict parser, and what is kept is the repaired text.
TEST_F(Document, TextsWrittenOverTheStationAreSavedAsWellFormedXml) {
  CLuventoInstallation& inst = AddInstallation();
  CLuventoDataPoint& name = *inst.GetDataPointByType(LuventoTypeSequenceName);
  name.SetAccess(AccessReadWrite);
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string written, kept;
  } cases[] = {
      {"control character", "evening\x01", "evening"},
      {"invalid UTF-8", "K\xFC" "che", "K" + fffd + "che"},
      {"escape and NUL dropped, tab and line feed kept", std::string("a\x1B\tb\n\0c", 8), "a\tb\nc"},
      {"noncharacter U+FFFF, truncated sequence", "x\xEF\xBF\xBFy\xE2\x82", "y" + fffd + fffd},
  };
  cases[3].kept = "x" + cases[3].kept;
  const std::filesystem::path folder = rig.Folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.Post(2, name.GetGid(), Variant(c.written));
    rig.doc.Tick();
    EXPECT_EQ(name.GetStringValue(), c.kept);
    rig.doc.Save();
    for (const char* file : {"KelLuventoData.xml", "LuventoReport.xml"})
      EXPECT_EQ(StrictXmlErrors((folder / file).string()), "") << file;
  }
}

// The project's folder and the files that hold its enciphered passwords belong to the
// owner alone.
TEST_F(Document, ANewProjectsFolderAndFilesAreTheOwnersOnly) {
  AddInstallation().SetPassword("s3cret");
  rig.doc.Save();
  const auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const std::filesystem::path folder = rig.Folder();
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(folder / "KelLuventoData.xml"), 0600u);
  EXPECT_EQ(mode(folder / "LuventoReport.xml"), 0600u);
}

TEST_F(Document, ConnectingReportsTheStateThreeWaysOnlyWhenItChanges) {
  rig.doc.Connect();
  EXPECT_TRUE(Drain(*rig.port).empty()) << "no installation: still not connected";
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Luvento server connection established"});

  AddInstallation();
  rig.doc.Connect();
  std::vector<SentPacket> sent = Drain(*rig.port);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::make_tuple(sent[0].kind, sent[0].code, sent[0].state), std::make_tuple(std::int16_t{3}, 1, 1));
  EXPECT_EQ(std::make_tuple(sent[1].kind, sent[1].code, sent[1].status, sent[1].dataPoint),
            std::make_tuple(std::int16_t{2}, 1, 192, rig.doc.GetConnectionStateGid()));
  EXPECT_EQ(sent[1].value, Variant(std::int32_t{1}));
  EXPECT_EQ(rig.port->ConnectionState(), 1);
  EXPECT_TRUE(rig.doc.IsConnected());

  rig.Post(1, rig.doc.GetConnectionStateGid());
  rig.doc.Tick();
  sent = Drain(*rig.port);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value, Variant(std::int32_t{1}));
  EXPECT_EQ(sent[0].state, 1);

  rig.doc.Disconnect();
  sent = Drain(*rig.port);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::make_tuple(sent[0].kind, sent[0].code, sent[0].state), std::make_tuple(std::int16_t{3}, 2, 2));
  EXPECT_EQ(sent[1].value, Variant(std::int32_t{0}));
  EXPECT_EQ(rig.port->ConnectionState(), 2);
  EXPECT_EQ(rig.Texts().back(), "Luvento server connection terminated");
}

TEST_F(Document, SwitchingProjectsClosesTheOldOneAndALockedTargetEndsTheProgram) {
  const GUID first = rig.project;
  EXPECT_EQ(rig.suite.app.OpenProject(first), S_OK);
  EXPECT_EQ(rig.observer.Types().size(), 4u) << "the same project: nothing happens";

  const GUID hall = rig.suite.CreateProject("Hall");
  ASSERT_EQ(rig.suite.app.OpenProject(hall), S_OK);
  EXPECT_EQ(rig.doc.GetTitle(), "Hall");
  ComPtr<IKelALuventoProjectLock> other;
  EXPECT_EQ(LockElsewhere(first, other), S_OK) << "the first project was closed and unlocked";
  EXPECT_EQ(rig.suite.app.OpenProject(CoCreateGuid()), suite::KELA_E_NO_PROJECT);
  EXPECT_FALSE(rig.doc.HasProject());
  EXPECT_TRUE(rig.ui.quitCodes.empty()) << "a component error goes back to the caller";

  EXPECT_EQ(rig.suite.app.OpenProject(first), suite::KELA_E_PROJECT_IN_USE);
  EXPECT_EQ(rig.ui.boxes, std::vector<std::string>{"Current project is locked!"});
  EXPECT_EQ(rig.ui.quitCodes, std::vector<int>{-1});
  EXPECT_FALSE(rig.doc.HasProject());
  other->Unlock();
}

TEST_F(Document, CommandsRunOnlyWhileTheirRuleHolds) {
  rig.suite.app.RecomputeMayEdit();
  CLuventoInstallation& inst = AddInstallation();
  struct Case {
    unsigned id;
    bool noEdit, edit, selected, connected;
  };
  const Case cases[] = {
      {ID_FILE_SAVE, false, true, true, true},
      {ID_LUVENTO_NEW_INSTALLATION, false, true, true, true},
      {ID_LUVENTO_DELETE_INSTALLATION, false, false, true, false},
      {ID_LUVENTO_INSTALLATION_SETTINGS, false, false, true, false},
      {ID_LUVENTO_CONNECT, true, true, true, false},
      {ID_LUVENTO_DISCONNECT, false, false, false, true},
      {ID_LUVENTO_REPORT, true, true, true, true},
      {ID_LUVENTO_ARCHIVE_SETTINGS, false, true, true, true},
      {ID_LUVENTO_RESERVED_32860, true, true, true, true},
  };
  ASSERT_TRUE(rig.suite.app.GetMayEdit());
  for (const Case& c : cases) {
    rig.ui.selected = GUID_NULL;
    EXPECT_EQ(rig.doc.IsCommandEnabled(c.id), c.edit) << c.id << " with the edit right";
    rig.ui.selected = inst.GetGid();
    EXPECT_EQ(rig.doc.IsCommandEnabled(c.id), c.selected) << c.id << " with an installation selected";
    inst.Connect();
    EXPECT_EQ(rig.doc.IsCommandEnabled(c.id), c.connected) << c.id << " connected";
    inst.Disconnect();
  }
  rig.ui.selected = GUID_NULL;
  ASSERT_EQ(rig.suite.app.GetStationUser()->GetLoginPort().Logout(), S_OK);
  rig.suite.app.RecomputeMayEdit();
  for (const Case& c : cases) EXPECT_EQ(rig.doc.IsCommandEnabled(c.id), c.noEdit) << c.id << " without the edit right";
  EXPECT_EQ(rig.doc.OnCommand(ID_LUVENTO_DISCONNECT), S_FALSE) << "a posted command whose rule fails does nothing";
  EXPECT_TRUE(rig.Texts().empty());
}

TEST_F(Document, InstallationCommandsTakeTheDialogsFieldsWithTheRoomShownFromOne) {
  rig.suite.app.RecomputeMayEdit();
  rig.ui.installationInput = {"Foyer", "http://10.0.0.7/cmd", "admin", "pw", 9, false};
  rig.observer.updates.clear();
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_NEW_INSTALLATION), S_OK);
  ASSERT_EQ(rig.doc.GetInstallations().GetCount(), 1);
  CLuventoInstallation& inst = *rig.doc.GetInstallations().GetAt(0);
  EXPECT_EQ(std::make_tuple(inst.GetName(), inst.GetUrl(), inst.GetUserName(), inst.GetPassword(), inst.GetRoom()),
            std::make_tuple(std::string("Foyer"), std::string("http://10.0.0.7/cmd"), std::string("admin"),
                            std::string("pw"), 7u));
  EXPECT_EQ(rig.observer.Types(), std::vector<std::int32_t>{1});

  rig.ui.selected = inst.GetGid();
  rig.ui.installationInput = {"Hall", "h", "", "", 0, true};
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_OK);
  EXPECT_EQ(rig.ui.shownInstallation.room, 8u);
  EXPECT_EQ(std::make_tuple(inst.GetName(), inst.GetRoom(), inst.GetAllRooms()),
            std::make_tuple(std::string("Hall"), 0u, true));
  EXPECT_EQ(rig.ui.treeRedraws, 1);
  // A password written into the address is the one kept, as the dialog's Test used it.
  rig.ui.installationInput = {"Hall", "http://admin:secret@10.0.0.8/cmd", "", "", 1, false};
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_OK);
  EXPECT_EQ(std::make_tuple(inst.GetUrl(), inst.GetPassword()),
            std::make_tuple(std::string("http://admin@10.0.0.8/cmd"), std::string("secret")));

  rig.ui.answer = ILuventoDocUserInterface::kNo;
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_DELETE_INSTALLATION), S_OK);
  EXPECT_EQ(rig.ui.boxes.back(), "Delete installation 'Hall'?");
  EXPECT_EQ(rig.doc.GetInstallations().GetCount(), 1);
  rig.ui.answer = ILuventoDocUserInterface::kYes;
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_DELETE_INSTALLATION), S_OK);
  EXPECT_EQ(rig.doc.GetInstallations().GetCount(), 0);
}

TEST_F(Document, SettingsPropertiesArchiveAndReportCommands) {
  rig.suite.app.RecomputeMayEdit();
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_SETTINGS), S_OK);
  EXPECT_TRUE(rig.doc.GetConnectAtStart());

  rig.ui.authorInput = "Ada";
  rig.ui.descriptionInput = "Ground floor";
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_PROJECT_PROPERTIES), S_OK);
  ComPtr<IKelALuventoProjectInfo> record;
  ASSERT_EQ(rig.doc.GetProjectModel()->GetProjectInfo(record.Put()), S_OK);
  std::string author, description;
  record->GetAuthor(&author);
  record->GetDescription(&description);
  EXPECT_EQ(author + "/" + description, "Ada/Ground floor");

  rig.ui.fileSizeInput = 250000;
  rig.ui.archiveSizeInput = 20;
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_ARCHIVE_SETTINGS), S_OK);
  EXPECT_EQ(rig.settings.maxFileSize, 250000u);
  EXPECT_EQ(rig.settings.maxArchiveSize, 20u);

  AddInstallation().SetPassword("secret");
  rig.doc.Save();
  TempDir reports;
  rig.settings.reportHtmlPath = reports.Str();
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK);
  ASSERT_EQ(rig.ui.reports, std::vector<std::string>{(reports.Path() / "LuventoReport.xml").string()});
  std::string copy = ReadFile(reports.Path() / "LuventoReport.xml");
  EXPECT_NE(copy.find("PASSWORD=\"\""), std::string::npos) << "the report folder's copy carries no password";
  EXPECT_EQ(ReadFile(std::filesystem::path(rig.Folder()) / "LuventoReport.xml").find("PASSWORD=\"\""),
            std::string::npos);
}

// The report shows the project as it is now: a project never saved has one, and a change
// not yet saved is in it. Making the report saves nothing.
TEST_F(Document, TheReportShowsTheProjectAsItIsNowSavedOrNot) {
  rig.suite.app.RecomputeMayEdit();
  const std::filesystem::path file = std::filesystem::path(rig.Folder()) / "KelLuventoData.xml";
  ASSERT_FALSE(std::filesystem::exists(file)) << "the project is to be one never saved";
  TempDir reports;
  rig.settings.reportHtmlPath = reports.Str();
  const std::filesystem::path copy = reports.Path() / "LuventoReport.xml";
  CLuventoInstallation& inst = AddInstallation();
  inst.SetName("Foyer");
  inst.SetPassword("secret");
  rig.host.lines.clear();

  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK) << ::testing::PrintToString(rig.Texts());
  EXPECT_EQ(rig.ui.reports, std::vector<std::string>{copy.string()});
  EXPECT_NE(ReadFile(copy).find("NAME=\"Foyer\""), std::string::npos);
  EXPECT_NE(ReadFile(copy).find("PASSWORD=\"\""), std::string::npos);
  EXPECT_EQ(StrictXmlErrors(copy.string()), "");
  EXPECT_FALSE(std::filesystem::exists(file)) << "the report saved the project";
  EXPECT_TRUE(rig.host.lines.empty()) << ::testing::PrintToString(rig.Texts());

  ASSERT_EQ(rig.doc.Save(), S_OK);
  inst.SetName("Hall");
  ASSERT_EQ(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK);
  EXPECT_NE(ReadFile(copy).find("NAME=\"Hall\""), std::string::npos) << "the report shows the saved file";
  EXPECT_EQ(ReadFile(file).find("NAME=\"Hall\""), std::string::npos);
}

}  // namespace

namespace {

// The VALUE the project file holds for a data point, as written ("30.000"); empty when
// the data point is not in the file.
std::string SavedValue(const std::filesystem::path& file, const GUID& dataPoint) {
  const std::string text = ReadFile(file);
  const std::size_t at = text.find("GID=\"" + dataPoint.ToString36() + "\" VLTYPE=");
  if (at == std::string::npos) return {};
  const std::size_t value = text.find("VALUE=\"", at);
  if (value == std::string::npos) return {};
  return text.substr(value + 7, text.find('"', value + 7) - value - 7);
}

ino_t InodeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A write the station made is on the disk at most "SaveDelay" after it was made, even
// while writes never stop; the writes of that time go into one save, and nothing is
// written while nothing changes.
TEST_F(Document, WritesReachTheFileWithinTheSaveDelayInOneSaveAndNothingIsWrittenWhileNothingChanges) {
  rig.settings.saveDelayMs = 1000;
  CLuventoInstallation& inst = AddInstallation();
  const GUID red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
  ASSERT_EQ(rig.doc.Save(), S_OK);
  const std::filesystem::path file = std::filesystem::path(rig.Folder()) / "KelLuventoData.xml";
  const std::filesystem::path copy = std::filesystem::path(rig.Folder()) / "LuventoReport.xml";
  const auto settle = [&] {
    rig.doc.Tick();
    rig.doc.FinishBackgroundSaves();
  };

  // Every 300 ms a new value, for three seconds: the file is never more than the delay
  // behind, although the changes never pause.
  ino_t inode = InodeOf(file);
  int saves = 0;
  for (int step = 1; step <= 10; ++step) {
    rig.Post(2, red, Variant(double(step)));
    settle();
    const ino_t now = InodeOf(file);
    if (now != inode) ++saves;
    inode = now;
    const int elapsedMs = (step - 1) * 300;  // since the first write
    // The value of the write a delay ago at the latest is in the file.
    if (elapsedMs >= 1000) {
      const double saved = std::stod(SavedValue(file, red));
      EXPECT_GE(saved, double(step) - 4) << "at " << elapsedMs << " ms";
    }
    rig.clock.AdvanceMs(300);
  }
  settle();
  EXPECT_EQ(saves, 2) << "one save per delay, not one per write";
  rig.clock.AdvanceMs(1000);
  settle();
  EXPECT_EQ(SavedValue(file, red), "10.000");
  EXPECT_EQ(rig.host.lines.end(), std::find_if(rig.host.lines.begin(), rig.host.lines.end(),
                                               [](const auto& l) { return l.colour == RGB(255, 0, 0); }));

  inode = InodeOf(file);
  rig.clock.AdvanceMs(5000);
  settle();
  EXPECT_EQ(InodeOf(file), inode) << "no change, no save";

  // The copy beside the file follows at most once a minute (a large project's save writes
  // the file alone), and always on a full save.
  rig.Post(2, red, Variant(11.0));
  settle();
  rig.clock.AdvanceMs(1000);
  settle();
  EXPECT_EQ(SavedValue(file, red), "11.000");
  EXPECT_NE(SavedValue(copy, red), "11.000") << "the copy stays as the first background save wrote it";
  rig.clock.AdvanceMs(60000);
  rig.Post(2, red, Variant(12.0));
  settle();
  rig.clock.AdvanceMs(1000);
  settle();
  EXPECT_EQ(ReadFile(copy), ReadFile(file)) << "a minute later the copy follows, byte-identical";
  rig.Post(2, red, Variant(13.0));
  ASSERT_EQ(rig.doc.Save(), S_OK);
  EXPECT_EQ(ReadFile(copy), ReadFile(file));
}

// A background save that fails (a full disk) is tried again, after 1 s, 2 s, 4 s ... up to
// 30 s, until it succeeds: once there is room the acknowledged value reaches the file
// without any further change. Meanwhile the project counts as unsaved; one red line says
// when the failures start, one line when the project is saved again.
TEST_F(Document, AFailedBackgroundSaveIsTriedAgainUntilItSucceeds) {
  rig.settings.saveDelayMs = 1000;
  CLuventoInstallation& inst = AddInstallation();
  const GUID red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
  const std::filesystem::path folder = rig.Folder();
  const std::filesystem::path file = folder / "KelLuventoData.xml";
  FullFileSystem full(folder);
  rig.host.lines.clear();
  std::uint64_t elapsedMs = 0;
  const auto runUntil = [&](std::uint64_t ms) {
    for (; elapsedMs < ms; elapsedMs += 50) {
      rig.clock.AdvanceMs(50);
      rig.doc.Tick();
      rig.doc.FinishBackgroundSaves();
    }
  };
  rig.Post(2, red, Variant(42.0));
  rig.doc.Tick();
  runUntil(1100);  // the first save, due after the delay, fails
  EXPECT_TRUE(rig.doc.HasUnsavedChanges());
  runUntil(4100);  // tried again after 1 s and 2 s
  EXPECT_TRUE(rig.doc.HasUnsavedChanges()) << "still not on the disk";
  EXPECT_NE(SavedValue(file, red), "42.000");
  full.MakeRoom();
  runUntil(7900);
  EXPECT_TRUE(rig.doc.HasUnsavedChanges()) << "the next try comes 4 s after the last";
  runUntil(8200);
  EXPECT_FALSE(rig.doc.HasUnsavedChanges());
  EXPECT_EQ(SavedValue(file, red), "42.000");

  std::vector<std::string> redLines, savedAgain;
  for (const auto& l : rig.host.lines) {
    if (l.system && l.colour == RGB(255, 0, 0)) redLines.push_back(l.text);
    if (l.system && l.text.find("again; no change was lost") != std::string::npos) savedAgain.push_back(l.text);
  }
  ASSERT_EQ(redLines.size(), 1u) << ::testing::PrintToString(redLines);
  EXPECT_NE(redLines[0].find("tried again until it succeeds"), std::string::npos) << redLines[0];
  EXPECT_EQ(savedAgain.size(), 1u);
}

// The wall clock moved an hour either way (by hand, or NTP after a boot) in the tick that
// takes a change and a fade write: the change is on the disk within "SaveDelay", and the
// fade keeps its pace, neither standing for an hour nor jumping to its end.
class DocumentAcrossAClockJump : public Document, public ::testing::WithParamInterface<int> {};

TEST_P(DocumentAcrossAClockJump, SavesWithinTheDelayAndFadesKeepTheirPace) {
  LoopbackBoxServer box = LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(0));
  rig.settings.saveDelayMs = 1000;
  CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
  inst.SetUrl(box.Url());
  inst.Connect();
  const GUID red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
  const GUID lightness = inst.GetDataPointByType(LuventoTypeLightness)->GetGid();
  const std::filesystem::path file = std::filesystem::path(rig.Folder()) / "KelLuventoData.xml";
  ASSERT_EQ(rig.doc.Save(), S_OK);
  ASSERT_EQ(rig.port->WriteDataPoint(red, Variant(42.0)), S_OK);
  ASSERT_EQ(rig.port->WriteDataPoint(lightness, Variant(100.0), 10000), S_OK);
  CKelLuventoProjectChannel::For(rig.project)->ToProgram().WaitDelivered();
  const std::int64_t jump = GetParam() * 3600LL * static_cast<std::int64_t>(filetime::kPerSecond);
  rig.clock.Set(static_cast<FileTime>(static_cast<std::int64_t>(rig.clock.Now()) + jump));
  const auto run = [&](std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 50) {
      rig.clock.AdvanceMs(50);
      rig.doc.Tick();
      rig.host.DriveUntil([&] { return !inst.IsIdle(); });
    }
    rig.doc.FinishBackgroundSaves();
  };
  const auto value = [&] { return inst.GetDataPointByType(LuventoTypeLightness)->GetValue(); };
  run(1100);
  EXPECT_EQ(SavedValue(file, red), "42.000") << "saved within the delay";
  EXPECT_LT(value(), 100) << "the fade did not jump to its end";
  EXPECT_TRUE(rig.doc.Fades().IsFading(inst.GetGid()));
  run(4000);
  EXPECT_GT(value(), 0) << "the fade did not stand still";
  EXPECT_LT(value(), 100);
  run(5500);
  EXPECT_EQ(value(), 100);
  EXPECT_FALSE(rig.doc.Fades().IsFading(inst.GetGid()));
}

INSTANTIATE_TEST_SUITE_P(Hours, DocumentAcrossAClockJump, ::testing::Values(-1, 1), [](const auto& info) {
  return info.param < 0 ? std::string("Back") : std::string("Forward");
});

// A background save that cannot be written says so once, with the system's reason,
// and again only after a save went through.
TEST_F(Document, ABackgroundSaveThatFailsIsToldOnceWithItsReason) {
  rig.settings.saveDelayMs = 1000;
  CLuventoInstallation& inst = AddInstallation();
  const GUID red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
  const std::filesystem::path folder = rig.Folder();
  FullFileSystem full(folder);
  const std::string reason = full.Mounted() ? std::strerror(ENOSPC) : std::strerror(EFBIG);
  rig.host.lines.clear();
  for (int i = 0; i < 3; ++i) {
    rig.Post(2, red, Variant(double(20 + i)));
    rig.doc.Tick();
    rig.clock.AdvanceMs(1000);
    rig.doc.Tick();
    rig.doc.FinishBackgroundSaves();
  }
  std::vector<std::string> red_lines;
  for (const auto& l : rig.host.lines)
    if (l.system && l.colour == RGB(255, 0, 0)) red_lines.push_back(l.text);
  ASSERT_EQ(red_lines.size(), 1u) << ::testing::PrintToString(red_lines);
  EXPECT_NE(red_lines[0].find((folder / "KelLuventoData.xml").string()), std::string::npos) << red_lines[0];
  EXPECT_NE(red_lines[0].find(reason), std::string::npos) << red_lines[0];
}

// Values that cannot be a colour and sequence names longer than a file name are refused
// whole: a red line that does not repeat the value, nothing stored, nothing echoed.
TEST_F(Document, NonFiniteValuesAndOverlongSequenceNamesAreRefusedWithARedLine) {
  CLuventoInstallation& inst = AddInstallation();
  CLuventoDataPoint& red = *inst.GetDataPointByType(LuventoTypeRed);
  CLuventoDataPoint& name = *inst.GetDataPointByType(LuventoTypeSequenceName);
  red.SetValue(10);
  name.SetStringValue("warm");
  struct Case {
    const char* what;
    GUID dataPoint;
    Variant value;
    bool refused;
  };
  const Case cases[] = {
      {"NaN", red.GetGid(), Variant(std::nan("")), true},
      {"NaN as text", red.GetGid(), Variant("nan"), true},
      {"infinity", red.GetGid(), Variant(HUGE_VAL), true},
      {"minus infinity as text", red.GetGid(), Variant("-inf"), true},
      {"256-byte name", name.GetGid(), Variant(std::string(256, 'n')), true},
      {"300-byte name", name.GetGid(), Variant(std::string(300, 'n')), true},
      {"255-byte name", name.GetGid(), Variant(std::string(255, 'n')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.host.lines.clear();
    rig.observer.updates.clear();
    rig.Post(2, c.dataPoint, c.value);
    rig.doc.Tick();
    if (!c.refused) {
      EXPECT_EQ(name.GetStringValue(), std::string(255, 'n'));
      continue;
    }
    EXPECT_EQ(red.GetValue(), 10);
    EXPECT_EQ(name.GetStringValue(), "warm");
    EXPECT_TRUE(rig.observer.updates.empty());
    EXPECT_TRUE(Drain(*rig.port).empty());
    ASSERT_EQ(rig.host.lines.size(), 1u);
    EXPECT_TRUE(rig.host.lines[0].system);
    EXPECT_EQ(rig.host.lines[0].colour, RGB(255, 0, 0));
    EXPECT_LT(rig.host.lines[0].text.size(), 120u) << rig.host.lines[0].text;
    EXPECT_EQ(rig.host.lines[0].text.find("nnnnnnnn"), std::string::npos) << "no echo of the name";
  }
}

// For the service: a project file that does not load is neither opened nor moved nor
// overwritten, the lock is free again and the reason is told.
TEST_F(Document, WhenUnreadableFilesAreRefusedTheFileStaysInPlaceAndTheProjectIsNotOpened) {
  const std::filesystem::path folder = rig.Folder();
  const std::string file = (folder / "KelLuventoData.xml").string();
  rig.doc.CloseDocument();
  std::ofstream(file) << "<PVPROJECT><LUVENTO>";
  rig.doc.SetRefuseUnreadableProject(true);
  rig.host.lines.clear();
  EXPECT_TRUE(FAILED(rig.Open()));
  EXPECT_FALSE(rig.doc.HasProject());
  EXPECT_NE(rig.doc.GetLastLoadError().find(file), std::string::npos) << rig.doc.GetLastLoadError();
  ASSERT_EQ(rig.host.lines.size(), 1u);
  EXPECT_EQ(rig.host.lines[0].text, rig.doc.GetLastLoadError());
  EXPECT_EQ(rig.doc.CloseDocument(), S_OK);
  EXPECT_EQ(ReadFile(file), "<PVPROJECT><LUVENTO>");
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with("KelLuventoData.xml.damaged-")) << entry.path();
  ComPtr<IKelALuventoProjectLock> lock;
  EXPECT_EQ(LockElsewhere(rig.project, lock), S_OK) << "the lock was let go";
}

// A project folder that cannot be written is not "locked": the message says why.
TEST_F(Document, AProjectThatCannotBeLockedForAnotherReasonIsNotCalledLocked) {
  const std::filesystem::path folder = rig.Folder();
  rig.doc.CloseDocument();
  std::filesystem::remove(folder / ".lock");
  rig.ui.boxes.clear();
  {
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.Holds()) GTEST_SKIP() << "no read-only folder on this machine: " << readOnly.Problem();
    EXPECT_TRUE(FAILED(rig.Open()));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].find(readOnly.Cause()), std::string::npos) << rig.ui.boxes[0];
  }
  EXPECT_EQ(rig.ui.boxes[0].find("locked!"), std::string::npos) << rig.ui.boxes[0];
}

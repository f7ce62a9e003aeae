// The road of a colour change end to end: the visualisation port of the embedded suite
// writes and reads data points, the suite's thread delivers them to the document, the
// tick answers them and the box is a real HTTP server.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoxServerTest.h"
#include "DocRig.h"

namespace {

using namespace testing_support;

class DocumentPeer : public BoxServerTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(sequences.Path());
    rig.host.control = &service;
    service.SetDocument(&rig.doc);
    ASSERT_EQ(rig.Open(), S_OK);
  }
  void TearDown() override { service.SetDocument(nullptr); }

  CLuventoInstallation& AddConnectedInstallation() {
    CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
    inst.SetUrl(server->OpenUrl());
    inst.SetRoom(2);
    rig.doc.Connect();
    Drain(*rig.port);  // the connection reports
    return inst;
  }
  GUID Gid(CLuventoInstallation& inst, int type) { return inst.GetDataPointByType(type)->GetGid(); }
  // An installation playing the two-step sequence "warm" when the project closes (and so
  // saves); its GID.
  GUID CloseWhileASequencePlays() {
    sequences.Write("warm", "100;80;0;0;;;;;;1\n0;0;100;0;;;;;;1\n");
    CLuventoInstallation& inst = AddConnectedInstallation();
    EXPECT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeSequenceName), Variant("warm")), S_OK);
    EXPECT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeStartSequence), Variant(std::int32_t{1})), S_OK);
    EXPECT_TRUE(TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport()));
    EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 1);
    const GUID gid = inst.GetGid();
    EXPECT_EQ(rig.doc.CloseDocument(), S_OK);
    return gid;
  }

  DocRig rig;
  TempDir sequences;
  CLuventoSequenceService service{sequences.Str(), rig.host, rig.clock};
};

TEST_F(DocumentPeer, TheConnectionStateIsAnsweredWithNoInstallationAtAll) {
  ASSERT_EQ(rig.port->ReadDataPoint(rig.doc.GetConnectionStateGid()), S_OK);
  std::optional<SentPacket> answer = TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport());
  ASSERT_TRUE(answer);
  EXPECT_EQ(std::make_tuple(answer->code, answer->status), std::make_tuple(2, 192));
  EXPECT_EQ(answer->value, Variant(std::int32_t{0}));
}

TEST_F(DocumentPeer, WritingRedSendsTheColourGroupAndEchoesTheValue) {
  CLuventoInstallation& inst = AddConnectedInstallation();
  inst.GetDataPointByType(LuventoTypeWhite)->SetValue(5);
  rig.observer.updates.clear();
  std::size_t mark = server->Mark();
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeRed), Variant(std::int32_t{80})), S_OK);
  std::optional<SentPacket> echo = TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport());
  ASSERT_TRUE(echo);
  EXPECT_EQ(std::make_tuple(echo->kind, echo->code, echo->status, echo->state, echo->dataPoint),
            std::make_tuple(std::int16_t{2}, 1, 192, 1, Gid(inst, LuventoTypeRed)));
  EXPECT_EQ(echo->value, Variant(80.0));
  std::vector<AccessLogLine> lines = server->LinesSince(mark, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Query(), "Room=2&R=80&G=0&B=0&W=5");
  ASSERT_EQ(rig.observer.updates.size(), 1u);
  EXPECT_EQ(rig.observer.updates[0].type, 50);
  EXPECT_EQ(rig.observer.updates[0].first, inst.GetGid());
  EXPECT_EQ(rig.observer.updates[0].second, Gid(inst, LuventoTypeRed));
}

TEST_F(DocumentPeer, AWriteWithoutTheWriteRightReachesNeitherTheBoxNorTheViews) {
  CLuventoInstallation& inst = AddConnectedInstallation();
  inst.GetDataPointByType(LuventoTypeAcv)->SetAccess(AccessRead);
  rig.observer.updates.clear();
  std::size_t mark = server->Mark();
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeAcv), Variant(std::int32_t{60})), S_OK);
  // A write behind it shows when the first has been processed.
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeLightness), Variant(std::int32_t{30})), S_OK);
  std::optional<SentPacket> echo = TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport());
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->dataPoint, Gid(inst, LuventoTypeLightness));
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 0);
  std::vector<AccessLogLine> lines = server->LinesSince(mark, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Query(), "Room=2&Lightness=30");
  ASSERT_EQ(rig.observer.updates.size(), 1u);
  EXPECT_EQ(rig.observer.updates[0].second, Gid(inst, LuventoTypeLightness));
}

TEST_F(DocumentPeer, AReadIsAnsweredWithCode3Status20AndTheValue) {
  CLuventoInstallation& inst = AddConnectedInstallation();
  inst.GetDataPointByType(LuventoTypeY)->SetValue(333);
  std::size_t mark = server->Mark();
  ASSERT_EQ(rig.port->ReadDataPoint(Gid(inst, LuventoTypeY), 1), S_OK);
  std::optional<SentPacket> answer = TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport());
  ASSERT_TRUE(answer);
  EXPECT_EQ(std::make_tuple(answer->code, answer->status, answer->dataPoint),
            std::make_tuple(3, 20, Gid(inst, LuventoTypeY)));
  EXPECT_EQ(answer->value, Variant(333.0));
  // Reading never asks the box; a write afterwards is the only request.
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeExt), Variant(true)), S_OK);
  ASSERT_TRUE(TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport()));
  std::vector<AccessLogLine> lines = server->LinesSince(mark, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Query(), "Room=2&LBManual=1");
}

TEST_F(DocumentPeer, WritingStartSequenceStartsTheNamedSequence) {
  sequences.Write("warm", "100;80;0;0;;;;;;1\n");
  CLuventoInstallation& inst = AddConnectedInstallation();
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeSequenceName), Variant("warm")), S_OK);
  ASSERT_EQ(rig.port->WriteDataPoint(Gid(inst, LuventoTypeStartSequence), Variant(std::int32_t{1})), S_OK);
  std::optional<SentPacket> echo = TickUntilAnswer(rig.doc, *rig.port, rig.host.GetBoxTransport());
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->dataPoint, Gid(inst, LuventoTypeStartSequence)) << "the name is stored, never sent";
  EXPECT_EQ(echo->value, Variant(1.0));
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 1);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetInstallationGid(), inst.GetGid());
  EXPECT_EQ(rig.Texts().back(), "Sequence '" + sequences.Str() + "/warm' started");

  // A second later the first step reaches the box.
  std::size_t mark = server->Mark();
  rig.clock.AdvanceMs(1000);
  rig.doc.Tick();
  EXPECT_EQ(server->LinesSince(mark, 1).at(0).Query(), "Room=2&R=100&G=80&B=0&W=0");
}

// One that cannot start again (its file is gone) says so in red and shows stopped.
TEST_F(DocumentPeer, ASequenceThatCannotResumeSaysSo) {
  const GUID gid = CloseWhileASequencePlays();
  ASSERT_FALSE(HasFailure());
  std::filesystem::remove(sequences.Path() / "warm");
  ASSERT_EQ(rig.Open(), S_OK);
  CLuventoInstallation* reopened = rig.doc.GetInstallations().Find(gid);
  ASSERT_TRUE(reopened);

  rig.doc.Connect();
  EXPECT_EQ(reopened->GetDataPointByType(LuventoTypeStartSequence)->GetValue(), 0);
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 0);
  const std::vector<std::string> texts = rig.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Error: Sequence 'warm' was running on '" + reopened->GetName() +
                          "' when the project was saved and could not be started again."),
            texts.end());
}

// A sequence running when the project was saved plays again once the project connects
// after a restart; until then it shows stopped.
TEST_F(DocumentPeer, ASequenceRunningAtTheSaveResumesWhenTheReopenedProjectConnects) {
  // Quit and start again: the close saves.
  const GUID gid = CloseWhileASequencePlays();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(rig.Open(), S_OK);
  CLuventoInstallation* reopened = rig.doc.GetInstallations().Find(gid);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetDataPointByType(LuventoTypeStartSequence)->GetValue(), 0) << "nothing plays yet";
  EXPECT_EQ(reopened->GetDataPointByType(LuventoTypeSequenceName)->GetValueText(), "warm");
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 0);

  const std::size_t mark = server->Mark();
  rig.host.lines.clear();
  rig.doc.Connect();
  EXPECT_EQ(reopened->GetDataPointByType(LuventoTypeStartSequence)->GetValue(), 1);
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 1);
  const std::vector<std::string> texts = rig.Texts();
  EXPECT_NE(
      std::find(texts.begin(), texts.end(),
                "Sequence 'warm' resumed on '" + reopened->GetName() + "': it was running when the project was saved"),
      texts.end());
  // Where it is: before the first step, then after it, with the time to the next.
  auto progress = rig.doc.GetSequenceProgress(gid);
  ASSERT_TRUE(progress);
  EXPECT_EQ(std::make_tuple(progress->step, progress->count, progress->secondsToNext, progress->paused),
            std::make_tuple(0, 2, std::optional<std::int64_t>(1), false));
  // The first step reaches the box a second later.
  rig.clock.AdvanceMs(1000);
  rig.doc.Tick();
  EXPECT_EQ(server->LinesSince(mark, 1).at(0).Query(), "Room=2&R=100&G=80&B=0&W=0");
  progress = rig.doc.GetSequenceProgress(gid);
  ASSERT_TRUE(progress);
  EXPECT_EQ(std::make_tuple(progress->step, progress->count, progress->secondsToNext),
            std::make_tuple(1, 2, std::optional<std::int64_t>(1)));
  EXPECT_EQ(progress->file, sequences.Str() + "/warm");
  EXPECT_FALSE(rig.doc.GetSequenceProgress(CoCreateGuid()));
  // Connecting again does not start it anew.
  rig.doc.Connect();
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 1);
}

}  // namespace

// Packets: FIFO lists, and delivery by the project's packet source and the station on
// threads of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "RecordingPacketListener.h"
#include "SuiteTestSupport.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjectSource.h"
#include "suite/IKelAPacketValue.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelVisualisationPort.h"

using namespace KELLUVENTOOBJECTS;
using namespace std::chrono_literals;

namespace {

using RecordingListener = testing_support::RecordingPacketListener;

ComPtr<IKelAPacket> NewPacket(std::int32_t code) {
  ComPtr<IKelAPacket> p;
  EXPECT_EQ(CoCreateInstance(suite::CLSID_KelAPacket, p), S_OK);
  p->put_Code(code);
  return p;
}

class PacketDeliveryTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    ComPtr<IKelALuventoProjectProcess> process;
    CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
    ComPtr<IKelALuventoProject> project;
    ASSERT_EQ(process->CreateProject(Root().Get(), "Office.Luvento", "", "", 0, project.Put()), S_OK);
    ComPtr<IKelALuventoProjectInfo> info;
    project->GetProjectInfo(info.Put());
    info->GetId(&gid_);
    project_ = project;
    ASSERT_EQ(project.As(source_), S_OK);
  }
  GUID gid_;
  ComPtr<IKelALuventoProject> project_;
  ComPtr<IKelALuventoProjectSource> source_;
};

TEST_F(PacketDeliveryTest, PacketListIsFirstInFirstOut) {
  ComPtr<IKelAPacketList> a, b;
  ASSERT_EQ(CoCreateInstance(suite::CLSID_KelAPacketList, a), S_OK);
  ASSERT_EQ(CoCreateInstance(suite::CLSID_KelAPacketList, b), S_OK);
  std::int16_t empty = 0;
  a->IsEmpty(&empty);
  EXPECT_EQ(empty, 1);
  a->Add(NewPacket(1).Get());
  b->Add(NewPacket(2).Get());
  b->Add(NewPacket(3).Get());
  ASSERT_EQ(a->Append(b.Get()), S_OK);
  for (std::int32_t expected : {1, 2, 3}) {
    ComPtr<IKelAPacket> p;
    ASSERT_EQ(a->TakeFirst(p.Put()), S_OK);
    std::int32_t code = 0;
    p->get_Code(&code);
    EXPECT_EQ(code, expected);
  }
  a->IsEmpty(&empty);
  EXPECT_EQ(empty, 1);
}

TEST_F(PacketDeliveryTest, WriteRequestArrivesOnAnotherThreadWithItsValue) {
  auto listener = MakeCom<RecordingListener>();
  std::uint32_t cookie = 0;
  ASSERT_EQ(source_->Advise(listener.Get(), &cookie), S_OK);
  CKelVisualisationPort port(gid_, clock_);
  GUID dp = CoCreateGuid();
  ASSERT_EQ(port.WriteDataPoint(dp, Variant(55.5)), S_OK);
  ASSERT_TRUE(listener->WaitFor(1));
  auto seen = listener->Packets();
  EXPECT_NE(seen[0].thread, std::this_thread::get_id());
  EXPECT_EQ(seen[0].code, 2);
  ComPtr<IKelAPacketValue> value;
  ASSERT_EQ(seen[0].value.GetType(), Variant::Type::Interface);
  ASSERT_EQ(seen[0].value.Interface().As(value), S_OK);
  Variant inner;
  value->get_Value(&inner);
  EXPECT_EQ(inner, Variant(55.5));
  EXPECT_EQ(source_->Unadvise(cookie), S_OK);
}

TEST_F(PacketDeliveryTest, UnadvisedListenerAndEmptyCarriersReceiveNothing) {
  auto leaving = MakeCom<RecordingListener>();
  auto staying = MakeCom<RecordingListener>();
  std::uint32_t leavingCookie = 0, stayingCookie = 0;
  source_->Advise(leaving.Get(), &leavingCookie);
  source_->Advise(staying.Get(), &stayingCookie);
  CKelVisualisationPort port(gid_, clock_);
  port.ReadDataPoint(CoCreateGuid(), 1);
  ASSERT_TRUE(leaving->WaitFor(1));
  ASSERT_EQ(source_->Unadvise(leavingCookie), S_OK);

  // An empty list, then a read with code 4: the staying listener sees only the read,
  // which is delivered after the empty carrier would have been.
  ComPtr<IKelAPacketList> empty;
  CoCreateInstance(suite::CLSID_KelAPacketList, empty);
  port.SendList(empty.Get());
  port.ReadDataPoint(CoCreateGuid(), 4);
  ASSERT_TRUE(staying->WaitFor(2));
  auto seen = staying->Packets();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].code, 4);
  EXPECT_EQ(leaving->Packets().size(), 1u);
  EXPECT_EQ(source_->Unadvise(leavingCookie), E_INVALIDARG);
  source_->Unadvise(stayingCookie);
}

TEST_F(PacketDeliveryTest, WhatTheProgramSendsReachesThePort) {
  CKelVisualisationPort port(gid_, clock_);
  auto list = MakeCom<CKelAPacketList>();
  list->Add(NewPacket(1).Get());
  auto carrier = MakeCom<CKelAPacketCarrier>();
  carrier->PutList(list.Get());
  ASSERT_EQ(project_->Send(carrier.Get()), S_OK);
  ComPtr<IKelAPacket> got = port.WaitForPacket(5s);
  ASSERT_TRUE(got);
  std::int32_t code = 0;
  got->get_Code(&code);
  EXPECT_EQ(code, 1);

  EXPECT_EQ(port.ConnectionState(), suite::kNotConnected);
  ASSERT_EQ(source_->SetConnectionState(suite::kConnected), S_OK);
  EXPECT_EQ(port.ConnectionState(), suite::kConnected);
  EXPECT_EQ(source_->SetConnectionState(7), E_INVALIDARG);
}

}  // namespace

namespace {

HRESULT SendPackets(CKelLuventoProjectChannel& channel, std::size_t count) {
  auto list = MakeCom<CKelAPacketList>();
  for (std::size_t i = 0; i < count; ++i) {
    auto packet = MakeCom<CKelAPacket>();
    packet->put_Code(static_cast<std::int32_t>(i));
    list->Add(packet.Get());
  }
  auto carrier = MakeCom<CKelAPacketCarrier>();
  carrier->PutList(list.Get());
  return channel.SendToVisualisation(carrier.Get());
}

}  // namespace

// What the program sends is kept only while someone reads it, and never without bound.
TEST(ProjectChannel, KeepsPacketsOnlyForAnAttachedConsumerAndWithinItsBound) {
  const GUID project = CoCreateGuid();
  auto channel = CKelLuventoProjectChannel::For(project);
  ASSERT_EQ(SendPackets(*channel, 3), S_OK);
  EXPECT_EQ(channel->InboxSize(), 0u);
  {
    CKelVisualisationPort port(project);
    ASSERT_EQ(SendPackets(*channel, 2), S_OK);
    EXPECT_EQ(channel->InboxSize(), 2u);
    ASSERT_EQ(SendPackets(*channel, CKelLuventoProjectChannel::kMaxInbox), S_OK);
    EXPECT_EQ(channel->InboxSize(), CKelLuventoProjectChannel::kMaxInbox);
    EXPECT_EQ(port.TakeDroppedCount(), 2u);
    EXPECT_EQ(port.TakeDroppedCount(), 0u);
    // The oldest went: the first left is the first of the second send.
    ComPtr<IKelAPacket> first = port.WaitForPacket(0ms);
    ASSERT_TRUE(first);
    std::int32_t code = -1;
    first->get_Code(&code);
    EXPECT_EQ(code, 0);
  }
  // The last consumer gone, what waited is released.
  EXPECT_EQ(channel->InboxSize(), 0u);
}

// Two consumers (the gateway and the control page) each see every packet, and one that
// does not read fills only its own inbox.
TEST(ProjectChannel, EveryConsumerSeesEveryPacketAndOverflowsAlone) {
  const GUID project = CoCreateGuid();
  auto channel = CKelLuventoProjectChannel::For(project);
  CKelVisualisationPort reader(project);
  CKelVisualisationPort idle(project);
  ASSERT_EQ(SendPackets(*channel, 3), S_OK);
  for (std::int32_t expected = 0; expected < 3; ++expected) {
    ComPtr<IKelAPacket> p = reader.WaitForPacket(0ms);
    ASSERT_TRUE(p);
    std::int32_t code = -1;
    p->get_Code(&code);
    EXPECT_EQ(code, expected);
  }
  EXPECT_FALSE(reader.WaitForPacket(0ms));
  ASSERT_EQ(SendPackets(*channel, CKelLuventoProjectChannel::kMaxInbox), S_OK);
  EXPECT_EQ(idle.TakeDroppedCount(), 3u);
  EXPECT_EQ(reader.TakeDroppedCount(), 0u);
  EXPECT_EQ(channel->InboxSize(), 2 * CKelLuventoProjectChannel::kMaxInbox);
}

// A consumer that gave packets up asks for the whole state; the whole state handed over
// runs on the consumer's side exactly where it was taken among the program's packets, so
// that neither an older packet overtakes it nor it a newer one.
TEST(ProjectChannel, AWholeStateTakesItsPlaceAmongThePacketsAndIsAskedForAfterALoss) {
  const GUID project = CoCreateGuid();
  auto channel = CKelLuventoProjectChannel::For(project);
  CKelVisualisationPort port(project);
  EXPECT_FALSE(port.TakeWholeStateWanted());
  ASSERT_EQ(SendPackets(*channel, CKelLuventoProjectChannel::kMaxInbox + 5), S_OK);
  EXPECT_EQ(port.TakeDroppedCount(), 5u);
  EXPECT_TRUE(port.TakeWholeStateWanted());
  EXPECT_FALSE(port.TakeWholeStateWanted()) << "asked once";

  std::vector<std::string> seen;
  port.DeliverInOrder([&] { seen.push_back("first whole state"); });
  port.DeliverInOrder([&] { seen.push_back("whole state"); });  // replaces the one not yet run
  ASSERT_EQ(SendPackets(*channel, 1), S_OK);
  for (ComPtr<IKelAPacket> p = port.WaitForPacket(0ms); p; p = port.WaitForPacket(0ms))
    if (seen.empty() || seen.back() != "packet") seen.push_back("packet");
  EXPECT_EQ(seen, (std::vector<std::string>{"packet", "whole state", "packet"}));

  // A whole state whose place was given up with the packets around it is replaced by a
  // new wish: the consumer is never left waiting for one that cannot come.
  port.DeliverInOrder([&] { seen.push_back("lost"); });
  EXPECT_FALSE(port.TakeWholeStateWanted()) << "one is on its way";
  ASSERT_EQ(SendPackets(*channel, CKelLuventoProjectChannel::kMaxInbox), S_OK);
  EXPECT_GT(port.TakeDroppedCount(), 0u);
  EXPECT_TRUE(port.TakeWholeStateWanted());
  while (port.WaitForPacket(0ms)) {
  }
  EXPECT_EQ(seen.back(), "packet");
}

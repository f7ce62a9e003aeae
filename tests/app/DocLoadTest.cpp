// Eight suite threads post read requests while the main thread ticks: every request is
// answered exactly once. Built with ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "DocRig.h"

namespace {

using testing_support::DocRig;

TEST(DocLoad, EveryPacketPostedFromEightThreadsIsProcessedExactlyOnce) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 20000;
  DocRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  rig.settings.pvCmdPollCycleMax = 1000;
  // One installation per thread; each thread reads its installation's twelve data points in turn.
  std::vector<std::vector<GUID>> points(kThreads);
  std::map<GUID, int> expected;
  for (int t = 0; t < kThreads; ++t) {
    CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
    for (int i = 0; i < inst.GetDataPointCount(); ++i) points[t].push_back(inst.GetDataPointAt(i)->GetGid());
    for (int n = 0; n < kPerThread; ++n) ++expected[points[t][n % points[t].size()]];
  }
  // The carriers are made beforehand: the threads do nothing but deliver, as the suite's do.
  std::vector<std::vector<ComPtr<IKelAPacketCarrier>>> carriers(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int n = 0; n < kPerThread; ++n) carriers[t].push_back(rig.MakeCarrier(1, points[t][n % 12], Variant()));

  std::atomic<int> refused{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (auto& carrier : carriers[t])
        if (rig.doc.PacketArrived(carrier.Get()) != S_OK) ++refused;
    });

  std::map<GUID, int> answered;
  std::size_t total = 0;
  const std::size_t all = static_cast<std::size_t>(kThreads) * kPerThread;
  go = true;
  auto collect = [&] {
    for (const auto& p : testing_support::Drain(*rig.port)) {
      ++answered[p.dataPoint];
      ++total;
    }
  };
  for (int tick = 0; tick < 100000 && total < all; ++tick) {
    rig.doc.Tick();
    collect();
    if (tick % 64 == 0) std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  for (int tick = 0; tick < 1000 && total < all; ++tick) {
    rig.doc.Tick();
    collect();
  }
  rig.doc.Tick();
  collect();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(total, all);
  EXPECT_EQ(answered, expected);
}

}  // namespace

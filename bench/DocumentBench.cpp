// The main document's two roads, measured in one run:
//  1. read requests answered per second by the tick with "PvCmdPollCycleMax" 1000
//     (no HTTP: the answers go to the visualisation port of the embedded suite);
//  2. the time from a write request at the visualisation port to its echo, through the
//     suite's delivery thread, the tick and a GET to a loopback Apache, against a bare
//     libcurl GET to the same server. The bench runs the tick as fast as it can, so the
//     tick's wait (up to 50 ms in the program) is not in the figure and not in the goal:
//     the round trip within 1.5 x the bare GET.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BoxServer.h"
#include "DocRig.h"

namespace {

using testing_support::BoxServer;
using testing_support::DocRig;
using Clock = std::chrono::steady_clock;
constexpr int kReads = 200000;
constexpr int kRoundTrips = 500;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ReadsPerSecond(DocRig& rig) {
  rig.settings.pvCmdPollCycleMax = 1000;
  CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
  for (int i = 0; i < kReads; ++i) rig.Post(1, inst.GetDataPointAt(i % 12)->GetGid());
  std::size_t answered = 0;
  double busy = 0;
  while (answered < static_cast<std::size_t>(kReads)) {
    auto start = Clock::now();
    rig.doc.Tick();
    busy += SecondsSince(start);
    std::size_t got = testing_support::Drain(*rig.port).size();  // the visualisation's side, not timed
    if (got == 0) break;
    answered += got;
  }
  if (answered != static_cast<std::size_t>(kReads)) std::fprintf(stderr, "%zu of %d answered\n", answered, kReads);
  rig.doc.GetInstallations().RemoveAll();
  return answered / busy;
}

// Milliseconds from the write at the port to the echo there, the tick spinning.
std::vector<double> RoundTrips(DocRig& rig, const std::string& url) {
  CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
  inst.SetUrl(url);
  rig.doc.Connect();
  testing_support::Drain(*rig.port);
  const GUID lightness = inst.GetDataPointByType(LuventoTypeLightness)->GetGid();
  std::vector<double> ms;
  for (int i = 0; i < kRoundTrips; ++i) {
    auto start = Clock::now();
    rig.port->WriteDataPoint(lightness, Variant(std::int32_t{i % 101}));
    ComPtr<IKelAPacket> echo;
    while (!echo && SecondsSince(start) < 5) {
      rig.doc.Tick();
      rig.host.GetBoxTransport().DispatchCompletions();
      echo = rig.port->WaitForPacket(std::chrono::milliseconds(0));
    }
    if (!echo) std::fprintf(stderr, "no echo for write %d\n", i);
    ms.push_back(SecondsSince(start) * 1000);
  }
  rig.doc.Disconnect();
  return ms;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

std::vector<double> BareGets(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  std::vector<double> ms;
  for (int i = 0; i < kRoundTrips; ++i) {
    std::string target = url + "?Room=0&Lightness=" + std::to_string(i % 101);
    auto start = Clock::now();
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) std::fprintf(stderr, "bare request failed\n");
    ms.push_back(SecondsSince(start) * 1000);
  }
  curl_easy_cleanup(curl);
  return ms;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  BoxServer server;
  DocRig rig;
  if (rig.Open() != S_OK) {
    std::fprintf(stderr, "the project did not open\n");
    return 1;
  }
  double reads = ReadsPerSecond(rig);
  std::printf("read requests answered by the tick (PvCmdPollCycleMax 1000): %9.0f /s\n", reads);

  // Alternating halves, so that both see the same machine state.
  std::vector<double> ours, bare;
  for (int half = 0; half < 2; ++half) {
    auto o = RoundTrips(rig, server.OpenUrl());
    auto b = BareGets(server.OpenUrl());
    ours.insert(ours.end(), o.begin(), o.end());
    bare.insert(bare.end(), b.begin(), b.end());
  }
  double oursMs = Median(ours), bareMs = Median(bare);
  double bound = 1.5 * bareMs;
  std::printf("write -> echo %.3f ms (median, the tick spun)   bare GET %.3f ms   ratio %.2f (goal <= 1.5): %s\n",
              oursMs, bareMs, oursMs / bareMs, oursMs <= bound ? "met" : "MISSED");
  rig.doc.CloseDocument();
  curl_global_cleanup();
  return oursMs <= bound ? 0 : 1;
}

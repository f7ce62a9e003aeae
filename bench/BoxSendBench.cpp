// 2,000 data point writes through an installation against a loopback Apache httpd,
// compared with a bare libcurl loop on one easy handle fetching the same 2,000 URLs.
// What the installation may add on top of the bare loop is building the query and the
// message line.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BoxServer.h"
#include "RecordingBoxHost.h"
#include "model/LuventoInstallation.h"

namespace {

using testing_support::BoxServer;
using Clock = std::chrono::steady_clock;
constexpr int kRequests = 2000;
constexpr int kRounds = 5;

struct Target {
  const char* label;
  std::string url;
  bool digest;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lightness 0..100 cycling: the same URLs for both loops.
double LightnessFor(int i) { return i % 101; }

double RunInstallation(const Target& t) {
  testing_support::RecordingBoxHost host;
  host.lines.reserve(kRequests);
  CLuventoInstallation inst(host);
  inst.SetUrl(t.url);
  if (t.digest) {
    inst.SetUserName(BoxServer::kUser);
    inst.SetPassword(BoxServer::kPassword);
  }
  inst.Connect();
  CLuventoDataPoint* lightness = inst.GetDataPointByType(LuventoTypeLightness);
  auto start = Clock::now();
  for (int i = 0; i < kRequests; ++i) {
    lightness->SetValue(LightnessFor(i));
    // One request at a time, each answered before the next, like the bare loop.
    bool ok = false;
    if (inst.SendDataPoint(lightness->GetGid(), [&ok](bool carried, const auto&) { ok = carried; }))
      host.DriveUntil([&] { return !inst.IsIdle(); });
    if (!ok) std::fprintf(stderr, "request %d failed\n", i);
  }
  return kRequests / SecondsSince(start);
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

double RunBareCurl(const Target& t) {
  std::vector<std::string> urls;
  for (int i = 0; i < kRequests; ++i)
    urls.push_back(t.url + "?Room=0&Lightness=" + std::to_string(static_cast<int>(LightnessFor(i))));
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  if (t.digest) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERNAME, BoxServer::kUser);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, BoxServer::kPassword);
  }
  auto start = Clock::now();
  for (const std::string& url : urls) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) std::fprintf(stderr, "bare request failed\n");
  }
  double rate = kRequests / SecondsSince(start);
  curl_easy_cleanup(curl);
  return rate;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  BoxServer server;
  const Target targets[] = {{"open", server.OpenUrl(), false}, {"digest", server.DigestUrl(), true}};
  bool allMet = true;
  for (const Target& t : targets) {
    std::vector<double> ours, bare;
    std::size_t mark = server.Mark();
    for (int round = 0; round < kRounds; ++round) {  // alternate, so both see the same machine state
      ours.push_back(RunInstallation(t));
      bare.push_back(RunBareCurl(t));
    }
    auto lines = server.LinesSince(mark, static_cast<std::size_t>(2 * kRounds * kRequests));
    int challenges = 0;
    for (const auto& l : lines) challenges += l.status == 401;
    double ratio = Median(ours) / Median(bare);
    allMet = allMet && ratio >= 0.9;
    std::printf("%-6s SendDataPoint %8.0f req/s   bare libcurl %8.0f req/s   ratio %.3f (goal >= 0.9)   "
                "401 answers: %d over %d connections\n",
                t.label, Median(ours), Median(bare), ratio, challenges, 2 * kRounds);
  }
  curl_global_cleanup();
  return allMet ? 0 : 1;
}

// The control page's live push, measured on the real service as users run it: the
// "KelLuventoEditor --headless" process with 100 installations on loopback boxes, each
// playing a sequence that steps every second, in one run:
//  1. without pages: the service's CPU time over the measuring window;
//  2. with 50 pages listening (Server-Sent Events over their own connections, each read
//     on a thread of its own): the service's CPU time over the same window, and for every
//     change the time from the program's report of the box's completed request to its
//     arrival at each page.
// Prints the 95th percentile of the delay until a change has reached every page (goal:
// at most 250 ms) and the CPU ratio of the two runs (goal: at most 1.5).
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "BenchFigures.h"
#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "LoopbackBoxServer.h"
#include "RecordingBoxHost.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "WebTestClient.h"
#include "suite/KelStationUserDb.h"

namespace {

using bench_figures::CpuSeconds;
using bench_figures::Percentile;

using namespace testing_support;
using nlohmann::json;

int kInstallations = 100;
int kPages = 50;
int kWindowSeconds = 20;  // a first argument makes a quicker run

std::int64_t NowUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The text after `key` up to `end` (or the closing brace), empty when the key is missing.
std::string Field(const std::string& message, const std::string& key, char end) {
  const std::size_t from = message.find(key);
  if (from == std::string::npos) return {};
  const std::size_t start = from + key.size();
  const std::size_t stop = message.find_first_of(std::string(1, end) + "}", start);
  return message.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

// One page's live stream: every value event's delay, by change (data point and time sent).
class Page {
 public:
  // from: the loopback address the page's connection comes from.
  Page(std::string url, std::string cookie, std::string from) {
    thread_ = std::thread([this, url = std::move(url), cookie = std::move(cookie), from = std::move(from)] {
      CURL* curl = curl_easy_init();
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_INTERFACE, from.c_str());
      curl_easy_setopt(curl, CURLOPT_COOKIE, ("luvento_session=" + cookie).c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Page::OnData);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Page::OnProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    });
  }
  ~Page() {
    stop_ = true;
    thread_.join();
  }
  bool HasSnapshot() const { return snapshot_.load(); }
  void StartCounting() { counting_ = true; }
  std::map<std::string, double> Delays() {
    std::lock_guard lock(mutex_);
    return delays_;
  }

 private:
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* page = static_cast<Page*>(self);
    if (page->stop_) return 0;
    const std::int64_t now = NowUnixMs();
    page->pending_.append(data, size * count);
    for (std::size_t end; (end = page->pending_.find("\n\n")) != std::string::npos;) {
      std::string message = page->pending_.substr(0, end);
      page->pending_.erase(0, end + 2);
      if (message.starts_with("event: snapshot")) page->snapshot_ = true;
      if (!page->counting_ || !message.starts_with("event: value\ndata: ")) continue;
      // Two fields found, not the whole event parsed: with hundreds of pages in this process,
      // a page's own cost must stay far below the service's.
      const std::string point = Field(message, "\"dataPoint\":\"", '"');
      const std::string sent = Field(message, "\"sent\":", ',');
      if (point.empty() || sent.empty()) continue;
      std::lock_guard lock(page->mutex_);
      page->delays_[point + "@" + sent] = static_cast<double>(now - std::atoll(sent.c_str()));
    }
    return size * count;
  }
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Page*>(self)->stop_ ? 1 : 0;
  }

  std::atomic<bool> stop_{false}, snapshot_{false}, counting_{false};
  std::string pending_;
  std::mutex mutex_;
  std::map<std::string, double> delays_;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kWindowSeconds = std::max(2, std::atoi(argv[1]));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TempDir dir;
  SuiteRig suite{SystemClock::Instance(), true};
  RecordingBoxHost host;
  auto boxes = LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(2));
  const GUID project = suite.CreateProject("Building");
  json startAll = json::array();  // "Bench" on every installation, as the page's selection sends it
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    doc.OpenProjectAtStart(project);
    for (int i = 0; i < kInstallations; ++i) {
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetName("Light " + std::to_string(i + 1));
      inst.SetUrl(boxes.Url(i));
      startAll.push_back({{"dataPoint", inst.GetDataPointByType(LuventoTypeSequenceName)->GetGid().ToString36()},
                          {"value", "Bench"}});
      startAll.push_back({{"dataPoint", inst.GetDataPointByType(LuventoTypeStartSequence)->GetGid().ToString36()},
                          {"value", 1}});
    }
    doc.SetConnectAtStart(true);
    doc.CloseDocument();
  }
  dir.Write("app/LuventoEditor/Sequences/Bench", "100;0;0;0;;;80;;;1\n0;0;100;0;;;40;;;1\n");
  std::filesystem::create_directories(dir.Path() / "tmp");
  const int webPort = FreeLoopbackPort();
  char port[9];
  std::snprintf(port, sizeof port, "%08x", static_cast<unsigned>(webPort));
  dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                               "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + dir.File("tmp") + "\"\n\"App\"=\"" +
                               dir.File("app") + "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Web]\n"
                               "\"Enabled\"=dword:00000001\n\"Port\"=dword:" + port + "\n");
  EditorProcess service(HEADLESS_EDITOR, {"--headless", "/LuventoEdit", project.ToRegistryString()},
                        {"KELC_USER_REG=" + dir.File("user.reg"), "KELC_MACHINE_REG=" + dir.File("machine.reg")},
                        dir.Path() / "out.txt", dir.Path() / "err.txt");
  const std::string origin = "http://127.0.0.1:" + std::to_string(webPort);
  std::string cookie;
  for (int i = 0; i < 300 && cookie.empty(); ++i) {
    cookie = Web({"POST", origin + "/api/login", R"({"user":"anna","password":"secret"})", origin}).SessionCookie();
    if (cookie.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (cookie.empty()) {
    std::fprintf(stderr, "the control page did not answer:\n%s%s\n", service.Out().c_str(), service.Err().c_str());
    return 1;
  }
  const WebReply started = Web({"POST", origin + "/api/write", json{{"writes", startAll}}.dump(), origin, cookie});
  if (started.status != 202) {
    std::fprintf(stderr, "the sequences were not started: %ld %s\n", started.status, started.body.c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // every sequence playing

  auto measure = [&](auto&& during) {
    const double before = CpuSeconds(service.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
    during();
    return CpuSeconds(service.Pid()) - before;
  };
  const std::size_t requestsBefore = boxes.Requests();
  const double alone = measure([] {});
  const std::size_t requestsAlone = boxes.Requests() - requestsBefore;

  // The pages of a building's staff: a user has at most 16 pages listening and an address
  // 32 connections, so the pages are spread over users and addresses as people's phones are.
  std::vector<std::string> watchers;
  for (int i = 0; i < kPages; i += 16) {
    const std::string name = "watcher" + std::to_string(i / 16);
    CKelStationUserDb(suite.data.Path() / "Station" / "users").Add(name, kStationPassword, {});
    watchers.push_back(
        Web({"POST", origin + "/api/login", json{{"user", name}, {"password", kStationPassword}}.dump(), origin})
            .SessionCookie());
  }
  std::vector<std::unique_ptr<Page>> pages;
  for (int i = 0; i < kPages; ++i)
    pages.push_back(std::make_unique<Page>(origin + "/api/events", watchers[static_cast<std::size_t>(i / 16)],
                                           "127.0.5." + std::to_string(i / 16 + 1)));
  for (int i = 0; i < 300 && !std::all_of(pages.begin(), pages.end(), [](auto& p) { return p->HasSnapshot(); }); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (auto& p : pages) p->StartCounting();
  const std::size_t requestsMid = boxes.Requests();
  const double withPages = measure([] {});
  const std::size_t requestsWithPages = boxes.Requests() - requestsMid;

  // Each change: its delay at every page, and the largest of them (when all have it).
  std::map<std::string, std::vector<double>> byChange;
  std::vector<double> deliveries;
  for (auto& p : pages)
    for (const auto& [change, delay] : p->Delays()) {
      byChange[change].push_back(delay);
      deliveries.push_back(delay);
    }
  std::vector<double> toEveryPage;
  std::size_t partial = 0;
  for (const auto& [change, delays] : byChange) {
    if (delays.size() == pages.size())
      toEveryPage.push_back(*std::max_element(delays.begin(), delays.end()));
    else
      ++partial;  // at the window's edges: some pages stopped counting before it came
  }
  pages.clear();
  service.Signal(SIGTERM);
  service.WaitExit();
  if (requestsAlone == 0 || toEveryPage.empty()) {
    std::fprintf(stderr, "the sequences did not play or no change reached the pages; the service said:\n%s%s\n",
                 service.Out().substr(0, 4000).c_str(), service.Err().c_str());
    return 1;
  }

  const double p95 = Percentile(toEveryPage, 0.95);
  const double ratio = alone > 0 ? withPages / alone : 0;
  std::printf("control page: %d installations stepping every second, %d pages, %d s windows\n", kInstallations,
              kPages, kWindowSeconds);
  std::printf("  box requests: %zu without pages, %zu with pages\n", requestsAlone, requestsWithPages);
  std::printf("  changes reaching every page: %zu (%zu at the window's edge left out), %zu deliveries\n",
              toEveryPage.size(), partial, deliveries.size());
  std::printf("  delay to a page: median %.1f ms, p95 %.1f ms, max %.1f ms\n", Percentile(deliveries, 0.5),
              Percentile(deliveries, 0.95), Percentile(deliveries, 1.0));
  std::printf("  delay until every page has it: median %.1f ms, p95 %.1f ms (goal <= 250 ms: %s)\n",
              Percentile(toEveryPage, 0.5), p95, p95 <= 250 ? "met" : "MISSED");
  std::printf("  service CPU: %.2f s without pages, %.2f s with %d pages, ratio %.2f (goal <= 1.5: %s)\n", alone,
              withPages, kPages, ratio, ratio <= 1.5 ? "met" : "MISSED");
  curl_global_cleanup();
  // The verdict and the exit status agree.
  return p95 <= 250 && ratio <= 1.5 ? 0 : 1;
}

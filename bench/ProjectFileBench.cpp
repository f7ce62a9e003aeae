// Load and save of a project with 1,000 installations (12,000 data points) against
// `xmllint --noout` parsing the same file, measured in the same run. Goals: load within
// 2x and save within 3x of xmllint's time. xmllint's time includes starting the process,
// which is reported on its own (xmllint on an empty document) for judging the ratios.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInstallations = 1000;
constexpr int kRounds = 7;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class Fn>
double BestMs(Fn&& run) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    if (!run()) return -1;
    best = std::min(best, Ms(Clock::now() - start));
  }
  return best;
}

bool RunXmllint(const std::string& file) {
  const char* argv[] = {"xmllint", "--noout", file.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FillProject(CLuventoEditPrjXMLPlainDocument& document) {
  for (int i = 0; i < kInstallations; ++i) {
    CLuventoInstallation* inst = document.GetInstallationMgr().AddNew();
    inst->SetName("Installation " + std::to_string(i));
    inst->SetUrl("http://10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + "/cmd");
    inst->SetUserName("admin");
    inst->SetPassword("password " + std::to_string(i));
    inst->SetDescription("Floor " + std::to_string(i / 50));
    inst->SetRoom(static_cast<std::uint32_t>(i % 8));
    for (int d = 0; d < inst->GetDataPointCount(); ++d) inst->GetDataPointAt(d)->SetValue(d * 7.5);
  }
}

}  // namespace

int main() {
  const testing_support::TempDir folder;
  const std::string file = folder.File("KelLuventoData.xml");
  const std::string empty = folder.File("empty.xml");
  std::FILE* f = std::fopen(empty.c_str(), "w");
  std::fputs("<?xml version='1.0' encoding='UTF-8'?>\n<PVPROJECT/>\n", f);
  std::fclose(f);

  CLuventoEditPrjXMLPlainDocument saved;
  FillProject(saved);
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = "Benchmark";
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(fields);

  const double saveMs = BestMs([&] { return CLuventoEditPrjXMLWriter().Write(&saved, record.Get(), file) == S_OK; });
  const double loadMs = BestMs([&] {
    CLuventoEditPrjXMLPlainDocument loaded;
    return CLuventoEditPrjXMLReader(&loaded).Load(file) == S_OK &&
           loaded.GetInstallationMgr().GetCount() == kInstallations;
  });
  const double xmllintMs = BestMs([&] { return RunXmllint(file); });
  const double startMs = BestMs([&] { return RunXmllint(empty); });
  const auto bytes = std::filesystem::file_size(file);
  if (saveMs < 0 || loadMs < 0 || xmllintMs < 0 || startMs < 0) {
    std::fprintf(stderr, "project_file_bench: a run failed (is xmllint installed?)\n");
    return 1;
  }

  const double loadRatio = loadMs / xmllintMs, saveRatio = saveMs / xmllintMs;
  std::printf("project of %d installations, %.1f MB\n", kInstallations, bytes / 1e6);
  std::printf("xmllint --noout   %8.1f ms (of which process start %.1f ms)\n", xmllintMs, startMs);
  std::printf("load              %8.1f ms  ratio %.2f (goal <= 2): %s\n", loadMs, loadRatio, loadRatio <= 2 ? "met" : "MISSED");
  std::printf("save (with fsync) %8.1f ms  ratio %.2f (goal <= 3): %s\n", saveMs, saveRatio, saveRatio <= 3 ? "met" : "MISSED");
  return loadRatio <= 2 && saveRatio <= 3 ? 0 : 1;
}

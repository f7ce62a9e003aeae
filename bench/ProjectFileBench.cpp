// Load and save of a project with 1,000 installations (12,000 data points) against
// `xmllint --noout` parsing the same file, measured in the same run. Goals: load within
// 2x and save within 3x of xmllint's time. xmllint's time includes starting the process,
// which is reported on its own (xmllint on an empty document) for judging the ratios.
//
// Then a building's background save: 4,000 installations made into text (the snapshot the
// save takes, then the text) and written with fsync, beside `xmllint --output` parsing the
// same file and writing it out again (no fsync), and a bare write of the same bytes with
// fsync. Goal: the save within the 1 s the program promises.
//
// Then the memory a large project file takes: a file of about 100 MB loaded by the
// project file reader in a process of its own (this program started again), and printed
// by `kelluvento project dump`. Goal: the peak resident memory of each at most 5x the
// file's size. A process doing nothing is reported beside them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLSnapshot.h"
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

void FillProject(CLuventoEditPrjXMLPlainDocument& document, int installations = kInstallations) {
  for (int i = 0; i < installations; ++i) {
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

// The memory phase: the file's size aimed at, and the bound on peak memory per byte.
constexpr double kLargeFileBytes = 100e6;
constexpr double kMemoryGoal = 5.0;
constexpr const char* kLoadOnly = "--load-only";
constexpr const char* kIdleOnly = "--idle-only";
constexpr const char* kWriteLarge = "--write-large";

// Runs a program with its output thrown away; its peak resident memory in bytes when it
// ended with status 0.
std::optional<double> PeakBytesOf(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss counts kilobytes
}

// A project file of about kLargeFileBytes: as many installations as the size of a file
// of kInstallations asks for.
bool WriteLargeProject(const std::string& file) {
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = "Benchmark";
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(fields);
  CLuventoEditPrjXMLPlainDocument small;
  FillProject(small);
  if (CLuventoEditPrjXMLWriter().Write(&small, record.Get(), file) != S_OK) return false;
  const double perInstallation = static_cast<double>(std::filesystem::file_size(file)) / kInstallations;
  CLuventoEditPrjXMLPlainDocument large;
  FillProject(large, static_cast<int>(kLargeFileBytes / perInstallation) + 1);
  return CLuventoEditPrjXMLWriter().Write(&large, record.Get(), file) == S_OK;
}

// Run first, while this process is small: a process started from it begins with this
// process's peak as its own (the kernel carries the peak over into the new program), so
// the large file is written by a process of its own too.
int MemoryPhase(const std::string& self, const testing_support::TempDir& folder) {
  const std::string file = folder.File("Large.xml");
  if (!PeakBytesOf({self, kWriteLarge, file}, {})) {
    std::fprintf(stderr, "project_file_bench: the large project file could not be written\n");
    return 1;
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(file));
  // The companion reads the machine hive: none here, so that its defaults apply.
  const std::vector<std::string> environment{"KELC_MACHINE_REG=" + folder.File("none.reg"),
                                             "KELC_USER_REG=" + folder.File("none-user.reg")};
  const std::optional<double> idle = PeakBytesOf({self, kIdleOnly}, environment);
  const std::optional<double> load = PeakBytesOf({self, kLoadOnly, file}, environment);
  const std::optional<double> dump = PeakBytesOf({KELLUVENTO_PATH, "project", "dump", file}, environment);
  if (!idle || !load || !dump) {
    std::fprintf(stderr, "project_file_bench: a memory run failed\n");
    return 1;
  }
  std::printf("project file of %.1f MB\n", bytes / 1e6);
  std::printf("a process doing nothing        %8.1f MB peak\n", *idle / 1e6);
  bool met = true;
  for (const auto& [what, peak] :
       {std::pair<const char*, double>{"reader (a process of its own)", *load}, {"kelluvento project dump", *dump}}) {
    const double ratio = peak / bytes;
    met = met && ratio <= kMemoryGoal;
    std::printf("%-30s %8.1f MB peak  %.2fx the file (goal <= %.0fx): %s\n", what, peak / 1e6, ratio, kMemoryGoal,
                ratio <= kMemoryGoal ? "met" : "MISSED");
  }
  std::filesystem::remove(file);
  return met ? 0 : 1;
}

bool RunXmllintOutput(const std::string& file, const std::string& out) {
  const char* argv[] = {"xmllint", "--output", out.c_str(), file.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr int kBuildingInstallations = 4000;
constexpr double kSavePromiseMs = 1000;

// The background save of a building, step by step, and its floors.
bool BuildingSave(const testing_support::TempDir& folder) {
  CLuventoEditPrjXMLPlainDocument building;
  FillProject(building, kBuildingInstallations);
  CLuventoEditPrjXMLRecord::Fields fields;
  fields.name = "Building";
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(fields);
  const std::string file = folder.File("Building.xml");
  const std::string out = folder.File("Building-xmllint.xml");
  const std::string key = "bench key";
  CLuventoEditPrjXMLSnapshot snapshot;
  std::string text;
  const double snapshotMs = BestMs([&] {
    snapshot = {};
    return CLuventoEditPrjXMLSnapshot::Take(&building, record.Get(), snapshot) == S_OK;
  });
  const double textMs = BestMs([&] {
    text = CLuventoEditPrjXMLWriter(key).BuildText(snapshot);
    return !text.empty();
  });
  const double writeMs = BestMs([&] { return CLuventoEditPrjXMLWriter::WriteSecretText(file, text) == S_OK; });
  const double xmllintMs = BestMs([&] { return RunXmllintOutput(file, out); });
  const double bytes = static_cast<double>(text.size());
  const double saveMs = snapshotMs + textMs + writeMs;
  std::printf("building of %d installations, %.1f MB\n", kBuildingInstallations, bytes / 1e6);
  std::printf("  snapshot %.1f ms, text %.1f ms, write with fsync %.1f ms: save %.1f ms (goal <= %.0f ms): %s\n",
              snapshotMs, textMs, writeMs, saveMs, kSavePromiseMs, saveMs <= kSavePromiseMs ? "met" : "MISSED");
  std::printf("  xmllint --output (parse and write, no fsync) %.1f ms; ratio of the save %.2f\n", xmllintMs,
              saveMs / xmllintMs);
  return saveMs <= kSavePromiseMs;
}

}  // namespace

int main(int argc, char** argv) {
  // The processes of the memory phase.
  if (argc == 2 && std::string(argv[1]) == kIdleOnly) return 0;
  if (argc == 3 && std::string(argv[1]) == kWriteLarge) return WriteLargeProject(argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == kLoadOnly) {
    CLuventoEditPrjXMLPlainDocument loaded;
    const bool read = CLuventoEditPrjXMLReader(&loaded).Load(argv[2]) == S_OK;
    return read && loaded.GetInstallationMgr().GetCount() > 0 ? 0 : 1;
  }

  const testing_support::TempDir folder;
  const int memory = MemoryPhase(std::filesystem::read_symlink("/proc/self/exe").string(), folder);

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
  const bool building = BuildingSave(folder);
  return loadRatio <= 2 && saveRatio <= 3 && memory == 0 && building ? 0 : 1;
}

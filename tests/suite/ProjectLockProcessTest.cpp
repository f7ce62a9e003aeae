// The store across processes: a project locked by one process is refused to another,
// the lock dies with its holder, and concurrent creations lose nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SuiteTestSupport.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectLock.h"
#include "suite/IKelALuventoProjectProcess.h"

using namespace KELLUVENTOOBJECTS;

namespace {

// Holds the parent's side of one helper process: its pid and the two pipe ends the parent keeps,
// with -1 meaning not set.
struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
  int in = -1;   // the child's standard input
};

// Forks and execs a helper, using args as its argv, with one pipe into its standard input and one
// out of its standard output. The caller must later pass the result to Reap.
Child Spawn(std::vector<std::string> args) {
  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps these ends out of any exec'd program, while the dup2 copies on descriptors 0
  // and 1 survive exec. So a second helper never inherits the first one's input pipe, which would
  // otherwise stop that pipe from ever reaching end of file.
  EXPECT_EQ(pipe2(toChild, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the copied test state and stdio buffers, and the
    // parent then sees exit status 127.
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// Closing the input pipe gives the helper end of file on standard input, which ends the lock
// mode's wait. waitpid then blocks until the child is gone, and the raw status is returned for
// WIFEXITED and WEXITSTATUS.
int Reap(Child& c) {
  close(c.in);
  close(c.out);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return status;
}

class ProjectLockProcessTest : public SuiteTest {
 protected:
  GUID CreateProject(const std::string& name) {
    ComPtr<IKelALuventoProjectProcess> process;
    CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
    ComPtr<IKelALuventoProject> project;
    EXPECT_EQ(process->CreateProject(Root().Get(), name, "", "", 0, project.Put()), S_OK);
    ComPtr<IKelALuventoProjectInfo> info;
    project->GetProjectInfo(info.Put());
    GUID gid;
    info->GetId(&gid);
    return gid;
  }
  // Each call makes a new lock object under a new GUID, so it acts as a separate holder from the
  // helper. Lock(0) is tried once.
  HRESULT TryLock(const GUID& gid, ComPtr<IKelALuventoProjectLock>& lock) {
    ComPtr<IKelALuventoProject> project;
    Root()->GetProject(gid, project.Put());
    project->GetLock(CoCreateGuid(), IKelALuventoProjectLock::IID, lock.PutVoid());
    return lock->Lock(0);
  }
  HRESULT Rename(const GUID& gid, const std::string& name) {
    ComPtr<IKelALuventoProject> project;
    Root()->GetProject(gid, project.Put());
    ComPtr<IKelALuventoProjectInfo> info;
    project->GetProjectInfo(info.Put());
    return info->SetName(name);
  }
};

TEST_F(ProjectLockProcessTest, AnotherProcessIsRefusedUntilTheHolderDies) {
  GUID office = CreateProject("Office.Luvento");
  Child holder = Spawn({SUITE_HELPER, "lock", data_.string(), office.ToString36()});
  char line[16] = {};
  // The helper prints its line only after its lock has succeeded, so reading the line first makes
  // sure the lock is held before the parent tries. Reading at most 15 bytes into the zeroed buffer
  // keeps it terminated for ASSERT_STREQ.
  ASSERT_GT(read(holder.out, line, sizeof line - 1), 0) << "the helper did not lock";
  ASSERT_STREQ(line, "locked\n");

  ComPtr<IKelALuventoProjectLock> lock;
  EXPECT_EQ(TryLock(office, lock), suite::KELA_E_PROJECT_IN_USE);
  EXPECT_EQ(Rename(office, "Hall"), suite::KELA_E_PROJECT_LOCKED);
  EXPECT_EQ(Root()->DeleteProject(office, 0), suite::KELA_E_PROJECT_LOCKED);

  // SIGKILL gives the holder no chance to unlock, so the next TryLock succeeds only if the lock is
  // released by the holder's death.
  kill(holder.pid, SIGKILL);
  Reap(holder);
  EXPECT_EQ(TryLock(office, lock), S_OK) << "a killed holder's lock is gone";
  // A held lock refuses renames even from its own process, so it is released before Rename.
  lock->Unlock();
  EXPECT_EQ(Rename(office, "Hall"), S_OK);
  EXPECT_EQ(Root()->DeleteProject(office, 0), S_OK);
}

TEST_F(ProjectLockProcessTest, ConcurrentCreationsLoseNone) {
  constexpr int kPerProcess = 25;
  // Prefixes A and B give 50 distinct names, A-0 to A-24 and B-0 to B-24. A helper exits 0 only if
  // every one of its creations succeeded, and a count below 50 means a creation was lost.
  Child a = Spawn({SUITE_HELPER, "create", data_.string(), "A", std::to_string(kPerProcess)});
  Child b = Spawn({SUITE_HELPER, "create", data_.string(), "B", std::to_string(kPerProcess)});
  int sa = Reap(a), sb = Reap(b);
  EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  ComPtr<IKelACollection> all;
  Root()->GetProjects(all.Put());
  std::int32_t n = 0;
  all->get_Count(&n);
  EXPECT_EQ(n, 2 * kPerProcess);
}

TEST_F(ProjectLockProcessTest, TwoProcessesRacingForOneNameCreateItOnce) {
  Child a = Spawn({SUITE_HELPER, "create", data_.string(), "Same", "1"});
  Child b = Spawn({SUITE_HELPER, "create", data_.string(), "Same", "1"});
  int sa = Reap(a), sb = Reap(b);
  // The helper exits 0 on success and 1 on a refused creation, so a sum of 1 means one created
  // "Same-0" and the other was refused.
  EXPECT_EQ(WEXITSTATUS(sa) + WEXITSTATUS(sb), 1) << "exactly one of the two is refused";
  ComPtr<IKelACollection> all;
  Root()->GetProjects(all.Put());
  std::int32_t n = 0;
  all->get_Count(&n);
  EXPECT_EQ(n, 1);
}

}  // namespace

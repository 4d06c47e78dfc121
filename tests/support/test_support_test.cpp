// Tests of the test-support library: the child runner's environment, working
// directory, output, stop by signal and clean-up, the temporary directory, the
// DDS domain ids and the bound on summarised report lines.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/child_process.h"
#include "test_support/dds_domain.h"
#include "test_support/files.h"
#include "test_support/report_windows.h"
#include "test_support/wait_until.h"

namespace {

using test_support::ChildOptions;
using test_support::ChildProcess;
using test_support::ChildProcessTest;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WaitUntil;

// kill with signal 0 sends nothing and only checks that the process exists. A zombie that has not
// been reaped still counts as existing, so false means the pid is gone entirely.
bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(TempDirTest, IsAFreshDirectoryRemovedWithItsContent) {
  std::string path;
  {
    // The inner scope ends the TempDir before the check at the end of the test, so that check sees
    // what the destructor left.
    const TempDir sut("support_test_");
    path = sut.Path();
    ASSERT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(std::filesystem::is_empty(path));
    // The unnamed ofstream is flushed and closed at the end of the full expression, so ReadFile on
    // the next line already sees "text".
    std::ofstream(sut / "file") << "text";
    EXPECT_EQ(ReadFile(sut / "file"), "text");
  }
  // The path was copied out before the scope ended, because the directory's owner no longer exists
  // here.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WaitUntilTest, ReturnsWhetherTheConditionHeldByTheDeadline) {
  int calls = 0;
  // WaitUntil returns at the first look that holds. Three calls means it made no extra call after
  // the condition became true.
  EXPECT_TRUE(WaitUntil([&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);
  // The short deadline keeps a condition that never holds from costing the full kDefaultDeadline.
  EXPECT_FALSE(WaitUntil([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(ReportWindowsTest, AllowOneLineAndOneMorePerWindowPassed) {
  const auto start = std::chrono::steady_clock::now();
  const test_support::ReportWindows sut(start);

  // The bound is 1 + elapsed / 10 s, with integer division of the durations. 9999 ms / 10000 ms is
  // 0, giving 1; 10 s gives 2; 35 s gives 1 + 3 = 4.
  EXPECT_EQ(sut.MostLinesOfAKind(start), 1U);
  EXPECT_EQ(sut.MostLinesOfAKind(start + std::chrono::milliseconds(9999)), 1U);
  EXPECT_EQ(sut.MostLinesOfAKind(start + std::chrono::seconds(10)), 2U);
  EXPECT_EQ(sut.MostLinesOfAKind(start + std::chrono::seconds(35)), 4U);
  // The overload without an argument reads now, which is never before start, so the bound is at
  // least one.
  EXPECT_GE(sut.MostLinesOfAKind(), 1U);
}

TEST(WaitUntilTest, WhileProgressingWaitsAsLongAsTheWorkGoesOnAndGivesUpWhenItStalls) {
  int looks = 0;
  std::size_t steps = 0;
  // A step at every look: it waits on, however much longer than one stall the whole takes.
  EXPECT_TRUE(test_support::WaitWhileProgressing([&] { return ++looks == 30; }, [&] { return ++steps; },
                                                 std::chrono::milliseconds(50)));
  EXPECT_EQ(looks, 30);
  // The count never changes, so the deadline set before the first look is never renewed and the
  // wait gives up after about 20 ms.
  EXPECT_FALSE(test_support::WaitWhileProgressing([] { return false; }, [] { return std::size_t{0}; },
                                                  std::chrono::milliseconds(20)));
}

class ChildRunTest : public ChildProcessTest {};

TEST_F(ChildRunTest, ChildGetsItsEnvironmentAndWorkingDirectoryAndEndsWithItsStatus) {
  // The child inherits the test process's environment. setenv with overwrite 1 makes the starting
  // values certain even if the variables were already set.
  setenv("SUPPORT_TEST_INHERITED", "kept", 1);
  setenv("SUPPORT_TEST_UNSET", "present", 1);
  setenv("SUPPORT_TEST_REPLACED", "old", 1);
  ChildOptions options;
  // ${SUPPORT_TEST_UNSET-none} prints "none" only when the variable is absent, not when it is
  // empty. That shows the unset list removed it rather than blanking it.
  options.argv = {"sh", "-c",
                  "echo \"$SUPPORT_TEST_INHERITED $SUPPORT_TEST_REPLACED ${SUPPORT_TEST_UNSET-none}\"; "
                  "pwd; echo oops >&2; exit 3"};
  options.environment = {"SUPPORT_TEST_REPLACED=new"};
  options.unset = {"SUPPORT_TEST_UNSET"};
  options.workingDirectory = Dir().Path();

  // No output files are named in options, so the output goes to Dir()/sh.out and Dir()/sh.err.
  ChildProcess& sut = StartChild("sh", options);
  const auto status = sut.Wait();

  ASSERT_TRUE(status.has_value());
  // The status is as waitpid gives it, so the exit code 3 is read through WIFEXITED and
  // WEXITSTATUS.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
  EXPECT_EQ(sut.Output(), "kept new none\n" + std::filesystem::canonical(Dir().Path()).string() + "\n");
  EXPECT_EQ(sut.Errors(), "oops\n");
  EXPECT_FALSE(sut.Running());
}

TEST_F(ChildRunTest, ChildStartsWithTheListedStandardDescriptorsClosed) {
  ChildOptions options;
  // Each test of a descriptor prints c (closed) or o (open) on standard error.
  options.argv = {"sh", "-c",
                  "for fd in 0 1 2; do if [ -e /proc/$$/fd/$fd ]; then echo o >&2; else echo c >&2; fi; done"};
  // The descriptor tests print on standard error because standard output is among the closed ones;
  // with 0 and 1 closed the expected output is "c\nc\no\n".
  options.closed = {STDIN_FILENO, STDOUT_FILENO};

  ChildProcess& sut = StartChild("sh", options);
  const auto status = sut.Wait();

  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(sut.Errors(), "c\nc\no\n");
}

TEST_F(ChildRunTest, StopEndsTheChildWithTheSignalAndItsGroupWithIt) {
  // The shell starts a grandchild in its group and reports its id.
  ChildProcess& sut = StartChild("sleeper", {{"sh", "-c", "sleep 60 & echo $!; wait"}});
  // The test waits for the newline so that the whole pid has been written before it is parsed;
  // std::stoi stops at that newline.
  ASSERT_TRUE(WaitUntil([&] { return sut.Output().find('\n') != std::string::npos; }));
  const pid_t grandchild = std::stoi(sut.Output());
  ASSERT_TRUE(sut.Running());

  // Stop signals the whole group, so both the shell and the background sleep get SIGTERM.
  const int status = sut.Stop(SIGTERM);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(sut.Running());
  // The grandchild is the shell's child, not this process's, so it is never reaped here; the test
  // polls until it is gone.
  EXPECT_TRUE(WaitUntil([&] { return !Alive(grandchild); }));
}

TEST_F(ChildRunTest, AChildThatIgnoresTheSignalIsKilledAfterTheGrace) {
  // "ready" is printed only after the trap is set, so waiting for it ensures SIGTERM is already
  // ignored when Stop sends it.
  ChildProcess& sut = StartChild("stubborn", {{"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}});
  ASSERT_TRUE(sut.WaitForOutput("ready"));

  // After the 100 ms grace the group gets SIGKILL, which the status then names as the ending
  // signal.
  const int status = sut.Stop(SIGTERM, std::chrono::milliseconds(100));

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(ChildProcessLifetimeTest, DestructorKillsAndReapsARunningChild) {
  pid_t pid = -1;
  {
    ChildProcess sut;
    // This test uses no fixture, so nothing but the destructor at the end of the scope can stop
    // the sleep.
    ASSERT_EQ(sut.Start({{"sleep", "60"}}), "");
    pid = sut.Pid();
    ASSERT_TRUE(sut.Running());
  }
  EXPECT_FALSE(Alive(pid));  // reaped: not even a zombie is left
}

TEST(ChildProcessLifetimeTest, AProgramThatCannotRunIsReportedAndLeavesNothingRunning) {
  const TempDir dir;
  ChildProcess missing;
  EXPECT_NE(missing.Start({{"no-such-program-of-the-tests"}}), "");
  EXPECT_FALSE(missing.Running());
  ChildProcess notExecutable;
  // A file created through ofstream does not get the execute permission, so it exists but cannot
  // be run.
  std::ofstream(dir / "plain") << "text";
  EXPECT_NE(notExecutable.Start({{(dir / "plain").string()}}), "");
  EXPECT_FALSE(notExecutable.Running());
  ChildProcess badDirectory;
  // This uses the implicit constructor from an argument vector; "true" is searched on PATH.
  ChildOptions options({"true"});
  options.workingDirectory = dir.Path() + "/missing";
  EXPECT_NE(badDirectory.Start(options), "");
  EXPECT_FALSE(badDirectory.Running());
}

class DdsDomainTest : public ChildProcessTest {};

TEST_F(DdsDomainTest, HeldIdsDifferAndNoOtherProcessGetsThemUntilReleased) {
  std::string lockPath;
  {
    const test_support::DdsDomain sut;
    // Two ids held by one process must still differ, so the second object has to skip the id the
    // first one holds.
    const test_support::DdsDomain other;
    EXPECT_NE(sut.Id(), other.Id());
    for (const auto id : {sut.Id(), other.Id()}) {
      EXPECT_GE(id, 1U);
      EXPECT_LE(id, 100U);
    }
    lockPath = (std::filesystem::temp_directory_path() / ("dpc_test_dds_domain_" + std::to_string(sut.Id()) + ".lock"))
                   .string();
    // flock --nonblock exits 1 when another open file description holds the lock. The child is a
    // separate process, so it competes with this one's lock.
    const auto held = StartChild("flock_held", ChildOptions({"flock", "--nonblock", lockPath, "true"})).Wait();
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(WIFEXITED(*held) && WEXITSTATUS(*held) == 1) << "another process took a held id";
  }
  // Both DdsDomain objects were destroyed at the end of the scope, so the same lock is now free
  // and flock runs true, exiting 0.
  const auto released = StartChild("flock_released", ChildOptions({"flock", "--nonblock", lockPath, "true"})).Wait();
  ASSERT_TRUE(released.has_value());
  EXPECT_TRUE(WIFEXITED(*released) && WEXITSTATUS(*released) == 0) << "the id stayed held";
}

}  // namespace

// Child processes for tests: start a program with a given environment and
// working directory, read its output, wait for it, stop it, and a fixture that
// never leaves a child behind.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_TEST_SUPPORT_CHILD_PROCESS_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support/files.h"
#include "test_support/wait_until.h"

namespace test_support {

// How to start a child.
struct ChildOptions {
  ChildOptions() = default;
  ChildOptions(std::vector<std::string> arguments) : argv(std::move(arguments)) {}  // NOLINT: implicit on purpose

  // argv[0] is the program: a path, or a name searched on PATH.
  std::vector<std::string> argv;
  // "NAME=value" entries put over the test's own environment (each replaces
  // an inherited NAME).
  std::vector<std::string> environment;
  // Names of inherited variables the child does not get.
  std::vector<std::string> unset;
  // The child's working directory; "" keeps the test's.
  std::string workingDirectory;
  // Files that receive standard output and standard error (created or
  // truncated); "" sends the stream to /dev/null. Standard input is /dev/null.
  std::string outputPath;
  std::string errorPath;
  // Standard descriptors (0, 1, 2) the child starts with closed, as a
  // careless script or service manager may start a program.
  std::vector<int> closed;
};

// One child process, in a process group of its own. The child is killed
// (with its group) when the test process ends, even by a crash, and the
// destructor kills and reaps a child that still runs. Use it from the thread
// that started it: the child's kill on exit is tied to that thread.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; returns "" on success, else why it did not start (the
  // program not found or not executable included). Only once per object.
  std::string Start(const ChildOptions& options);

  pid_t Pid() const { return pid_; }
  // Whether the child was started and has not ended yet.
  bool Running();
  // The wait status (as waitpid gives it) once the child has ended and was
  // reaped.
  std::optional<int> Status() const { return status_; }

  // Waits for the child to end by itself, at most `deadline`; reaps it and
  // returns its wait status, or nothing when it still runs (it keeps running).
  std::optional<int> Wait(std::chrono::milliseconds deadline = kDefaultDeadline);
  // Sends `signal` to the child's group and waits for the end; after `grace`
  // the group gets SIGKILL. Always reaps the child; returns its wait status
  // (that of an earlier end when it had already ended; -1 when never started).
  int Stop(int signal, std::chrono::milliseconds grace = kDefaultDeadline);

  // Everything the child wrote to its output and error files so far.
  std::string Output() const { return ReadFile(options_.outputPath); }
  std::string Errors() const { return ReadFile(options_.errorPath); }
  // Waits until the child's standard output holds `text`.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds deadline = kDefaultDeadline) const;

 private:
  // Reaps the child when it has ended; kills what is left of its group first.
  bool ReapIfEnded(bool block);

  ChildOptions options_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The signals in the mask line `field` of /proc/PID/status ("SigBlk",
// "SigIgn", "SigCgt"), bit N - 1 for signal N; 0 when it cannot be read.
std::uint64_t SignalMask(pid_t pid, const std::string& field);
// Whether `signal` is in `mask`.
bool InSignalMask(std::uint64_t mask, int signal);

// A test that runs programs of ours as children, e.g. the other side of a
// network exchange: each child writes its standard output and error to files
// named after it in the fixture's own directory, and TearDown stops every
// child still running (SIGKILL) and, when the test failed, prints what each
// child wrote.
class ChildProcessTest : public ::testing::Test {
 protected:
  // Starts a child named `name` (unique within the test); its output goes to
  // Dir()/name.out and .err unless `options` names files. Fails the test
  // (ADD_FAILURE) and returns a child that is not running when it cannot
  // start.
  ChildProcess& StartChild(const std::string& name, ChildOptions options);

  const TempDir& Dir() const { return dir_; }
  void TearDown() override;

 private:
  TempDir dir_{"dpc_child_test_"};
  std::vector<std::pair<std::string, std::unique_ptr<ChildProcess>>> children_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_CHILD_PROCESS_H_

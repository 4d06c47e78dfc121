// Child processes for tests.
#include "test_support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

// The file that runs for `program`: itself when it names a path, else the
// first executable of that name on PATH ("" when there is none).
std::string ProgramFile(const std::string& program) {
  // A name with a slash is used as given; a relative one then resolves against the child's working
  // directory, because the child changes directory before execve.
  if (program.find('/') != std::string::npos) {
    return program;
  }
  const char* path = std::getenv("PATH");
  // The lookup uses the test process's PATH, not any PATH that the options give the child, and
  // falls back to "/usr/bin:/bin" when PATH is unset.
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The loop runs while start <= size, so a trailing colon yields one more entry; for example
  // "/bin::" gives "/bin", "." and ".", because an empty entry stands for the current directory.
  while (start <= directories.size()) {
    const std::size_t end = std::min(directories.find(':', start), directories.size());
    const std::string directory = end > start ? directories.substr(start, end - start) : ".";
    const std::string candidate = directory + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool HasName(const std::string& entry, const std::string& name) {
  // The '=' must follow the name directly, so "PATH" matches "PATH=x" but not "PATHEXT=x".
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

// The test's environment less `unset` and the names that `set` gives, then `set`.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::vector<std::string> names = options.unset;
  for (const auto& entry : options.environment) {
    // An entry without '=' takes the whole entry as its name, because find returns npos and substr
    // then copies everything.
    names.push_back(entry.substr(0, entry.find('=')));
  }
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool dropped = false;
    for (const auto& name : names) {
      dropped = dropped || HasName(*entry, name);
    }
    if (!dropped) {
      result.emplace_back(*entry);
    }
  }
  // Each name from `set` was dropped above, so the child sees only the value that `set` gives it.
  result.insert(result.end(), options.environment.begin(), options.environment.end());
  return result;
}

// The pointers point into the strings' buffers, so `texts` must outlive them and must not change;
// the final null ends the list that execve expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Makes `fd` the file `path` opened with `flags` ("" is /dev/null).
bool Redirect(int fd, const char* path, int flags) {
  // The opened descriptor is close-on-exec, but the dup2 copy is not, so only `fd` survives exec;
  // mode 0644 applies only when the file is created.
  const int opened = ::open(path[0] != '\0' ? path : "/dev/null", flags | O_CLOEXEC, 0644);
  return opened >= 0 && ::dup2(opened, fd) == fd;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(pid_t parent, const ChildOptions& options, const char* file, char* const* argv,
                            char* const* envp, int reportFd) {
  ::setpgid(0, 0);
  // The child goes when the test process goes, however it ends.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    ::_exit(127);
  }
  // Handlers and the blocked set of the test's thread are no business of the program.
  struct sigaction defaults {};
  // Calls for SIGKILL, SIGSTOP and unused numbers fail and are ignored.
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    ::sigaction(signal, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The output files open before the chdir, so relative output paths resolve against the test's
  // directory.
  if (Redirect(STDIN_FILENO, "/dev/null", O_RDONLY) &&
      Redirect(STDOUT_FILENO, options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC) &&
      Redirect(STDERR_FILENO, options.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC) &&
      (options.workingDirectory.empty() || ::chdir(options.workingDirectory.c_str()) == 0)) {
    for (const int fd : options.closed) {
      ::close(fd);
    }
    ::execve(file, argv, envp);
  }
  // The errno of whichever step failed goes to the parent; exit status 127 marks the failure.
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    Stop(SIGKILL);
  }
}

// Returns "" on success, or else a message; after a failed exec the child is already stopped and
// reaped.
std::string ChildProcess::Start(const ChildOptions& options) {
  if (pid_ > 0) {
    return "a child was started on this object already";
  }
  if (options.argv.empty()) {
    return "no program given";
  }
  // The child reads the stored copy, which stays valid across fork.
  options_ = options;
  const std::string file = ProgramFile(options.argv[0]);
  if (file.empty()) {
    return options.argv[0] + ": not found on PATH";
  }
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = ChildEnvironment(options);
  // The argument and environment arrays are built before fork, so the child allocates nothing.
  const std::vector<char*> argv = Pointers(args);
  const std::vector<char*> envp = Pointers(env);
  // The child reports a failure before or in exec through this pipe; a
  // successful exec closes it empty.
  int report[2];
  // Both ends are close-on-exec, so a successful exec closes the child's write end and the parent
  // reads 0 bytes.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return std::string("pipe: ") + std::strerror(errno);
  }
  // The child compares this with getppid to catch a parent that ended before PR_SET_PDEATHSIG took
  // effect.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ExecChild(parent, options_, file.c_str(), argv.data(), envp.data(), report[1]);
  }
  ::close(report[1]);
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    return std::string("fork: ") + std::strerror(error);
  }
  // The read ends only on the child's errno or on EOF, and EOF comes only because the parent
  // closed its own write end first.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // This is set before Stop, because Stop does nothing while pid_ is 0 or less.
  pid_ = pid;
  if (got > 0) {
    Stop(SIGKILL);
    return options.argv[0] + ": " + std::strerror(error);
  }
  return "";
}

// Returns true once the raw wait status is stored; it blocks only when `block` is set.
bool ChildProcess::ReapIfEnded(bool block) {
  if (pid_ <= 0 || status_) {
    return status_.has_value();
  }
  siginfo_t info{};
  // Look without reaping: while the ended child is not reaped its group id
  // cannot be reused, so what is left of the group can still be killed.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  // With WNOHANG, a zero si_pid means that the child is still running.
  if (info.si_pid == 0) {
    return false;
  }
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // This is the raw waitpid status, to be read with WIFEXITED and the like.
  status_ = status;
  return true;
}

// Checking may also reap the child and store its status.
bool ChildProcess::Running() { return pid_ > 0 && !ReapIfEnded(false); }

// Returns no value when the child has not been reaped by the deadline.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds deadline) {
  WaitUntil([this] { return ReapIfEnded(false); }, deadline);
  return status_;
}

// The whole group gets `signal` first, or just the child if that kill fails; after `grace` both
// get SIGKILL and the child is reaped with a blocking wait. Returns -1 for a child that was never
// started.
int ChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
  if (pid_ <= 0) {
    return -1;
  }
  if (!ReapIfEnded(false)) {
    if (::kill(-pid_, signal) != 0) {
      ::kill(pid_, signal);
    }
    if (!WaitUntil([this] { return ReapIfEnded(false); }, grace)) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      ReapIfEnded(true);
    }
  }
  return status_.value_or(-1);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds deadline) const {
  return WaitUntil([&] { return Output().find(text) != std::string::npos; }, deadline);
}

// Reads a hex field such as SigBlk from /proc/<pid>/status; for example
// "SigBlk:\t0000000000000002" gives 2, and a missing field gives 0.
std::uint64_t SignalMask(pid_t pid, const std::string& field) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
  }
  return 0;
}

// Signal n is bit n-1, so SIGINT (2) is bit 1 and the mask 2 contains it.
bool InSignalMask(std::uint64_t mask, int signal) { return ((mask >> (signal - 1)) & 1U) != 0; }

ChildProcess& ChildProcessTest::StartChild(const std::string& name, ChildOptions options) {
  if (options.outputPath.empty()) {
    options.outputPath = (dir_ / (name + ".out")).string();
  }
  if (options.errorPath.empty()) {
    options.errorPath = (dir_ / (name + ".err")).string();
  }
  // Each child lives behind a unique_ptr, so returned references stay valid as children_ grows.
  children_.emplace_back(name, std::make_unique<ChildProcess>());
  ChildProcess& child = *children_.back().second;
  const std::string error = child.Start(options);
  if (!error.empty()) {
    // A start failure is non-fatal and the child is returned anyway, so callers must tolerate a
    // child that never ran.
    ADD_FAILURE() << "child " << name << " did not start: " << error;
  }
  return child;
}

void ChildProcessTest::TearDown() {
  for (auto& [name, child] : children_) {
    if (child->Running()) {
      child->Stop(SIGKILL);
    }
    // The output of every child is printed once anything in the test has failed.
    if (HasFailure()) {
      std::cout << "-- child " << name << " output:\n"
                << child->Output() << "-- child " << name << " errors:\n"
                << child->Errors();
    }
  }
}

}  // namespace test_support

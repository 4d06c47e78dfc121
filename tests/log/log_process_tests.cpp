// Tests of whole processes that log: console and file output from many
// threads, an unwritable log directory, and the remote back end with and
// without a DLT daemon (a private daemon on a free loopback port), also when
// the process is stopped by a signal.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "log_test_support.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/wait_until.h"

namespace {

using log_test::SplitLines;
using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::InSignalMask;
using test_support::ReadFile;
using test_support::SignalMask;
using test_support::TempDir;
using test_support::WaitUntil;

constexpr int kThreads = 8;
constexpr int kRecords = 250;

// libdlt left to itself would wait 10 s at the exit of a client whose
// records no daemon ever took: a run that waits so takes at least this much
// longer than the same work logged to the console alone.
constexpr seconds kBlockedExit{8};

struct ClientRun {
  bool ended;
  int status;
  std::string out;
  std::string err;
  std::chrono::steady_clock::duration took;  // from the start to the end (or to the deadline)
};

ClientRun RunClient(const TempDir& dir, const std::string& modes, const std::string& logDir,
                    const std::vector<std::string>& env, int threads, int records,
                    const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv{LOG_TEST_CLIENT, modes, logDir, std::to_string(threads), std::to_string(records)};
  argv.insert(argv.end(), options.begin(), options.end());
  test_support::ChildOptions run(argv);
  run.environment = env;
  run.outputPath = dir.Path() + "/client.out";
  run.errorPath = dir.Path() + "/client.err";
  ChildProcess client;
  const auto start = std::chrono::steady_clock::now();
  const std::string error = client.Start(run);
  const auto status = error.empty() ? client.Wait() : std::nullopt;
  return {status.has_value(), status.value_or(-1), client.Output(), client.Errors() + error,
          std::chrono::steady_clock::now() - start};
}

void ExpectCleanExit(const ClientRun& run) {
  ASSERT_TRUE(run.ended) << "the client did not end in time; stderr:\n" << run.err;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "stderr:\n" << run.err;
}

TEST(LogProcessTest, ConsoleLinesFromManyThreadsNeverInterleave) {
  TempDir dir;

  const ClientRun run = RunClient(dir, "console", "", {}, kThreads, kRecords);

  ExpectCleanExit(run);
  log_test::ExpectThreadRecords(SplitLines(run.out), kThreads, kRecords);
}

TEST(LogProcessTest, FileLinesFromManyThreadsNeverInterleave) {
  TempDir dir;

  const ClientRun run = RunClient(dir, "file", dir.Path(), {}, kThreads, kRecords);

  ExpectCleanExit(run);
  EXPECT_EQ(run.out, "");
  log_test::ExpectThreadRecords(SplitLines(ReadFile(dir.Path() + "/DPC.log")), kThreads, kRecords);
}

TEST(LogProcessTest, UnwritableDirectoryGivesAnErrorAndTheConsoleGoesOn) {
  TempDir dir;
  const std::string missing = dir.Path() + "/no/such/dir";

  const ClientRun run = RunClient(dir, "console,file", missing, {}, 1, 3);

  ExpectCleanExit(run);
  EXPECT_NE(run.err.find("ara::log: cannot open log file '" + missing + "/DPC.log'"), std::string::npos) << run.err;
  log_test::ExpectThreadRecords(SplitLines(run.out), 1, 3);
}

TEST(LogProcessTest, RemoteWithoutDaemonNeitherBlocksNorWritesToStandardOutputNorReportsALoss) {
  TempDir dir;
  // The same work on the console: how long a run takes on this machine now.
  const ClientRun console = RunClient(dir, "console", "", {}, kThreads, 2 * kRecords);

  // More records than the library buffers, so that its dropping path runs too.
  const ClientRun run = RunClient(dir, "remote", "", {"DLT_PIPE_DIR=" + dir.Path()}, kThreads, 2 * kRecords);

  ExpectCleanExit(console);
  ExpectCleanExit(run);
  EXPECT_LT(run.took, console.took + kBlockedExit) << "it waited at exit";
  EXPECT_EQ(run.out, "");
  // The library's notices reach standard error, but what it kept for a daemon
  // that never came is dropped at exit without a word.
  EXPECT_NE(run.err.find("/dlt cannot be opened. Retrying later..."), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Lost log messages"), std::string::npos) << run.err;
}

// ---- Stopped by a signal

// The FIFO the DLT library makes for process `pid` under `pipeDir`.
std::string LibraryFifo(const std::string& pipeDir, pid_t pid) {
  return pipeDir + "/dltpipes/dlt" + std::to_string(pid);
}

bool IsFifo(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Starts log_test_client in `dir` with `modes`, its DLT pipes in `dir`, one
// thread of three records, holding after "done"; `prefix` runs before it
// (e.g. a shell that changes the signal actions the client starts with).
// Returns "" once it has logged "done", else what went wrong.
std::string StartHeldClient(ChildProcess& client, const std::string& dir, const std::string& modes,
                            const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {LOG_TEST_CLIENT, modes, "", "1", "3", "hold"});
  test_support::ChildOptions run(argv);
  run.environment = {"DLT_PIPE_DIR=" + dir};
  run.outputPath = dir + "/client.out";
  run.errorPath = dir + "/client.err";
  const std::string error = client.Start(run);
  if (!error.empty()) {
    return error;
  }
  return client.WaitForOutput("done") ? "" : "no \"done\"; stderr:\n" + client.Errors();
}

TEST(LogProcessTest, StopSignalEndsTheProcessByItAndTheRemoteBackEndLeavesNoFifo) {
  struct Case {
    const char* name;
    const char* modes;
    int signal;
    bool remote;  // the DLT back end is active: its FIFO exists and the stop signals are caught
  };
  const Case cases[] = {
      {"remote_sigterm", "console,remote", SIGTERM, true},
      {"remote_sigint", "console,remote", SIGINT, true},
      {"console_only_sigterm", "console", SIGTERM, false},
      {"console_only_sigint", "console", SIGINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ChildProcess client;
    const std::string started = StartHeldClient(client, dir.Path(), c.modes);
    ASSERT_EQ(started, "");
    const std::string fifo = LibraryFifo(dir.Path(), client.Pid());
    const bool fifoWhileRunning = IsFifo(fifo);
    const std::uint64_t caught = SignalMask(client.Pid(), "SigCgt");

    const int status = client.Stop(c.signal);

    EXPECT_EQ(fifoWhileRunning, c.remote) << fifo;
    EXPECT_EQ(InSignalMask(caught, SIGINT), c.remote);
    EXPECT_EQ(InSignalMask(caught, SIGTERM), c.remote);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status << "; stderr:\n"
                                                                     << client.Errors();
    EXPECT_FALSE(IsFifo(fifo)) << fifo;
  }
}

TEST(LogProcessTest, SigintIgnoredAtStartStaysIgnoredWithTheRemoteBackEnd) {
  TempDir dir;
  ChildProcess client;
  // As a non-interactive shell starts a program in the background.
  const std::string started =
      StartHeldClient(client, dir.Path(), "console,remote", {"/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\""});
  ASSERT_EQ(started, "");
  const std::string fifo = LibraryFifo(dir.Path(), client.Pid());
  ASSERT_TRUE(IsFifo(fifo)) << fifo;
  EXPECT_TRUE(InSignalMask(SignalMask(client.Pid(), "SigIgn"), SIGINT));
  EXPECT_FALSE(InSignalMask(SignalMask(client.Pid(), "SigCgt"), SIGINT));
  EXPECT_TRUE(InSignalMask(SignalMask(client.Pid(), "SigCgt"), SIGTERM));

  // An ignored signal is discarded when sent; one that is not would be taken
  // before the later, higher-numbered SIGTERM.
  ASSERT_EQ(::kill(client.Pid(), SIGINT), 0);
  const int status = client.Stop(SIGTERM);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_FALSE(IsFifo(fifo)) << fifo;
}

TEST(LogProcessTest, RemoteProcessExitsCleanlyWhileThreadsStillLog) {
  // The library's own exit handler frees its buffers; a thread that logs at
  // that moment must not reach them. Repeated, since the window is short.
  constexpr int kRuns = 20;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    TempDir dir;

    const ClientRun run =
        RunClient(dir, "remote,file", dir.Path(), {"DLT_PIPE_DIR=" + dir.Path()}, 4, 100, {"exit-while-logging"});

    ExpectCleanExit(run);
    if (HasFailure()) {
      break;
    }
  }
}

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A loopback port that was free a moment ago.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A DLT daemon with a private, loopback-only configuration in `dir`, and a
// receiver that writes what the daemon forwards to `dir`/received.txt.
class PrivateDaemon {
 public:
  explicit PrivateDaemon(const std::string& dir) : dir_{dir}, port_{FreePort()} {
    std::ofstream{dir_ + "/dlt.conf"} << "UDPConnectionSetup = 0\n"
                                      << "BindAddress = ::ffff:127.0.0.1\n"
                                      << "ControlSocketPath = " << dir_ << "/dlt-ctrl.sock\n"
                                      << "PersistanceStoragePath = " << dir_ << "\n"
                                      << "LoggingMode = 2\n"
                                      << "LoggingFilename = " << dir_ << "/dlt-daemon.log\n"
                                      << "ECUId = ECU1\n";
    test_support::ChildOptions daemon(
        {"dlt-daemon", "-c", dir_ + "/dlt.conf", "-t", dir_, "-p", std::to_string(port_)});
    daemon.outputPath = dir_ + "/daemon.out";
    daemon.errorPath = dir_ + "/daemon.err";
    const std::string daemonError = daemon_.Start(daemon);
    if (!daemonError.empty() || !WaitUntil([this] { return Accepts(port_); })) {
      return;
    }
    test_support::ChildOptions receiver(
        {"stdbuf", "-oL", "dlt-receive", "-a", "-p", std::to_string(port_), "127.0.0.1"});
    receiver.outputPath = ReceivedPath();
    receiver.errorPath = dir_ + "/receive.err";
    const std::string receiverError = receiver_.Start(receiver);
    // The daemon greets each new client; once that shows, the receiver is in.
    connected_ = receiverError.empty() && receiver_.WaitForOutput("DLTD");
  }

  ~PrivateDaemon() {
    receiver_.Stop(SIGTERM);
    daemon_.Stop(SIGTERM);
  }

  bool Connected() const { return connected_; }
  // Ends the daemon (its receiver stays until the destructor).
  void StopDaemon() { daemon_.Stop(SIGTERM); }
  std::string Received() const { return ReadFile(ReceivedPath()); }
  std::string Diagnostics() const {
    return "daemon: " + ReadFile(dir_ + "/daemon.err") + "\nreceiver: " + ReadFile(dir_ + "/receive.err");
  }

 private:
  std::string ReceivedPath() const { return dir_ + "/received.txt"; }

  std::string dir_;
  int port_;
  ChildProcess daemon_;
  ChildProcess receiver_;
  bool connected_{false};
};

// How many lines the daemon forwarded hold `what`.
std::size_t CountReceived(const PrivateDaemon& daemon, const std::string& what) {
  std::size_t found = 0;
  for (const auto& line : SplitLines(daemon.Received())) {
    found += line.find(what) != std::string::npos ? 1 : 0;
  }
  return found;
}

bool HasDaemonTools() { return OnPath("dlt-daemon") && OnPath("dlt-receive") && OnPath("stdbuf"); }

TEST(LogProcessTest, RemoteRecordsReachAPrivateDaemon) {
  if (!HasDaemonTools()) {
    GTEST_SKIP() << "dlt-daemon, dlt-receive or stdbuf is not installed";
  }
  TempDir dir;
  const PrivateDaemon daemon{dir.Path()};
  ASSERT_TRUE(daemon.Connected()) << daemon.Diagnostics();

  const ClientRun run = RunClient(dir, "remote", "", {"DLT_PIPE_DIR=" + dir.Path()}, 2, 3);
  ExpectCleanExit(run);

  const auto count = [&daemon](const std::string& what) { return CountReceived(daemon, what); };
  EXPECT_TRUE(WaitUntil([&] { return count(" DPC- main log ") == 7; })) << daemon.Received() << daemon.Diagnostics();
  EXPECT_EQ(count("DPC- main log info V 1 [thread 0 record 2]"), 1U) << daemon.Received();
  EXPECT_EQ(count("DPC- main log info V 1 [thread 1 record 0]"), 1U) << daemon.Received();
  EXPECT_EQ(count("DPC- main log error V 1 [done]"), 1U) << daemon.Received();
  EXPECT_EQ(run.out, "");
}

TEST(LogProcessTest, RecordsLeftForADaemonThatWentAwayAreReportedAsLostAtExit) {
  if (!HasDaemonTools()) {
    GTEST_SKIP() << "dlt-daemon, dlt-receive or stdbuf is not installed";
  }
  TempDir dir;
  PrivateDaemon daemon{dir.Path()};
  ASSERT_TRUE(daemon.Connected()) << daemon.Diagnostics();
  ChildProcess client;
  ASSERT_EQ(StartHeldClient(client, dir.Path(), "console,remote"), "");
  ASSERT_TRUE(WaitUntil([&] { return CountReceived(daemon, "DPC- main log error V 1 [done]") == 1; }))
      << daemon.Received() << daemon.Diagnostics();

  // The records logged after the daemon has gone stay in the library's buffer.
  daemon.StopDaemon();
  ASSERT_EQ(::kill(client.Pid(), SIGUSR1), 0);
  const std::optional<int> status = client.Wait();

  ASSERT_TRUE(status.has_value()) << client.Errors();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_NE(client.Output().find("again"), std::string::npos) << client.Output();
  EXPECT_NE(client.Errors().find("Lost log messages in user buffer when exiting"), std::string::npos)
      << client.Errors();
}

}  // namespace

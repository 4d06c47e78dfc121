// The remote back end: records go to the DLT daemon through the DLT library.
#include "internal/dlt_sink.h"

#include <dlt/dlt.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "ara/core/printable.h"

namespace ara {
namespace log {
namespace internal {
namespace {

DltLogLevelType ToDltLevel(LogLevel level) {
  switch (level) {
    case LogLevel::kFatal:
      return DLT_LOG_FATAL;
    case LogLevel::kError:
      return DLT_LOG_ERROR;
    case LogLevel::kWarn:
      return DLT_LOG_WARN;
    case LogLevel::kInfo:
      return DLT_LOG_INFO;
    case LogLevel::kDebug:
      return DLT_LOG_DEBUG;
    case LogLevel::kVerbose:
    case LogLevel::kOff:
      break;
  }
  return DLT_LOG_VERBOSE;
}

// The state of our use of the library, shared with the exit handler: the one
// lock around every call into the library, and whether the library may still
// be called. Allocated once and never destroyed, so the exit handler and
// threads that log during exit can always reach it.
struct LibraryAccess {
  std::mutex mutex;
  bool closed = false;
  // Whether a daemon has taken any of our messages; until then the library
  // keeps them all in its buffer.
  bool daemonReached = false;
};

LibraryAccess& Library() {
  static LibraryAccess* const access = new LibraryAccess();
  return *access;
}

// The library frees its buffers in an exit handler of its own, without our
// lock, while other threads may still be logging. This one is registered after
// the library's (after dlt_register_app), so it runs first: it waits for a
// Send in progress and lets no further one into the library.
// It also keeps the library quiet about what it drops at exit when no daemon
// ever took a message: those were kept for a daemon that never came, and
// "Lost log messages in user buffer" would read like a loss of records that
// had nowhere to go (the library's errors still show).
void CloseAtExit() {
  std::lock_guard<std::mutex> lock(Library().mutex);
  Library().closed = true;
  if (!Library().daemonReached) {
    dlt_log_set_level(LOG_ERR);
  }
}

// The library makes a FIFO of its own for the process on its first call,
// `<DLT_PIPE_DIR or /tmp>/dltpipes/dlt<pid>`, and removes it only in its exit
// handler, which a process ended by a signal never runs. For the two
// signals that stop a program from outside, a handler removes it and ends the
// process by the same signal, as the default action would have.
constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// Set before the handler is installed and not changed while it is.
struct FifoToRemove {
  char path[PATH_MAX + 32];
  pid_t owner;  // a child forked later inherits the handler, not the FIFO
};
FifoToRemove fifoToRemove;

// Async-signal-safe calls only.
void RemoveFifoAndStop(int signal) {
  const int savedErrno = errno;
  if (::getpid() == fifoToRemove.owner) {
    ::unlink(fifoToRemove.path);
  }
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(signal, &defaults, nullptr);
  // Blocked until the handler returns, then the default action ends the process.
  ::raise(signal);
  errno = savedErrno;
}

// Where the library puts its FIFO for this process, as an absolute path (the
// working directory may change later).
std::string LibraryFifo() {
  const char* base = std::getenv("DLT_PIPE_DIR");  // the library's rule: set (even empty) or /tmp
  std::string directory = base != nullptr ? base : "/tmp";
  if (directory.empty() || directory.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      return "";
    }
    directory = std::string(cwd) + "/" + directory;
  }
  return directory + "/dltpipes/dlt" + std::to_string(::getpid());
}

bool IsFifo(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool HasDefaultAction(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool HasOurHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == RemoveFifoAndStop;
}

// Installed before the library makes the FIFO (see MakeDltSink). Only where
// the action is the default: a signal ignored at start (a program started in
// the background by a non-interactive shell ignores SIGINT) stays ignored,
// and a handler of someone else's stays.
void RemoveFifoOnStopSignals() {
  const std::string path = LibraryFifo();
  if (path.empty() || path.size() >= sizeof fifoToRemove.path) {
    return;
  }
  std::memcpy(fifoToRemove.path, path.c_str(), path.size() + 1);
  fifoToRemove.owner = ::getpid();
  struct sigaction handler {};
  handler.sa_handler = RemoveFifoAndStop;
  sigemptyset(&handler.sa_mask);
  for (const int signal : kStopSignals) {
    sigaddset(&handler.sa_mask, signal);
  }
  for (const int signal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && HasDefaultAction(current)) {
      ::sigaction(signal, &handler, nullptr);
    }
  }
}

// Back to the default action: the library has removed the FIFO itself, or
// it is not where the library is known to put it.
void KeepFifoOnStopSignals() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && HasOurHandler(current)) {
      ::sigaction(signal, &defaults, nullptr);
    }
  }
}

class DltSink final : public LogSink {
 public:
  ~DltSink() override {
    std::lock_guard<std::mutex> lock(Library().mutex);
    if (Library().closed) {
      return;
    }
    for (auto& context : contexts_) {
      dlt_unregister_context(context.second.get());
    }
    dlt_unregister_app();
    KeepFifoOnStopSignals();
  }

  void Send(const LogRecord& record) override {
    // As printable as a console line, and never cut short at a NUL byte.
    std::string text;
    ara::core::AppendPrintable(text, record.text);
    // All calls into the library go through this one lock: it guards the
    // context table and keeps the library's state out of reach of races.
    std::lock_guard<std::mutex> lock(Library().mutex);
    if (Library().closed) {
      return;  // the process is exiting: the library's buffers are gone
    }
    DltContext* context = ContextFor(record);
    if (context == nullptr) {
      return;
    }
    DltContextData data;
    if (dlt_user_log_write_start(context, &data, ToDltLevel(record.level)) > 0) {
      dlt_user_log_write_string(&data, text.c_str());
      dlt_user_log_write_finish(&data);
      if (!Library().daemonReached) {
        // Nothing left in the library's buffer right after a record: a daemon took it.
        int total = 0;
        int used = 0;
        Library().daemonReached = dlt_user_check_buffer(&total, &used) == DLT_RETURN_OK && used == 0;
      }
    }
  }

  // The library sends from its own buffer as soon as the daemon takes it.
  void Flush() override {}

 private:
  DltContext* ContextFor(const LogRecord& record) {
    const std::string id{record.contextId};
    auto found = contexts_.find(id);
    if (found != contexts_.end()) {
      return found->second.get();
    }
    auto context = std::make_unique<DltContext>();
    const std::string description{record.contextDescription};
    // Our loggers filter by level already; the library lets everything pass.
    if (dlt_register_context_ll_ts(context.get(), id.c_str(), description.c_str(), DLT_LOG_VERBOSE,
                                   DLT_TRACE_STATUS_OFF) < DLT_RETURN_OK) {
      return nullptr;
    }
    return contexts_.emplace(id, std::move(context)).first->second.get();
  }

  std::map<std::string, std::unique_ptr<DltContext>> contexts_;  // guarded by Library().mutex
};

// Registers the application (the library makes its FIFO and starts its
// threads on its first call) and returns the sink, or null and the error.
std::unique_ptr<LogSink> Register(const std::string& appId, const std::string& appDescription, std::string& error) {
  // The library's own notices would otherwise go to standard output, and at
  // exit it would wait up to 10 s for a missing daemon.
  dlt_log_init(DLT_LOG_TO_STDERR);
  dlt_set_resend_timeout_atexit(0);
  if (dlt_register_app(appId.c_str(), appDescription.c_str()) < DLT_RETURN_OK) {
    error = "cannot register application '" + appId + "' with the DLT library";
    return nullptr;
  }
  // After every registration, in case the library registered its own exit
  // handler anew; closing twice is harmless.
  if (std::atexit(CloseAtExit) != 0) {
    dlt_unregister_app();
    error = "cannot register the exit handler of the DLT back end";
    return nullptr;
  }
  return std::make_unique<DltSink>();
}

}  // namespace

std::unique_ptr<LogSink> MakeDltSink(const std::string& appId, const std::string& appDescription, std::string& error) {
  // Blocked in this thread while the library starts: the threads it starts
  // keep them blocked, and a stop signal that comes meanwhile waits until the
  // handler and the FIFO are both in place.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : kStopSignals) {
    sigaddset(&stopSignals, signal);
  }
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  RemoveFifoOnStopSignals();
  std::unique_ptr<LogSink> sink = Register(appId, appDescription, error);
  if (!sink || !IsFifo(fifoToRemove.path)) {
    KeepFifoOnStopSignals();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return sink;
}

}  // namespace internal
}  // namespace log
}  // namespace ara

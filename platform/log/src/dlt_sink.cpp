// The remote back end: records go to the DLT daemon through the DLT library.
#include "internal/dlt_sink.h"

#include <dlt/dlt.h>

#include <cstdlib>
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
};

LibraryAccess& Library() {
  static LibraryAccess* const access = new LibraryAccess();
  return *access;
}

// The library frees its buffers in an exit handler of its own, without our
// lock, while other threads may still be logging. This one is registered after
// the library's (after dlt_register_app), so it runs first: it waits for a
// Send in progress and lets no further one into the library.
void CloseAtExit() {
  std::lock_guard<std::mutex> lock(Library().mutex);
  Library().closed = true;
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

}  // namespace

std::unique_ptr<LogSink> MakeDltSink(const std::string& appId, const std::string& appDescription, std::string& error) {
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

}  // namespace internal
}  // namespace log
}  // namespace ara

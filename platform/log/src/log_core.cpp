// The process-wide log state and the dispatch of records to sinks.
#include "internal/log_core.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "internal/dlt_sink.h"
#include "internal/line_sink.h"

namespace ara {
namespace log {

// Grants the log core access to Logger's private constructor.
class LoggerFactory final {
 public:
  static std::unique_ptr<Logger> Make(ara::core::StringView id, ara::core::StringView description, LogLevel level) {
    return std::unique_ptr<Logger>(new Logger(id, description, level));
  }
};

namespace internal {
namespace {

// The log's own problems go to standard error: the log may be what fails.
void ReportError(const std::string& message) noexcept { std::fprintf(stderr, "ara::log: %s\n", message.c_str()); }

}  // namespace

// Created on first use, with a thread-safe local static, and never deleted, so logging from
// destructors of other statics during exit still finds it.
LogCore& LogCore::Instance() {
  static LogCore* const instance = new LogCore();
  return *instance;
}

// Only the pointer copy happens under the lock. Because Update replaces Outputs instead of
// changing them, a caller can read its snapshot without the lock and the snapshot never changes
// underneath it.
std::shared_ptr<const LogCore::Outputs> LogCore::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputs_;
}

template <typename Change>
void LogCore::Update(Change change) {
  // Copy-on-write: the current Outputs are copied, the change is applied to the copy, and the copy
  // is published. Callers must hold mutex_. A Dispatch that still holds the old snapshot keeps the
  // old sinks alive until it finishes.
  auto next = std::make_shared<Outputs>(*outputs_);
  change(*next);
  outputs_ = std::move(next);
}

void LogCore::Init(std::string appId, std::string appDescription, LogLevel appLevel, LogMode mode,
                   const std::string& directoryPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any call after the first is reported and ignored, including its level and modes.
  if (initialised_) {
    ReportError("InitLogging called more than once; the first set-up stays in force");
    return;
  }
  initialised_ = true;
  std::vector<std::shared_ptr<LogSink>> backEnds;
  if (HasMode(mode, LogMode::kConsole)) {
    backEnds.push_back(std::make_shared<LineSink>(STDOUT_FILENO, "standard output"));
  }
  if (HasMode(mode, LogMode::kFile)) {
    // The file is "<directory>/<appId>.log": appId "sm" with an empty path gives "./sm.log".
    const std::string directory = directoryPath.empty() ? std::string{"."} : directoryPath;
    std::string error;
    std::shared_ptr<LogSink> file = LineSink::OpenFile(directory + "/" + appId + ".log", error);
    // A back end that cannot be set up is reported and left out; the others still start.
    if (file) {
      backEnds.push_back(std::move(file));
    } else {
      ReportError(error + "; file output is off");
    }
  }
  if (HasMode(mode, LogMode::kRemote)) {
    std::string error;
    std::shared_ptr<LogSink> remote = MakeDltSink(appId, appDescription, error);
    if (remote) {
      backEnds.push_back(std::move(remote));
    } else {
      ReportError(error + "; remote output is off");
    }
  }
  app_level_.store(appLevel, std::memory_order_relaxed);
  Update([&](Outputs& outputs) {
    outputs.appId = std::move(appId);
    outputs.backEnds = std::move(backEnds);
  });
}

// Looks up the id linearly. A repeated id returns the existing logger, which keeps its first
// description and level. Loggers are held through unique_ptr and never removed, so returned
// references stay valid as the vector grows and across Reset.
Logger& LogCore::CreateLogger(ara::core::StringView id, ara::core::StringView description, LogLevel level) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& logger : loggers_) {
    if (logger->GetId() == id) {
      return *logger;
    }
  }
  loggers_.push_back(LoggerFactory::Make(id, description, level));
  return *loggers_.back();
}

void LogCore::Dispatch(LogLevel level, const Logger& logger, const SourceLocation& location,
                       ara::core::StringView text) noexcept {
  try {
    const std::shared_ptr<const Outputs> outputs = Snapshot();
    // The record borrows the snapshot's appId and the caller's text; both outlive every Send made
    // here.
    const LogRecord record{std::chrono::system_clock::now(),
                           level,
                           outputs->appId,
                           logger.GetId(),
                           logger.GetDescription(),
                           location,
                           text};
    const auto send = [&record](const std::shared_ptr<LogSink>& sink) {
      try {
        sink->Send(record);
      } catch (...) {
        // A failing sink must not take the others or the caller down.
      }
    };
    // Muting affects only the InitLogging back ends; sinks added through AddSink always receive
    // records.
    if (!outputs->backEndsMuted) {
      std::for_each(outputs->backEnds.begin(), outputs->backEnds.end(), send);
    }
    std::for_each(outputs->added.begin(), outputs->added.end(), send);
  } catch (...) {
    // Out of memory while taking the snapshot: the record is lost.
  }
}

// A null sink is ignored, and a sink already installed is not added a second time, so it never
// receives a record twice.
void LogCore::AddSink(std::shared_ptr<LogSink> sink) {
  if (!sink) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& added = outputs_->added;
  if (std::find(added.begin(), added.end(), sink) != added.end()) {
    return;
  }
  Update([&](Outputs& outputs) { outputs.added.push_back(std::move(sink)); });
}

// Removes every entry equal to `sink`. A sink that is not installed leaves the list unchanged, but
// a new copy is still published.
void LogCore::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  Update([&](Outputs& outputs) {
    outputs.added.erase(std::remove(outputs.added.begin(), outputs.added.end(), sink), outputs.added.end());
  });
}

void LogCore::FlushAll() noexcept {
  try {
    const std::shared_ptr<const Outputs> outputs = Snapshot();
    // Back ends are flushed first, then added sinks; muted back ends are flushed too.
    for (const auto* sinks : {&outputs->backEnds, &outputs->added}) {
      for (const auto& sink : *sinks) {
        try {
          sink->Flush();
        } catch (...) {
          // As in Dispatch: one failing sink does not stop the others.
        }
      }
    }
  } catch (...) {
    // Out of memory while taking the snapshot: nothing is flushed.
  }
}

// Muting is counted so that nested scopes work: mute, mute, unmute leaves muters_ at 1, and the
// back ends stay muted.
void LogCore::MuteBackEnds() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++muters_;
  Update([](Outputs& outputs) { outputs.backEndsMuted = true; });
}

void LogCore::UnmuteBackEnds() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unmute with nothing muted stays at zero instead of wrapping.
  if (muters_ > 0) {
    --muters_;
  }
  const bool muted = muters_ > 0;
  Update([muted](Outputs& outputs) { outputs.backEndsMuted = muted; });
}

// Loggers and added sinks are left in place. The application level returns to kVerbose, so only
// each logger's own level filters records until the next Init.
void LogCore::Reset() noexcept {
  FlushAll();
  // Keeps the last reference to the old Outputs until the function returns. Any destructor of a
  // dropped back end, such as a LineSink closing its file, then runs after the lock_guard's scope.
  std::shared_ptr<const Outputs> previous;
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    previous = outputs_;
    Update([](Outputs& outputs) {
      outputs.appId.clear();
      outputs.backEnds.clear();
    });
    initialised_ = false;
    app_level_.store(LogLevel::kVerbose, std::memory_order_relaxed);
  } catch (...) {
    ReportError("reset of the log set-up failed: out of memory");
  }
  // The old back ends end here, outside the lock.
}

}  // namespace internal
}  // namespace log
}  // namespace ara

// ara::log::Logger: one logging context (id, description, level) that opens
// records at a level and a source location.
#ifndef ARA_LOG_LOGGER_H_
#define ARA_LOG_LOGGER_H_

#include <atomic>
#include <string>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/log_stream.h"
#include "ara/log/source_location.h"

namespace ara {
namespace log {

// Made only by CreateLogger, which owns it and keeps it at the same address
// for the rest of the process. All operations may be called from any thread
// at the same time.
class Logger final {
 public:
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;
  Logger(Logger&&) = delete;
  Logger& operator=(Logger&&) = delete;
  ~Logger() = default;

  // Open a record at the named level; see LogStream. Never throw. A record is
  // emitted only when IsEnabled(level) holds at the time of the call.
  LogStream LogFatal(const SourceLocation& location) const noexcept;
  LogStream LogError(const SourceLocation& location) const noexcept;
  LogStream LogWarn(const SourceLocation& location) const noexcept;
  LogStream LogInfo(const SourceLocation& location) const noexcept;
  LogStream LogDebug(const SourceLocation& location) const noexcept;
  LogStream LogVerbose(const SourceLocation& location) const noexcept;
  LogStream WithLevel(LogLevel level, const SourceLocation& location) const noexcept;

  // True when a record at `level` passes both this context's level and the
  // application's level given to InitLogging (kOff never passes).
  bool IsEnabled(LogLevel level) const noexcept;

  ara::core::StringView GetId() const noexcept { return id_; }
  ara::core::StringView GetDescription() const noexcept { return description_; }
  LogLevel GetLevel() const noexcept { return level_.load(std::memory_order_relaxed); }
  // Changes this context's level for every later record.
  void SetLevel(LogLevel level) noexcept { level_.store(level, std::memory_order_relaxed); }

 private:
  friend class LoggerFactory;
  Logger(ara::core::StringView id, ara::core::StringView description, LogLevel level);

  const std::string id_;
  const std::string description_;
  std::atomic<LogLevel> level_;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOGGER_H_

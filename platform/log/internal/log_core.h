// ara::log::internal::LogCore: the process-wide log state (application
// identity and level, back ends, added sinks, loggers) and record dispatch.
#ifndef ARA_LOG_INTERNAL_LOG_CORE_H_
#define ARA_LOG_INTERNAL_LOG_CORE_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/logger.h"
#include "ara/log/sink.h"
#include "ara/log/source_location.h"

namespace ara {
namespace log {
namespace internal {

class LogCore final {
 public:
  // The one instance. Never destroyed, so loggers stay valid during static
  // destruction and at exit.
  static LogCore& Instance();

  void Init(std::string appId, std::string appDescription, LogLevel appLevel, LogMode mode,
            const std::string& directoryPath);
  Logger& CreateLogger(ara::core::StringView id, ara::core::StringView description, LogLevel level);

  LogLevel AppLevel() const noexcept { return app_level_.load(std::memory_order_relaxed); }

  // Hands one complete record to every current sink. Never throws.
  void Dispatch(LogLevel level, const Logger& logger, const SourceLocation& location,
                ara::core::StringView text) noexcept;

  void AddSink(std::shared_ptr<LogSink> sink);
  void RemoveSink(const std::shared_ptr<LogSink>& sink);
  void FlushAll() noexcept;

  // While the count of muters is above zero the back ends of Init get no
  // records; added sinks still do.
  void MuteBackEnds();
  void UnmuteBackEnds();

  // Drops the back ends and identity of Init so that Init may run again.
  void Reset() noexcept;

 private:
  // What a record is sent to; replaced as a whole, never changed in place, so
  // a dispatching thread can use its copy without holding the lock.
  struct Outputs {
    std::string appId;
    std::vector<std::shared_ptr<LogSink>> backEnds;
    std::vector<std::shared_ptr<LogSink>> added;
    bool backEndsMuted{false};
  };

  LogCore() = default;
  std::shared_ptr<const Outputs> Snapshot() const;
  // Replaces the outputs with a changed copy; called with mutex_ held.
  template <typename Change>
  void Update(Change change);

  std::atomic<LogLevel> app_level_{LogLevel::kVerbose};
  mutable std::mutex mutex_;  // guards everything below
  bool initialised_{false};
  int muters_{0};
  std::shared_ptr<const Outputs> outputs_{std::make_shared<Outputs>()};
  std::vector<std::unique_ptr<Logger>> loggers_;
};

}  // namespace internal
}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_INTERNAL_LOG_CORE_H_

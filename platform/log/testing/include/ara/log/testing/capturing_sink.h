// ara::log::testing: a sink that keeps copies of records for tests to assert
// on, a scope that installs one, and the reset of the process's log set-up.
#ifndef ARA_LOG_TESTING_CAPTURING_SINK_H_
#define ARA_LOG_TESTING_CAPTURING_SINK_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/log/common.h"
#include "ara/log/sink.h"

namespace ara {
namespace log {
namespace testing {

// An owning copy of one record.
struct CapturedRecord {
  LogLevel level;
  std::string appId;
  std::string contextId;
  std::string file;      // SourceLocation::FileName as given
  std::string function;  // SourceLocation::FunctionName as given
  std::uint32_t line;
  std::string text;
};

// Keeps a copy of every record it receives, in order of arrival. Safe to use
// from several threads at once.
class CapturingSink final : public LogSink {
 public:
  void Send(const LogRecord& record) override;
  void Flush() override {}

  // A copy of the records received so far, oldest first.
  std::vector<CapturedRecord> Records() const;
  // The texts of the records received so far, oldest first.
  std::vector<std::string> Texts() const;
  std::size_t Size() const;
  void Clear();
  // Waits until at least `count` records have arrived or `timeout` has
  // passed; returns whether the count was reached. For records written by
  // threads that the test does not join.
  bool WaitForSize(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<CapturedRecord> records_;
};

// Installs a CapturingSink for its lifetime (AddSink in the constructor,
// RemoveSink in the destructor). With Mode::kExclusive, the default, the back
// ends of InitLogging (console, file, remote) receive nothing while the scope
// lives, so passing tests stay quiet; with Mode::kAlongside they go on
// receiving records. Scopes may nest; back ends resume when the last
// exclusive scope ends. Needs no InitLogging: loggers made by CreateLogger
// log to installed sinks whether or not the log was initialised.
//
//   ara::log::testing::ScopedLogCapture capture;
//   RunCodeThatLogs();
//   ASSERT_EQ(capture.Sink().Size(), 1U);
//   EXPECT_EQ(capture.Sink().Records()[0].function, "Init");
class ScopedLogCapture final {
 public:
  enum class Mode { kExclusive, kAlongside };

  explicit ScopedLogCapture(Mode mode = Mode::kExclusive);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  CapturingSink& Sink() noexcept { return *sink_; }

 private:
  Mode mode_;
  std::shared_ptr<CapturingSink> sink_;
};

// Ends the back ends set up by InitLogging (flushing them) and forgets the
// application id, description and level, so that a test may call InitLogging
// again. Loggers already created stay valid and keep their levels; sinks
// added with AddSink stay installed. Call only while no other thread logs.
void ResetLoggingForTesting() noexcept;

}  // namespace testing
}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_TESTING_CAPTURING_SINK_H_

// ara::log::LogRecord and ara::log::LogSink: one complete record and the
// interface of a back end, with the operations that add and remove sinks.
#ifndef ARA_LOG_SINK_H_
#define ARA_LOG_SINK_H_

#include <chrono>
#include <memory>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/source_location.h"

namespace ara {
namespace log {

// One complete record, handed to each sink by const reference. The views are
// valid only during LogSink::Send: a sink that keeps a record copies it.
struct LogRecord {
  std::chrono::system_clock::time_point time;
  LogLevel level;
  ara::core::StringView appId;      // as given to InitLogging; "" before it
  ara::core::StringView contextId;  // the logger's id
  ara::core::StringView contextDescription;
  SourceLocation location;
  ara::core::StringView text;
};

// A back end. Send may be called from several threads at the same time; the
// sink serialises its own output so that records never interleave. Neither
// operation may log through ara::log. Exceptions thrown by a sink are caught
// and dropped by the caller.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Writes one record.
  virtual void Send(const LogRecord& record) = 0;
  // Pushes buffered records out.
  virtual void Flush() = 0;
};

// Adds a sink that receives every later record besides the back ends of
// InitLogging. Adding the same sink twice has no effect. Any thread.
void AddSink(std::shared_ptr<LogSink> sink);

// Removes a sink added with AddSink; no effect when it is not there. A record
// already being sent to it on another thread may still reach it; the sink
// object stays alive until that call has returned. Any thread.
void RemoveSink(const std::shared_ptr<LogSink>& sink);

// Calls Flush on every sink and back end. Any thread.
void FlushSinks() noexcept;

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_SINK_H_

// ara::log::internal::MakeDltSink: the remote back end, which hands records to
// the DLT daemon. The DLT headers stay inside its source.
#ifndef ARA_LOG_INTERNAL_DLT_SINK_H_
#define ARA_LOG_INTERNAL_DLT_SINK_H_

#include <memory>
#include <string>

#include "ara/log/sink.h"

namespace ara {
namespace log {
namespace internal {

// Registers the application with the DLT library under `appId` (the library
// keeps four characters) and returns a sink that sends each record's text to
// the context of the record's context id, registering contexts on first use.
// Without a daemon the library buffers and never blocks; it does not delay
// the process's exit, and its own notices go to standard error (but not its
// report of messages dropped at exit when no daemon ever took one). Records
// sent once the process has begun to exit (exit handlers) are dropped.
// SIGINT and SIGTERM, where their action is the default, remove the library's
// FIFO before they end the process, until the sink is destroyed; the threads
// the library starts keep both blocked. On failure
// returns null and sets `error`. At most one such sink exists at a time.
std::unique_ptr<LogSink> MakeDltSink(const std::string& appId, const std::string& appDescription, std::string& error);

}  // namespace internal
}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_INTERNAL_DLT_SINK_H_

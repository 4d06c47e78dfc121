#include "cyclone_log.h"

#include <dds/dds.h>

#include <string>

#include "com_log.h"

namespace ara {
namespace com {
namespace dds {
namespace {

// Cyclone's own warnings and errors go to our log instead of standard error,
// summarised: most of them (malformed or over-size datagrams, writes to a peer
// that cannot be reached, samples that do not decode) are what other processes
// or hosts cause, and one that keeps causing them must not flood the log.
// Cyclone checks every received sample against the reader's type before it
// stores it and reports each one it drops ("deserialization <topic/type>
// failed"); such reports become error records naming the topic or type.
void OnCycloneLog(void* /*arg*/, const dds_log_data_t* data) {
  std::string message(data->message, data->size);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  ara::log::LogLevel level = ara::log::LogLevel::kWarn;
  std::string text = "dds: " + message;
  const std::string marker = "deserialization ";
  const std::size_t at = message.find(marker);
  if (at != std::string::npos) {
    const std::size_t start = at + marker.size();
    level = ara::log::LogLevel::kError;
    text = "dds: samples of " + message.substr(start, message.find(' ', start) - start) +
           " dropped: they do not decode as that type (" + message + ")";
  }
  internal::LogRepeatedReport(level, ARA_COM_HERE, text);
}

}  // namespace

void RouteCycloneLog() { dds_set_log_sink(&OnCycloneLog, nullptr); }

}  // namespace dds
}  // namespace com
}  // namespace ara

// Cyclone's own log, routed to the "COM" logger. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_CYCLONE_LOG_H_
#define ARA_COM_DDS_SRC_CYCLONE_LOG_H_

#include <string>

#include "ara/log/common.h"

namespace ara {
namespace com {
namespace dds {

// From now on Cyclone's warnings and errors go to the "COM" logger instead of
// standard error, through the limiter of repeated reports (the first of a
// kind whole, then one count line per kind every 10 s), as
// CycloneLogRecord makes them. Idempotent.
void RouteCycloneLog();

struct CycloneLogRecord {
  ara::log::LogLevel level;
  std::string text;
};

// What one message of Cyclone's log (without its header and final newline)
// becomes: "dds: <message>" as a warning, except Cyclone's reports of samples
// it dropped because they do not decode as the reader's type, which become
// errors naming the topic and type that the message names ("dds: samples of
// <topic>/<type> dropped: ..."), or the type alone when it names no topic
// ("dds: samples of type <type> dropped: ...").
CycloneLogRecord CycloneLogRecordOf(const std::string& message);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_CYCLONE_LOG_H_

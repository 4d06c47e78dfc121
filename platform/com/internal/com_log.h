// The log context of the communication layer ("COM"). Private to ara_com and
// its bindings.
#ifndef ARA_COM_INTERNAL_COM_LOG_H_
#define ARA_COM_INTERNAL_COM_LOG_H_

#include <string>

#include "ara/log/common.h"
#include "ara/log/logging.h"
#include "ara/log/source_location.h"

#define ARA_COM_HERE ::ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)

namespace ara {
namespace com {
namespace internal {

// Faults the platform cannot hand to the application (a binding failing on
// its own thread, a sample that cannot be decoded) are logged here.
inline ara::log::Logger& ComLogger() {
  static ara::log::Logger& logger = ara::log::CreateLogger("COM", "communication", ara::log::LogLevel::kWarn);
  return logger;
}

// Reports that may come again and again go through one LogLimiter for the
// whole process before they reach ComLogger(): what other processes or hosts
// can cause (Cyclone's warnings about what arrived, offers beyond a bound,
// samples that do not decode) and faults that may recur every cycle (a write
// that keeps failing). So whatever senders do, the log grows by a few lines a
// second at most. `text` quotes what a sender chose through ara::core::Quoted
// or Printable; the limiter cuts the whole line too. Thread-safe; never call
// it holding a lock that logging may wait for.
void LogRepeatedReport(ara::log::LogLevel level, const ara::log::SourceLocation& where, const std::string& text);

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_COM_LOG_H_

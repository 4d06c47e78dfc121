// The log context of the communication layer ("COM"). Private to ara_com and
// its bindings.
#ifndef ARA_COM_INTERNAL_COM_LOG_H_
#define ARA_COM_INTERNAL_COM_LOG_H_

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

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_COM_LOG_H_

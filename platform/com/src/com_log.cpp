// The one limiter of reports that may repeat: see com_log.h.
#include "com_log.h"

#include "log_limiter.h"

namespace ara {
namespace com {
namespace internal {

void LogRepeatedReport(ara::log::LogLevel level, const ara::log::SourceLocation& where, const std::string& text) {
  // Never destroyed: bindings report from their own threads until they stop at exit.
  static auto* const limiter = new LogLimiter(LogLimiter::Limits{});
  for (const LogLimiter::Line& line : limiter->Admit(level, text)) {
    ComLogger().WithLevel(line.level, where) << line.text;
  }
}

}  // namespace internal
}  // namespace com
}  // namespace ara

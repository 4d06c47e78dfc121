// ara::log::InitLogging and ara::log::CreateLogger: the set-up of a process's
// log and the creation of its loggers.
#ifndef ARA_LOG_LOGGING_H_
#define ARA_LOG_LOGGING_H_

#include <string>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/logger.h"

namespace ara {
namespace log {

// Sets the application id and description, the application's level (the
// ceiling for every logger) and the back ends chosen by `logMode`: console
// (standard output), file (`<directoryPath>/<appId>.log`, appended; an empty
// path means the working directory) and remote (the DLT daemon, application
// id `appId`). Call once per process, on one thread, before the first record.
// A back end that cannot start (say, an unwritable directory) is reported on
// standard error and left out; the others work. A second call is reported on
// standard error and changes nothing. Never throws.
void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                 std::string directoryPath) noexcept;

// Returns the logger of context `ctxId`, creating it with `ctxDescription` and
// `ctxDefLogLevel` on the first call for that id; later calls with the same id
// return the same logger unchanged. The logger is owned by the logging and
// stays valid, at the same address, for the rest of the process (also during
// static destruction). May be called from any thread. Throws std::bad_alloc
// only when memory runs out.
Logger& CreateLogger(ara::core::StringView ctxId, ara::core::StringView ctxDescription,
                     LogLevel ctxDefLogLevel = LogLevel::kWarn);

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOGGING_H_

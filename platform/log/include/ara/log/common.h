// ara::log::LogLevel and ara::log::LogMode: the severity of a record and the
// output back ends of a process, with the operators that join mode bits.
#ifndef ARA_LOG_COMMON_H_
#define ARA_LOG_COMMON_H_

#include <cstdint>

namespace ara {
namespace log {

// Severity of a record; a lower value is more severe. kOff as a threshold
// lets nothing through.
enum class LogLevel : std::uint8_t {
  kOff = 0,
  kFatal = 1,
  kError = 2,
  kWarn = 3,
  kInfo = 4,
  kDebug = 5,
  kVerbose = 6,
};

// Output back ends, as bits joined with `|`.
enum class LogMode : std::uint8_t {
  kRemote = 1,   // the DLT daemon
  kFile = 2,     // a file in the directory given to InitLogging
  kConsole = 4,  // standard output
};

constexpr LogMode operator|(LogMode lhs, LogMode rhs) noexcept {
  return static_cast<LogMode>(static_cast<std::uint8_t>(lhs) | static_cast<std::uint8_t>(rhs));
}

constexpr LogMode operator&(LogMode lhs, LogMode rhs) noexcept {
  return static_cast<LogMode>(static_cast<std::uint8_t>(lhs) & static_cast<std::uint8_t>(rhs));
}

// True when `modes` contains every bit of `mode`.
constexpr bool HasMode(LogMode modes, LogMode mode) noexcept { return (modes & mode) == mode; }

// Lower-case name of a level ("fatal", "error", "warn", "info", "debug",
// "verbose", "off"); "unknown" for a value outside the enumeration.
const char* ToString(LogLevel level) noexcept;

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_COMMON_H_

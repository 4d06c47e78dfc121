// ara::log::LogStream: collects the pieces of one record and hands the
// complete record to the back ends when it is destroyed.
#ifndef ARA_LOG_LOG_STREAM_H_
#define ARA_LOG_LOG_STREAM_H_

#include <string>
#include <type_traits>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/source_location.h"

namespace ara {
namespace log {

class Logger;

// One record under construction. Obtained from a Logger (LogInfo, LogError,
// ...); used as a temporary, so the record is emitted when the statement
// ends:  logger.LogInfo(location) << "Proxy for: " << name << " created";
// A stream for a level that the logger filters out is inert: `<<` does no
// formatting work and nothing is emitted. A stream belongs to the thread that
// made it; it is not copyable, and a moved-from stream is inert.
class LogStream final {
 public:
  LogStream(LogStream&& other) noexcept;
  LogStream& operator=(LogStream&&) = delete;
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  // Emits the record to every back end. Never throws.
  ~LogStream();

  // Appends a null-terminated text; a null pointer appends nothing.
  LogStream& operator<<(const char* text);
  LogStream& operator<<(const std::string& text);
  LogStream& operator<<(ara::core::StringView text);
  // Appends one character.
  LogStream& operator<<(char character);
  // Appends "true" or "false".
  LogStream& operator<<(bool value);

  // Appends a number in decimal. 8-bit integers print as numbers, not as
  // characters; floating-point values print in the shortest form that reads
  // back exactly.
  template <typename T,
            typename std::enable_if_t<
                std::is_integral<T>::value && !std::is_same<T, bool>::value && !std::is_same<T, char>::value, int> = 0>
  LogStream& operator<<(T value) {
    if (logger_ != nullptr) {
      if (std::is_signed<T>::value) {
        AppendSigned(static_cast<long long>(value));
      } else {
        AppendUnsigned(static_cast<unsigned long long>(value));
      }
    }
    return *this;
  }
  LogStream& operator<<(float value);
  LogStream& operator<<(double value);
  LogStream& operator<<(long double value);

  // Emits the pieces appended so far as one complete record and starts an
  // empty one with the same level and location. Never throws.
  void Flush() noexcept;

 private:
  friend class Logger;
  // `logger` null makes an inert stream.
  LogStream(const Logger* logger, LogLevel level, const SourceLocation& location) noexcept;

  void AppendSigned(long long value);
  void AppendUnsigned(unsigned long long value);
  void Emit() noexcept;

  const Logger* logger_;
  LogLevel level_;
  SourceLocation location_;
  std::string text_;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOG_STREAM_H_

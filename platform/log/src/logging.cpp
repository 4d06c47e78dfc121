// The public operations of ara::log: set-up, loggers, records and sinks.
#include "ara/log/logging.h"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include "ara/log/sink.h"
#include "internal/log_core.h"

namespace ara {
namespace log {

// Every enumerator has a name; any other value, such as one cast from an integer, gives "unknown".
const char* ToString(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::kOff:
      return "off";
    case LogLevel::kFatal:
      return "fatal";
    case LogLevel::kError:
      return "error";
    case LogLevel::kWarn:
      return "warn";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kDebug:
      return "debug";
    case LogLevel::kVerbose:
      return "verbose";
  }
  return "unknown";
}

// Nothing escapes this noexcept function: an exception from Init is printed to standard error and
// the program continues.
void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                 std::string directoryPath) noexcept {
  try {
    internal::LogCore::Instance().Init(std::move(appId), std::move(appDescription), appDefLogLevel, logMode,
                                       directoryPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ara::log: InitLogging failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ara::log: InitLogging failed\n");
  }
}

Logger& CreateLogger(ara::core::StringView ctxId, ara::core::StringView ctxDescription, LogLevel ctxDefLogLevel) {
  return internal::LogCore::Instance().CreateLogger(ctxId, ctxDescription, ctxDefLogLevel);
}

void AddSink(std::shared_ptr<LogSink> sink) { internal::LogCore::Instance().AddSink(std::move(sink)); }

void RemoveSink(const std::shared_ptr<LogSink>& sink) { internal::LogCore::Instance().RemoveSink(sink); }

void FlushSinks() noexcept { internal::LogCore::Instance().FlushAll(); }

// ---- Logger

Logger::Logger(ara::core::StringView id, ara::core::StringView description, LogLevel level)
    : id_{id}, description_{description}, level_{level} {}

// A record passes only if its level is not kOff and is no greater than both the logger's level and
// the process-wide application level.
bool Logger::IsEnabled(LogLevel level) const noexcept {
  return level != LogLevel::kOff && level <= GetLevel() && level <= internal::LogCore::Instance().AppLevel();
}

// The level is checked once, here. A disabled stream carries a null logger, so every operator<<
// skips its work and the destructor dispatches nothing.
LogStream Logger::WithLevel(LogLevel level, const SourceLocation& location) const noexcept {
  return LogStream{IsEnabled(level) ? this : nullptr, level, location};
}

LogStream Logger::LogFatal(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kFatal, location);
}
LogStream Logger::LogError(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kError, location);
}
LogStream Logger::LogWarn(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kWarn, location);
}
LogStream Logger::LogInfo(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kInfo, location);
}
LogStream Logger::LogDebug(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kDebug, location);
}
LogStream Logger::LogVerbose(const SourceLocation& location) const noexcept {
  return WithLevel(LogLevel::kVerbose, location);
}

// ---- LogStream

namespace {

// std::to_chars without a format writes integers in decimal and floating-point values in their
// shortest round-trip form. If the value does not fit in the buffer, nothing is appended.
template <typename T>
void AppendNumber(std::string& text, T value) {
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec == std::errc{}) {
    text.append(buffer, result.ptr);
  }
}

}  // namespace

LogStream::LogStream(const Logger* logger, LogLevel level, const SourceLocation& location) noexcept
    : logger_{logger}, level_{level}, location_{location} {}

// The source is left with a null logger, so only the moved-to stream emits; otherwise the one
// record would be dispatched twice.
LogStream::LogStream(LogStream&& other) noexcept
    : logger_{std::exchange(other.logger_, nullptr)},
      level_{other.level_},
      location_{other.location_},
      text_{std::move(other.text_)} {}

// The record is emitted when the stream dies, so `logger.LogInfo() << "x";` dispatches at the end
// of the statement. An enabled stream with empty text is still dispatched.
LogStream::~LogStream() {
  if (logger_ != nullptr) {
    Emit();
  }
}

// Dispatch is noexcept, so emitting from the destructor cannot throw.
void LogStream::Emit() noexcept { internal::LogCore::Instance().Dispatch(level_, *logger_, location_, text_); }

// Sends what has been gathered so far and starts a new text. The destructor later emits the
// remainder as a separate record, even if that remainder is empty.
void LogStream::Flush() noexcept {
  if (logger_ != nullptr) {
    Emit();
    text_.clear();
  }
}

// A null C string adds nothing instead of being dereferenced.
LogStream& LogStream::operator<<(const char* text) {
  if (logger_ != nullptr && text != nullptr) {
    text_ += text;
  }
  return *this;
}

LogStream& LogStream::operator<<(const std::string& text) {
  if (logger_ != nullptr) {
    text_ += text;
  }
  return *this;
}

LogStream& LogStream::operator<<(ara::core::StringView text) {
  if (logger_ != nullptr) {
    text_.append(text.data(), text.size());
  }
  return *this;
}

LogStream& LogStream::operator<<(char character) {
  if (logger_ != nullptr) {
    text_ += character;
  }
  return *this;
}

LogStream& LogStream::operator<<(bool value) {
  if (logger_ != nullptr) {
    text_ += value ? "true" : "false";
  }
  return *this;
}

LogStream& LogStream::operator<<(float value) {
  if (logger_ != nullptr) {
    AppendNumber(text_, value);
  }
  return *this;
}

LogStream& LogStream::operator<<(double value) {
  if (logger_ != nullptr) {
    AppendNumber(text_, value);
  }
  return *this;
}

LogStream& LogStream::operator<<(long double value) {
  if (logger_ != nullptr) {
    AppendNumber(text_, value);
  }
  return *this;
}

// The integer operator<< overloads reach these helpers, which write decimal digits through
// AppendNumber.
void LogStream::AppendSigned(long long value) { AppendNumber(text_, value); }
void LogStream::AppendUnsigned(unsigned long long value) { AppendNumber(text_, value); }

}  // namespace log
}  // namespace ara

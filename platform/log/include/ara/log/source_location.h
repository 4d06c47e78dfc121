// ara::log::SourceLocation: the file, function and line of a logging
// statement, kept with the record it opens.
#ifndef ARA_LOG_SOURCE_LOCATION_H_
#define ARA_LOG_SOURCE_LOCATION_H_

#include <cstdint>

namespace ara {
namespace log {

class SourceLocation final {
 public:
  // Makes a location from two null-terminated texts and a line, usually
  // `SourceLocation::Current(__FILE__, __func__, __LINE__)`. The texts are not
  // copied: they must outlive every record made with the location (string
  // literals and `__func__` do). A null pointer reads as "".
  static constexpr SourceLocation Current(const char* file, const char* function, std::uint32_t line) noexcept {
    return SourceLocation{file, function, line};
  }

  constexpr SourceLocation() noexcept = default;

  constexpr const char* FileName() const noexcept { return file_; }
  constexpr const char* FunctionName() const noexcept { return function_; }
  constexpr std::uint32_t Line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, const char* function, std::uint32_t line) noexcept
      : file_{file != nullptr ? file : ""}, function_{function != nullptr ? function : ""}, line_{line} {}

  const char* file_{""};
  const char* function_{""};
  std::uint32_t line_{0};
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_SOURCE_LOCATION_H_

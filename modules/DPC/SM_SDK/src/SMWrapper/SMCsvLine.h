// SMCsvLine: one line of the CSV data log, built in a fixed buffer without allocation or locale.
#ifndef SM_CSV_LINE_H
#define SM_CSV_LINE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Each Add appends one value and its ','; End appends the line feed. Not thread-safe; cheap to construct.
// A value that no longer fits is dropped whole (cannot happen for one data-log line: see kCapacity).
class SMCsvLine {
 public:
  // 190 values of at most 13 characters, one time stamp of at most 317, and the separators.
  static constexpr std::size_t kCapacity = 4096;

  // Six significant digits as printf's %g writes them: 0, 0.25, 1.5e+06, 1e-05, nan, -nan, inf, -inf.
  void AddReal(double value);
  // Unsigned decimal digits.
  void AddInteger(std::uint32_t value);
  // 1 or 0.
  void AddFlag(bool value);
  // Seconds in fixed notation with six decimals (microseconds): 1765612345.123456.
  void AddTimeStamp(double seconds);
  void End();

  std::string_view Text() const { return {buffer_.data(), size_}; }

 private:
  template <typename... Format>
  void AddNumber(Format... format);
  void Put(char c);

  std::array<char, kCapacity> buffer_;
  std::size_t size_ = 0;
};

#endif  // SM_CSV_LINE_H

// One line of the CSV data log, formatted with std::to_chars (no stream, no locale, no allocation).
#include "SMCsvLine.h"

#include <charconv>
#include <system_error>

template <typename... Format>
void SMCsvLine::AddNumber(Format... format) {
  if (size_ >= buffer_.size()) return;
  char* const first = buffer_.data() + size_;
  // last stops one byte short of the buffer's end, so a number that fits always leaves room for
  // its ','; a number that does not fit makes to_chars report an error, size_ stays where it was
  // and the value is dropped whole.
  char* const last = buffer_.data() + buffer_.size() - 1;  // room for the ','
  const std::to_chars_result result = std::to_chars(first, last, format...);
  if (result.ec != std::errc{}) return;
  size_ = static_cast<std::size_t>(result.ptr - buffer_.data());
  Put(',');
}

void SMCsvLine::Put(char c) {
  if (size_ < buffer_.size()) buffer_[size_++] = c;
}

void SMCsvLine::AddReal(double value) { AddNumber(value, std::chars_format::general, 6); }

void SMCsvLine::AddInteger(std::uint32_t value) { AddNumber(value); }

void SMCsvLine::AddFlag(bool value) {
  // A flag needs two bytes, its digit and its ','; checking both first means a flag is never
  // written without its separator.
  if (size_ + 2 > buffer_.size()) return;
  Put(value ? '1' : '0');
  Put(',');
}

void SMCsvLine::AddTimeStamp(double seconds) { AddNumber(seconds, std::chars_format::fixed, 6); }

void SMCsvLine::End() { Put('\n'); }

// Text from outside the process (a peer's identifiers, a configuration file, a
// library's report) made safe to write into a log line or an error message.
#ifndef ARA_CORE_PRINTABLE_H_
#define ARA_CORE_PRINTABLE_H_

#include <cstddef>
#include <string>

#include "ara/core/string_view.h"

namespace ara {
namespace core {

// The most bytes of one piece of outside text that a log line or an error
// message quotes.
constexpr std::size_t kQuotedTextBytes = 40;

// Appends `text` with everything that could break the line or act on a
// terminal written as an escape: "\n", "\r" and "\t"; "\xNN" for every other
// control byte (NUL and ESC among them) and DEL, for each byte of a C1 control
// (U+0080 to U+009F, "\xc2\x9b") and for each byte that is not part of valid
// UTF-8. Every other character stays as it is, so the result holds printable
// ASCII and valid UTF-8 only, and making it printable again changes nothing.
inline void AppendPrintable(std::string& out, StringView text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&out](unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4U];
    out += kHex[byte & 0xFU];
  };
  const auto continuation = [&text](std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20U && byte < 0x7FU) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      out += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, 0 if none:
    // no overlong forms, no surrogates, nothing above U+10FFFF.
    std::size_t length = 0;
    if (byte >= 0xC2U && byte <= 0xDFU && continuation(i + 1)) {
      length = 2;
    } else if (byte >= 0xE0U && byte <= 0xEFU && continuation(i + 1) && continuation(i + 2)) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      length = (byte == 0xE0U && second < 0xA0U) || (byte == 0xEDU && second >= 0xA0U) ? 0 : 3;
    } else if (byte >= 0xF0U && byte <= 0xF4U && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      length = (byte == 0xF0U && second < 0x90U) || (byte == 0xF4U && second >= 0x90U) ? 0 : 4;
    }
    const bool c1Control = length == 2 && byte == 0xC2U && static_cast<unsigned char>(text[i + 1]) < 0xA0U;
    if (length == 0 || c1Control) {
      const std::size_t escaped = c1Control ? 2 : 1;
      for (std::size_t k = 0; k < escaped; ++k) {
        escape(static_cast<unsigned char>(text[i + k]));
      }
      i += escaped;
      continue;
    }
    out.append(text.data() + i, length);
    i += length;
  }
}

// At most `maxBytes` bytes of `text`, cut before a UTF-8 sequence that would
// not fit and followed by "..." where cut, then made printable as above.
inline std::string Printable(StringView text, std::size_t maxBytes) {
  std::size_t length = text.size();
  if (length > maxBytes) {
    length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0U) == 0x80U) {
      --length;
    }
  }
  std::string out;
  AppendPrintable(out, text.substr(0, length));
  if (length < text.size()) {
    out += "...";
  }
  return out;
}

// Printable(text, maxBytes) between double quotes: how an error message or a
// log line quotes a piece of outside text.
inline std::string Quoted(StringView text, std::size_t maxBytes = kQuotedTextBytes) {
  return "\"" + Printable(text, maxBytes) + "\"";
}

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_PRINTABLE_H_

// Outside text made safe to quote: what is escaped, what stays, where it is cut.
#include <string>

#include <gtest/gtest.h>

#include "ara/core/printable.h"

namespace core_test {
namespace {

using namespace std::string_literals;

// Each input is checked twice: escaped once it must match, and escaped again it must not change.
// The escaped text therefore holds nothing that would be escaped again; backslashes and quotes
// pass through as they are.
TEST(PrintableTest, EscapesWhatCouldBreakTheLineOrActOnATerminalAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string printable;
  };
  // Control bytes become \n, \r, \t or lowercase \xNN, NUL included (hence the "s" literals).
  // Valid UTF-8 stays, except for C1 controls. Malformed sequences are escaped byte by byte: lone,
  // cut short, overlong, surrogate and too high.
  const Case cases[] = {
      {"plain /tavrin/ap 1.1", "plain /tavrin/ap 1.1"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"1\0x"s, "1\\x00x"},
      {"\x1b[2Jred", "\\x1b[2Jred"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // C1 CSI
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is no control
      {"lone \x9b byte", "lone \\x9b byte"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},  // a sequence that ends early
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"too high \xf4\x90\x80\x80", "too high \\xf4\\x90\\x80\\x80"},
      {"back\\slash \"quote\"", "back\\slash \"quote\""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.printable);
    std::string out;
    ara::core::AppendPrintable(out, each.text);
    EXPECT_EQ(out, each.printable);
    std::string again;
    ara::core::AppendPrintable(again, out);
    EXPECT_EQ(again, out) << "printable text must stay as it is";
  }
}

// The limit counts input bytes: "\x1b\x1b\x1b" with limit 2 keeps two escaped bytes. A sequence is
// never split: with limit 5, é would need bytes 5 and 6, so the cut comes before it. Exactly 6
// bytes with limit 6 get no "...".
TEST(PrintableTest, CutsAtTheLimitBeforeASequenceThatWouldNotFitAndSaysSo) {
  EXPECT_EQ(ara::core::Printable("abcdef", 6), "abcdef");
  EXPECT_EQ(ara::core::Printable("abcdefg", 6), "abcdef...");
  EXPECT_EQ(ara::core::Printable("abcd\xc3\xa9", 5), "abcd...");
  EXPECT_EQ(ara::core::Printable("\x1b\x1b\x1b", 2), "\\x1b\\x1b...");
  EXPECT_EQ(ara::core::Printable(std::string(1000000, 'x'), 40), std::string(40, 'x') + "...");
}

// Puts the quotes around the cut, escaped text: the limit is 40 and the "..." stays inside the
// quotes.
TEST(PrintableTest, QuotedTakesAtMostFortyBytesOfTheText) {
  EXPECT_EQ(ara::core::Quoted("veth0"), "\"veth0\"");
  EXPECT_EQ(ara::core::Quoted(std::string(100000, 'i')), "\"" + std::string(40, 'i') + "...\"");
  EXPECT_EQ(ara::core::Quoted("key\0with NUL"s), "\"key\\x00with NUL\"");
}

}  // namespace
}  // namespace core_test

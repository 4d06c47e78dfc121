// Helpers of the log tests.
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

namespace log_test {

// std::getline drops each '\n', so a text ending in a line end gives no empty last line and an
// empty text gives no lines; a '\r' before the '\n' stays in the line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

namespace {

// Takes the text up to the next `separator` off the front of `rest`.
bool TakeUntil(std::string& rest, const std::string& separator, std::string& piece) {
  // On a missing separator it returns false and leaves both `rest` and `piece` unchanged; on
  // success `rest` also loses the separator itself.
  const auto end = rest.find(separator);
  if (end == std::string::npos) {
    return false;
  }
  piece = rest.substr(0, end);
  rest.erase(0, end + separator.size());
  return true;
}

}  // namespace

// The sample is only a shape: at each of its 26 positions the line must have a digit where the
// sample has one, and the very same character elsewhere, so any date and time pass but "2026-12-14
// ..." does not.
bool ParseLogLine(const std::string& line, LogLine& parsed) {
  // The time stamp: digits everywhere but at the separators of this sample.
  const std::string sample = "2026/12/14 09:16:30.725052";
  // At least 27 characters, so that line[26], the space after the time stamp, exists.
  if (line.size() < sample.size() + 1 || line[sample.size()] != ' ') {
    return false;
  }
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (std::isdigit(static_cast<unsigned char>(sample[i])) != 0 ? !digit : line[i] != sample[i]) {
      return false;
    }
  }
  parsed.time = line.substr(0, sample.size());
  std::string rest = line.substr(sample.size() + 1);
  std::string lineNumber;
  // The fields are taken in order; the file name ends at the first ':' after " [", and the line
  // number must be non-empty and all digits, so std::stoul below gets only digits.
  if (!TakeUntil(rest, " ", parsed.appId) || !TakeUntil(rest, " ", parsed.contextId) ||
      !TakeUntil(rest, " [", parsed.level) || !TakeUntil(rest, ":", parsed.file) ||
      !TakeUntil(rest, "] ", lineNumber) || parsed.appId.empty() || parsed.contextId.empty() || parsed.level.empty() ||
      lineNumber.empty() || lineNumber.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  parsed.line = std::stoul(lineNumber);
  // Whatever follows "] " is the text, which may be empty.
  parsed.text = rest;
  return true;
}

// For example, threads 2 and records 3 need 7 lines. Lines of different threads may interleave,
// but each thread's record numbers must run 0, 1, 2 without gaps or repeats.
void ExpectThreadRecords(const std::vector<std::string>& lines, int threads, int records) {
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * records + 1));
  std::vector<int> next(static_cast<std::size_t>(threads), 0);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    LogLine parsed;
    ASSERT_TRUE(ParseLogLine(lines[i], parsed));
    EXPECT_EQ(parsed.level, "info");
    int thread = -1;
    int record = -1;
    ASSERT_EQ(std::sscanf(parsed.text.c_str(), "thread %d record %d", &thread, &record), 2);
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, threads);
    // next[thread] is the record number expected next from that thread; the post-increment moves
    // it on after each line.
    EXPECT_EQ(record, next[static_cast<std::size_t>(thread)]++);
  }
  LogLine last;
  ASSERT_TRUE(ParseLogLine(lines.back(), last));
  EXPECT_EQ(last.level, "error");
  EXPECT_EQ(last.text, "done");
}

}  // namespace log_test

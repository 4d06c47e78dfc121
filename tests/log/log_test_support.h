// Helpers of the log tests: log line checks (child processes, waiting and
// temporary directories come from the test-support library).
#ifndef TESTS_LOG_LOG_TEST_SUPPORT_H_
#define TESTS_LOG_LOG_TEST_SUPPORT_H_

#include <string>
#include <vector>

namespace log_test {

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// The fields of one console or file log line.
struct LogLine {
  std::string time;
  std::string appId;
  std::string contextId;
  std::string level;
  std::string file;
  unsigned long line;
  std::string text;
};

// Splits a log line into its fields; false when it does not have the form
// "YYYY/MM/DD hh:mm:ss.uuuuuu APP CTX LEVEL [FILE:LINE] TEXT".
bool ParseLogLine(const std::string& line, LogLine& parsed);

// Checks (with gtest expectations) that `lines` are well-formed log lines
// holding exactly the records "thread t record n" of `threads` threads with
// `records` each, every thread's records in their order, followed by "done".
void ExpectThreadRecords(const std::vector<std::string>& lines, int threads, int records);

}  // namespace log_test

#endif  // TESTS_LOG_LOG_TEST_SUPPORT_H_

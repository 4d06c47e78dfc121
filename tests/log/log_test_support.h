// Helpers of the log tests: child processes with their output in files,
// waiting with a deadline, temporary directories and log line checks.
#ifndef TESTS_LOG_LOG_TEST_SUPPORT_H_
#define TESTS_LOG_LOG_TEST_SUPPORT_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace log_test {

// Starts `argv[0]` (searched on PATH) with `argv`, the current environment plus
// `extraEnv` ("NAME=value"), standard output to `outPath` and standard error
// to `errPath`. Returns the process id, or -1 when it could not start.
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                 const std::string& outPath, const std::string& errPath);

// Waits for the child to end, at most `deadline`. Returns true and sets
// `status` (as waitpid gives it) when it ended; otherwise kills it and
// returns false.
bool WaitChild(pid_t pid, std::chrono::milliseconds deadline, int& status);

// Ends a child started by StartChild (SIGTERM, then SIGKILL) and reaps it.
void StopChild(pid_t pid);

// Polls `condition` until it holds or `deadline` has passed; returns its last
// value.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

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

// A fresh directory under the system's temporary directory; removed with its
// content by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace log_test

#endif  // TESTS_LOG_LOG_TEST_SUPPORT_H_

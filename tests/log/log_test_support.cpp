// Helpers of the log tests.
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace log_test {

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                 const std::string& outPath, const std::string& errPath) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    env.push_back(*entry);
  }
  for (const auto& entry : extraEnv) {
    env.push_back(const_cast<char*>(entry.c_str()));
  }
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

bool WaitChild(pid_t pid, std::chrono::milliseconds deadline, int& status) {
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
  if (!ended) {
    StopChild(pid);
  }
  return ended;
}

void StopChild(pid_t pid) {
  if (pid <= 0) {
    return;
  }
  kill(pid, SIGTERM);
  int status = 0;
  if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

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
  const auto end = rest.find(separator);
  if (end == std::string::npos) {
    return false;
  }
  piece = rest.substr(0, end);
  rest.erase(0, end + separator.size());
  return true;
}

}  // namespace

bool ParseLogLine(const std::string& line, LogLine& parsed) {
  // The time stamp: digits everywhere but at the separators of this sample.
  const std::string sample = "2026/12/14 09:16:30.725052";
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
  if (!TakeUntil(rest, " ", parsed.appId) || !TakeUntil(rest, " ", parsed.contextId) ||
      !TakeUntil(rest, " [", parsed.level) || !TakeUntil(rest, ":", parsed.file) ||
      !TakeUntil(rest, "] ", lineNumber) || parsed.appId.empty() || parsed.contextId.empty() ||
      parsed.level.empty() || lineNumber.empty() ||
      lineNumber.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  parsed.line = std::stoul(lineNumber);
  parsed.text = rest;
  return true;
}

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
    EXPECT_EQ(record, next[static_cast<std::size_t>(thread)]++);
  }
  LogLine last;
  ASSERT_TRUE(ParseLogLine(lines.back(), last));
  EXPECT_EQ(last.level, "error");
  EXPECT_EQ(last.text, "done");
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ara_log_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace log_test

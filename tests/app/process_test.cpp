// Runs the real dpc_sm executable in a temporary directory, stops it with
// SIGTERM, and checks its console log and its CSV data log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wrapper_test_support.h"

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "SMLogFile" and six "_"-prefixed decimal numbers without leading zeros, then
// ".csv" (the values themselves are checked against the start time).
bool IsDatedCsvName(const std::string& name) {
  const std::string prefix = "SMLogFile";
  const std::string suffix = ".csv";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::stringstream fields(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
  std::string field;
  int count = 0;
  std::getline(fields, field, '_');  // the empty text before the first "_"
  if (!field.empty()) {
    return false;
  }
  while (std::getline(fields, field, '_')) {
    const bool digitsOnly = !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (!digitsOnly || (field.size() > 1 && field[0] == '0')) {
      return false;
    }
    ++count;
  }
  return count == 6;
}

// The texts of the console lines of context "main", in order.
std::vector<std::string> ConsoleTexts(const std::string& console) {
  std::vector<std::string> texts;
  std::stringstream in(console);
  for (std::string line; std::getline(in, line);) {
    const auto tag = line.find(" DPC main info [");
    const auto end = line.find("] ", tag == std::string::npos ? 0 : tag);
    if (tag != std::string::npos && end != std::string::npos) {
      texts.push_back(line.substr(end + 2));
    }
  }
  return texts;
}

// A temporary working directory, removed with its files.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "dpc_sm_run_XXXXXX";
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the program in `dir` with its standard output and error in files
  // there, with the log's daemon pipe there and the test's deployment file
  // (in-process: the program meets no other process).
  void Start(const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir + "/console.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir + "/stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DLT_PIPE_DIR=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("DLT_PIPE_DIR=" + dir);
    std::vector<char*> envp;
    for (auto& entry : env) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = DPC_SM_PATH;
    char* argv[] = {program.data(), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
  }

  // Sends SIGTERM and waits for the end; returns the wait status.
  int Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = wrapper_test::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                               std::chrono::milliseconds(10000));
    if (ended) {
      pid_ = -1;
    }
    return ended ? status : -1;
  }

  pid_t pid_ = -1;
};

TEST_F(ProcessTest, LogsStartUpInOrderAndWritesCompleteCsvLinesUntilTerminated) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  auto csvFiles = [&] {
    std::vector<std::string> found;
    for (const auto& name : FilesIn(dir.Path())) {
      if (name.rfind("SMLogFile", 0) == 0) {
        found.push_back(name);
      }
    }
    return found;
  };
  std::vector<std::string> expected = {"Let's produce some SM data..."};
  for (const auto& record : wrapper_test::PortStartUpRecords()) {
    expected.push_back(record.substr(record.find('|', record.find('|') + 1) + 1));  // drop "level|function|"
  }

  const std::time_t startedAt = std::time(nullptr);
  Start(dir.Path());
  // Run until start-up is logged and some cycles have written their lines.
  const bool running = wrapper_test::WaitUntil(
      [&] {
        const auto files = csvFiles();
        if (files.size() != 1U) {
          return false;
        }
        const std::string csv = ReadFile(dir.Path() + "/" + files[0]);
        return ConsoleTexts(ReadFile(dir.Path() + "/console.txt")).size() >= expected.size() &&
               std::count(csv.begin(), csv.end(), '\n') >= 20;
      },
      std::chrono::milliseconds(20000));
  const int status = Stop();

  ASSERT_TRUE(running) << ReadFile(dir.Path() + "/console.txt") << ReadFile(dir.Path() + "/stderr.txt");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // Sanitizer builds report a fault of the run on standard error.
  EXPECT_THAT(ReadFile(dir.Path() + "/stderr.txt"), ::testing::Not(::testing::HasSubstr("Sanitizer")));

  const auto texts = ConsoleTexts(ReadFile(dir.Path() + "/console.txt"));
  ASSERT_GE(texts.size(), expected.size());
  EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(expected.size())),
              ::testing::ElementsAreArray(expected));

  const auto files = csvFiles();
  ASSERT_EQ(files.size(), 1U);
  EXPECT_TRUE(IsDatedCsvName(files[0])) << files[0];
  // The name holds the local time of the start.
  std::tm named{};
  ASSERT_EQ(std::sscanf(files[0].c_str(), "SMLogFile_%d_%d_%d_%d_%d_%d.csv", &named.tm_year, &named.tm_mon,
                        &named.tm_mday, &named.tm_hour, &named.tm_min, &named.tm_sec),
            6);
  named.tm_year -= 1900;
  named.tm_mon -= 1;
  named.tm_isdst = -1;
  EXPECT_LE(std::abs(std::difftime(std::mktime(&named), startedAt)), 5.0) << files[0];
  const std::string csv = ReadFile(dir.Path() + "/" + files[0]);
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.back(), '\n');
  std::stringstream in(csv);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE("line " + std::to_string(++lineNumber));
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 190);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), ',');
  }
  EXPECT_GE(lineNumber, 20);
}

}  // namespace

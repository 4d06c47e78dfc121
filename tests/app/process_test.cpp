// Runs the real dpc_sm executable in a temporary directory, stops it with
// SIGTERM, and checks its console log and its CSV data log, also when it
// starts with standard descriptors closed and when two start at once.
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

// The data-log files in `dir`.
std::vector<std::string> CsvFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& name : FilesIn(dir)) {
    if (name.rfind("SMLogFile", 0) == 0) {
      found.push_back(name);
    }
  }
  return found;
}

// Lines of `csv` (each ending in "\n"); -1 when the text ends in a torn line.
int CountLines(const std::string& csv) {
  if (!csv.empty() && csv.back() != '\n') {
    return -1;
  }
  return static_cast<int>(std::count(csv.begin(), csv.end(), '\n'));
}

// Every line of `csv` is a whole data-log line: 190 values, each followed by ",".
void ExpectOnlyDataLogLines(const std::string& csv) {
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.back(), '\n');
  std::stringstream in(csv);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE("line " + std::to_string(++lineNumber) + ": " + line.substr(0, 80));
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 190);  // the first foreign line is enough
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), ',');
  }
}

class ProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts the program in `dir` with its standard output and error in files
  // there (or closed, as listed in `closed`), with the log's daemon pipe there
  // and the built-in deployment. Returns its process id.
  pid_t Start(const std::string& dir, const std::vector<int>& closed = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir + "/console.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir + "/stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (const int fd : closed) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("ARA_COM_CONFIG=", 0) != 0 && entry.rfind("DLT_PIPE_DIR=", 0) != 0) {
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
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << std::strerror(rc);
    if (rc == 0) {
      pids_.push_back(pid);
    }
    return rc == 0 ? pid : -1;
  }

  // Sends SIGTERM and waits for the end; returns the wait status.
  int Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = wrapper_test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                               std::chrono::milliseconds(10000));
    if (ended) {
      pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
    }
    return ended ? status : -1;
  }

  std::vector<pid_t> pids_;
};

TEST_F(ProcessTest, LogsStartUpInOrderAndWritesCompleteCsvLinesUntilTerminated) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  auto csvFiles = [&] { return CsvFilesIn(dir.Path()); };
  std::vector<std::string> expected = {"Let's produce some SM data..."};
  for (const auto& record : wrapper_test::PortStartUpRecords()) {
    expected.push_back(record.substr(record.find('|', record.find('|') + 1) + 1));  // drop "level|function|"
  }

  const std::time_t startedAt = std::time(nullptr);
  const pid_t pid = Start(dir.Path());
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
  const int status = Stop(pid);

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
  ExpectOnlyDataLogLines(csv);
  EXPECT_GE(CountLines(csv), 20);
}

// Run until the data-log files in `dir` hold at least `lines` lines each.
bool RunsUntilEachCsvHolds(const std::string& dir, std::size_t files, int lines) {
  return wrapper_test::WaitUntil(
      [&] {
        const auto found = CsvFilesIn(dir);
        return found.size() == files && std::all_of(found.begin(), found.end(), [&](const std::string& name) {
                 return CountLines(ReadFile(dir + "/" + name)) >= lines;
               });
      },
      std::chrono::milliseconds(20000));
}

TEST_F(ProcessTest, StartedWithAStandardDescriptorClosedTheCsvHoldsOnlyItsOwnLines) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"standard output closed", {STDOUT_FILENO}},
      {"standard error closed", {STDERR_FILENO}},
      {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());

    const pid_t pid = Start(dir.Path(), c.closed);
    // Past start-up, whose log lines would have landed in the file.
    const bool running = RunsUntilEachCsvHolds(dir.Path(), 1U, 30);
    const int status = Stop(pid);

    ASSERT_TRUE(running) << ReadFile(dir.Path() + "/stderr.txt");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ExpectOnlyDataLogLines(ReadFile(dir.Path() + "/" + CsvFilesIn(dir.Path()).at(0)));
  }
}

TEST_F(ProcessTest, TwoStartsInOneDirectoryWithinOneSecondWriteTwoWholeFiles) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());

  const pid_t first = Start(dir.Path());
  const pid_t second = Start(dir.Path());
  const bool running = RunsUntilEachCsvHolds(dir.Path(), 2U, 30);
  const int firstStatus = Stop(first);
  const int secondStatus = Stop(second);

  ASSERT_TRUE(running) << ReadFile(dir.Path() + "/stderr.txt");
  EXPECT_TRUE(WIFSIGNALED(firstStatus) && WIFSIGNALED(secondStatus));
  const auto files = CsvFilesIn(dir.Path());
  ASSERT_EQ(files.size(), 2U);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    // The dated name, or, taken by the other start, the same with "_2" before ".csv".
    EXPECT_TRUE(IsDatedCsvName(name) || (name.size() > 6 && name.compare(name.size() - 6, 6, "_2.csv") == 0 &&
                                         IsDatedCsvName(name.substr(0, name.size() - 6) + ".csv")));
    const std::string csv = ReadFile(dir.Path() + "/" + name);
    ExpectOnlyDataLogLines(csv);
    EXPECT_GE(CountLines(csv), 30);
  }
}

}  // namespace

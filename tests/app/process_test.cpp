// Runs the real dpc_sm executable in a temporary directory, stops it with
// SIGTERM, and checks its console log, its CSV data log and that the DLT
// library's FIFO is gone, also when it starts with standard descriptors closed
// and when two start at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/wait_until.h"
#include "wrapper_test_support.h"

namespace {

using test_support::ReadFile;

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
    const bool digitsOnly =
        !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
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

// The program runs as a child of the fixture, in the fixture's directory.
class ProcessTest : public test_support::ChildProcessTest {
 protected:
  // Starts dpc_sm in `dir` with the log's daemon pipe there and the test's
  // deployment file (in-process: it meets no other process); its standard
  // output and error go to `name`.out and .err there unless they are among
  // `closed`.
  test_support::ChildProcess& StartProgram(const std::string& name, const std::string& dir,
                                           const std::vector<int>& closed = {}) {
    test_support::ChildOptions options({DPC_SM_PATH});
    options.environment = {"DLT_PIPE_DIR=" + dir};
    options.workingDirectory = dir;
    options.closed = closed;
    return StartChild(name, options);
  }
};

TEST_F(ProcessTest, LogsStartUpInOrderAndWritesCompleteCsvLinesUntilTerminated) {
  const std::string dir = Dir().Path();
  auto csvFiles = [&] { return CsvFilesIn(dir); };
  std::vector<std::string> expected = {"Let's produce some SM data..."};
  for (const auto& record : wrapper_test::PortStartUpRecords()) {
    expected.push_back(record.substr(record.find('|', record.find('|') + 1) + 1));  // drop "level|function|"
  }

  const std::time_t startedAt = std::time(nullptr);
  // Standard output and error in files there, the log's daemon pipe there,
  // and the test's deployment file (in-process).
  test_support::ChildOptions options({DPC_SM_PATH});
  options.environment = {"DLT_PIPE_DIR=" + dir};
  options.workingDirectory = dir;
  options.outputPath = dir + "/console.txt";
  options.errorPath = dir + "/stderr.txt";
  test_support::ChildProcess& sut = StartChild("dpc_sm", options);
  // Run until start-up is logged and some cycles have written their lines.
  const bool running = test_support::WaitUntil(
      [&] {
        const auto files = csvFiles();
        if (files.size() != 1U) {
          return false;
        }
        const std::string csv = ReadFile(dir + "/" + files[0]);
        return ConsoleTexts(ReadFile(dir + "/console.txt")).size() >= expected.size() &&
               std::count(csv.begin(), csv.end(), '\n') >= 20;
      },
      test_support::kDefaultDeadline);
  const std::time_t seenAt = std::time(nullptr);  // the file exists: its name was chosen before now
  // The DLT library's FIFO for the process, which its exit handler alone would remove.
  const std::filesystem::path fifo = std::filesystem::path(dir) / "dltpipes" / ("dlt" + std::to_string(sut.Pid()));
  const bool fifoWhileRunning = std::filesystem::is_fifo(fifo);
  const int status = sut.Stop(SIGTERM);

  ASSERT_TRUE(running) << ReadFile(dir + "/console.txt") << ReadFile(dir + "/stderr.txt");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(fifoWhileRunning) << fifo;
  EXPECT_FALSE(std::filesystem::exists(fifo)) << fifo;
  // Sanitizer builds report a fault of the run on standard error.
  EXPECT_THAT(ReadFile(dir + "/stderr.txt"), ::testing::Not(::testing::HasSubstr("Sanitizer")));

  const auto texts = ConsoleTexts(ReadFile(dir + "/console.txt"));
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
  const std::time_t namedAt = std::mktime(&named);
  EXPECT_GE(namedAt, startedAt) << files[0];
  EXPECT_LE(namedAt, seenAt) << files[0];
  const std::string csv = ReadFile(dir + "/" + files[0]);
  ExpectOnlyDataLogLines(csv);
  EXPECT_GE(CountLines(csv), 20);
}

// The data-log files in `dir` but those named in `others`.
std::vector<std::string> CsvFilesIn(const std::string& dir, const std::set<std::string>& others) {
  std::vector<std::string> found = CsvFilesIn(dir);
  found.erase(std::remove_if(found.begin(), found.end(), [&](const std::string& name) { return others.count(name); }),
              found.end());
  return found;
}

// Run until the data-log files in `dir` (but `others`) are `files` and hold at least `lines` lines each.
bool RunsUntilEachCsvHolds(const std::string& dir, std::size_t files, int lines,
                           const std::set<std::string>& others = {}) {
  return test_support::WaitUntil(
      [&] {
        const auto found = CsvFilesIn(dir, others);
        return found.size() == files && std::all_of(found.begin(), found.end(), [&](const std::string& name) {
                 return CountLines(ReadFile(dir + "/" + name)) >= lines;
               });
      },
      test_support::kDefaultDeadline);
}

// The data log's dated name for the second `when`, as README "Data log" gives it: local time, no leading zeros.
std::string DatedCsvName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return "SMLogFile_" + std::to_string(local.tm_year + 1900) + "_" + std::to_string(local.tm_mon + 1) + "_" +
         std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) + "_" + std::to_string(local.tm_min) +
         "_" + std::to_string(local.tm_sec) + ".csv";
}

TEST_F(ProcessTest, StartedWithAStandardDescriptorClosedTheCsvHoldsOnlyItsOwnLines) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"stdout_closed", {STDOUT_FILENO}},
      {"stderr_closed", {STDERR_FILENO}},
      {"all_closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = (Dir() / c.name).string();
    ASSERT_TRUE(std::filesystem::create_directory(dir));

    test_support::ChildProcess& sut = StartProgram(c.name, dir, c.closed);
    // Past start-up, whose log lines would have landed in the file.
    const bool running = RunsUntilEachCsvHolds(dir, 1U, 30);
    const int status = sut.Stop(SIGTERM);

    ASSERT_TRUE(running);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ExpectOnlyDataLogLines(ReadFile(dir + "/" + CsvFilesIn(dir).at(0)));
  }
}

// Two starts whose dated names are taken already, as by a start in the same
// second: each writes the next free numbered name, whole, and leaves the files
// it did not create alone. The dated names of every second from before the
// starts to long after them are taken first, so the programs meet taken names
// whenever they start; started within one second they take "_2" and "_3".
TEST_F(ProcessTest, TwoStartsWhoseDatedNameIsTakenWriteTheNextFreeNamesWholeAndLeaveTheOthersAlone) {
  const std::string dir = (Dir() / "run").string();
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  constexpr int kTakenSeconds = 120;  // far longer than the starts take
  const std::string takenText = "not dpc_sm's\n";
  std::set<std::string> taken;
  const std::time_t from = std::time(nullptr);
  for (int second = 0; second <= kTakenSeconds; ++second) {
    const std::string name = DatedCsvName(from + second);
    std::ofstream(dir + "/" + name) << takenText;
    taken.insert(name);
  }

  test_support::ChildProcess& first = StartProgram("first", dir);
  test_support::ChildProcess& second = StartProgram("second", dir);
  const bool running = RunsUntilEachCsvHolds(dir, 2U, 30, taken);
  const int firstStatus = first.Stop(SIGTERM);
  const int secondStatus = second.Stop(SIGTERM);

  ASSERT_TRUE(running) << ::testing::PrintToString(CsvFilesIn(dir, taken));
  EXPECT_TRUE(WIFSIGNALED(firstStatus) && WIFSIGNALED(secondStatus));
  const auto files = CsvFilesIn(dir, taken);
  ASSERT_EQ(files.size(), 2U);
  // The numbered names taken per dated name: "_2", or "_2" and "_3".
  std::map<std::string, std::set<std::string>> numbers;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const auto cut = name.rfind('_');
    ASSERT_NE(cut, std::string::npos);
    const std::string dated = name.substr(0, cut) + ".csv";
    EXPECT_EQ(taken.count(dated), 1U) << "not a taken dated name with a number";
    numbers[dated].insert(name.substr(cut));
    const std::string csv = ReadFile(dir + "/" + name);
    ExpectOnlyDataLogLines(csv);
    EXPECT_GE(CountLines(csv), 30);
  }
  for (const auto& [dated, suffixes] : numbers) {
    SCOPED_TRACE(dated);
    const std::set<std::string> expected =
        suffixes.size() == 1U ? std::set<std::string>{"_2.csv"} : std::set<std::string>{"_2.csv", "_3.csv"};
    EXPECT_EQ(suffixes, expected);
  }
  for (const std::string& name : taken) {
    ASSERT_EQ(ReadFile(dir + "/" + name), takenText) << name << " was written";
  }
}

}  // namespace

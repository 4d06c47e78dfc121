// The data log's file under a hostile environment: closed standard descriptors, a full disk (through a failing
// write, and on a small tmpfs where the test may mount one) and names that are taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "SMDataLog.h"
#include "SMDataLogFile.h"
#include "SMStandardDescriptors.h"
#include "driver_test_support.h"
#include "sm_itg_fresh.h"

namespace {

namespace fs = std::filesystem;

// Text made of whole data-log lines only: every line ends in "\n" and holds 190 values.
void ExpectWholeLines(const std::string& text, std::size_t count) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "torn last line: " << text.substr(text.rfind('\n') + 1);
  const std::vector<std::string> lines = SplitLines(text);
  EXPECT_EQ(lines.size(), count);
  for (const std::string& line : lines) {
    ASSERT_EQ(SplitColumns(line).size(), 190U) << line;
    ASSERT_EQ(line.back(), ',');
  }
}

// A disk with room for `g_room` more bytes; a write takes what fits and then fails with `g_error`.
std::size_t g_room = 0;
int g_error = ENOSPC;

ssize_t WriteToSmallDisk(int fd, const void* data, std::size_t size) {
  if (g_room == 0) {
    errno = g_error;
    return -1;
  }
  const ssize_t written = ::write(fd, data, std::min(size, g_room));
  if (written > 0) g_room -= static_cast<std::size_t>(written);
  return written;
}

class SmDataLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSmItgForTest();
    ASSERT_TRUE(objects.SMLogFile.create((dir / "log.csv").string()));
  }

  // One cycle's line, inside the window.
  void LogCycle() { logSMDataInWindow(objects, objects.SM_dataLoggingTimerStart); }

  std::string Text() const { return ReadFile(objects.SMLogFile.name()); }

  TempDir dir;
  SMMainObjects objects;
};

TEST_F(SmDataLogFileTest, ALineThatDoesNotFitIsLeftOutWholeAndReportedOnce) {
  LogCycle();
  const std::size_t lineLength = Text().size();
  struct Case {
    const char* name;
    std::size_t room;  // bytes the disk takes before it fails
    int error;
    std::size_t linesWritten;
  };
  const Case cases[] = {
      {"full at once", 0, ENOSPC, 0},
      {"full within the first line", lineLength / 2, ENOSPC, 0},
      {"full within the second line", lineLength + lineLength / 3, ENOSPC, 1},
      {"an I/O error within a line", 10, EIO, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SMMainObjects sut;
    ASSERT_TRUE(sut.SMLogFile.create((dir / "full.csv").string()));
    g_room = c.room;
    g_error = c.error;
    sut.SMLogFile.set_write_function(WriteToSmallDisk);

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(sut.SMLogFile.is_open());
    ExpectWholeLines(ReadFile(sut.SMLogFile.name()), c.linesWritten);
    EXPECT_EQ(report, "dpc_sm: the CSV data log " + sut.SMLogFile.name() + " cannot be written (" +
                          std::strerror(c.error) + "); lines are left out until it can be written again\n");

    // Space returns: the next lines are written, after the whole ones, and nothing more is reported.
    g_room = 100 * lineLength;
    ::testing::internal::CaptureStderr();
    logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
    logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ExpectWholeLines(ReadFile(sut.SMLogFile.name()), c.linesWritten + 2);
    sut.SMLogFile.close();
    fs::remove(sut.SMLogFile.name());
  }
}

TEST_F(SmDataLogFileTest, AnInterruptedWriteGoesOn) {
  static int interruptions = 0;
  interruptions = 3;
  objects.SMLogFile.set_write_function([](int fd, const void* data, std::size_t size) -> ssize_t {
    if (interruptions > 0) {
      --interruptions;
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 50));  // and in pieces
  });

  LogCycle();
  LogCycle();

  ExpectWholeLines(Text(), 2);
}

TEST_F(SmDataLogFileTest, TakenNamesGetANumberBeforeTheExtension) {
  const fs::path base = dir / "taken.csv";
  std::ofstream(base) << "first\n";
  std::ofstream(dir / "taken_2.csv") << "second\n";
  std::vector<std::string> names;
  std::vector<SMDataLogFile> files(3);

  for (SMDataLogFile& sut : files) {
    ASSERT_TRUE(sut.create(base.string()));
    names.push_back(fs::path(sut.name()).filename().string());
  }

  EXPECT_EQ(names, (std::vector<std::string>{"taken_3.csv", "taken_4.csv", "taken_5.csv"}));
  EXPECT_EQ(ReadFile(base), "first\n");
  EXPECT_EQ(ReadFile(dir / "taken_2.csv"), "second\n");
  EXPECT_FALSE(files[0].create(base.string())) << "already open";
}

TEST(SmDataLogFileRemoveTest, RemovesOnlyTheFileItCreatedUnderItsName) {
  struct Case {
    const char* name;
    bool replaced;  // another file took the name after the start
  };
  const Case cases[] = {{"own", false}, {"replaced", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir / "start.csv";
    SMDataLogFile sut;
    ASSERT_TRUE(sut.create(path.string()));
    if (c.replaced) {
      fs::rename(path, dir / "moved.csv");
      std::ofstream(path) << "someone else's\n";
    }

    EXPECT_EQ(sut.remove(), !c.replaced);

    EXPECT_FALSE(sut.is_open());
    EXPECT_EQ(fs::exists(path), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(ReadFile(path), "someone else's\n");
    }
  }
}

// On a real full disk: a tmpfs of 64 KiB, mounted by the test where it may (as root).
TEST(SmDataLogFullDiskTest, EveryLineOnAFullTmpfsIsWholeAndLinesResumeWhenSpaceReturns) {
  const TempDir dir;
  if (::mount("tmpfs", dir.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the failing-write tests cover it";
  }
  struct Unmount {
    const std::string& path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.Path()};
  std::ofstream(dir / "filler") << std::string(16 * 1024, 'f');
  ResetSmItgForTest();
  SMMainObjects sut;
  ASSERT_TRUE(sut.SMLogFile.create((dir / "log.csv").string()));

  ::testing::internal::CaptureStderr();
  std::size_t size = 0;
  int cycles = 0;
  for (; cycles < 1000; ++cycles) {  // 64 KiB take about 150 lines
    logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
    const std::size_t grown = fs::file_size(sut.SMLogFile.name());
    if (grown == size) break;
    size = grown;
  }
  for (int i = 0; i < 3; ++i) logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
  const std::string report = ::testing::internal::GetCapturedStderr();

  ASSERT_LT(cycles, 1000) << "the tmpfs never filled";
  const std::string full = ReadFile(sut.SMLogFile.name());
  ExpectWholeLines(full, static_cast<std::size_t>(cycles));
  EXPECT_NE(report.find("cannot be written (No space left on device)"), std::string::npos) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;

  fs::remove(dir / "filler");
  logSMDataInWindow(sut, sut.SM_dataLoggingTimerStart);
  ExpectWholeLines(ReadFile(sut.SMLogFile.name()), static_cast<std::size_t>(cycles) + 1);
}

// Runs `check` in a child process whose descriptors `closed` were closed first; returns its exit status
// (0: every check held; otherwise the number of the failed check).
int InChildWithClosed(const std::vector<int>& closed, int (*check)(const fs::path&), const fs::path& dir) {
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int fd : closed) ::close(fd);
    ::_exit(check(dir));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool IsNullDevice(int fd) {
  struct stat device {};
  struct stat null {};
  return ::fstat(fd, &device) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(device.st_mode) &&
         device.st_rdev == null.st_rdev;
}

// Writes to standard output and error around one data-log line; the file must hold the line alone.
int WriteAroundALine(const fs::path& dir) {
  SMMainObjects objects;
  if (!objects.SMLogFile.create((dir / "log.csv").string())) return 1;
  std::cout << "console line" << std::endl;
  std::cerr << "error line" << std::endl;
  std::printf("stdio line\n");
  std::fflush(stdout);
  logSMDataInWindow(objects, objects.SM_dataLoggingTimerStart);
  if (::write(STDOUT_FILENO, "raw\n", 4) < 0) std::printf("unwritable\n");
  if (::write(STDERR_FILENO, "raw\n", 4) < 0) std::printf("unwritable\n");
  objects.SMLogFile.close();
  const std::string text = ReadFile(dir / "log.csv");
  if (std::count(text.begin(), text.end(), '\n') != 1 || std::count(text.begin(), text.end(), ',') != 190) return 2;
  return 0;
}

int OpenThenWriteAroundALine(const fs::path& dir) {
  if (!openStandardDescriptors()) return 10;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) return 11 + fd;
  }
  return WriteAroundALine(dir);
}

TEST(SmStandardDescriptorsTest, ClosedStandardDescriptorsNeverCarryTheDataLog) {
  struct Case {
    const char* name;
    std::vector<int> closed;
    bool openFirst;  // as main does
  };
  const Case cases[] = {
      {"standard output closed", {STDOUT_FILENO}, true},
      {"standard error closed", {STDERR_FILENO}, true},
      {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, true},
      {"standard output closed, file alone", {STDOUT_FILENO}, false},
      {"all three closed, file alone", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    ResetSmItgForTest();

    EXPECT_EQ(InChildWithClosed(c.closed, c.openFirst ? OpenThenWriteAroundALine : WriteAroundALine, dir.Path()), 0);
  }
}

TEST(SmStandardDescriptorsTest, OnlyClosedDescriptorsGetTheNullDevice) {
  const auto check = [](const fs::path&) {
    if (!openStandardDescriptors()) return 1;
    if (!IsNullDevice(STDOUT_FILENO)) return 2;
    if (IsNullDevice(STDERR_FILENO)) return 3;  // left open by the parent: untouched
    return 0;
  };
  const TempDir dir;
  ::testing::internal::CaptureStderr();  // standard error is a file, not the null device

  const int status = InChildWithClosed({STDOUT_FILENO}, check, dir.Path());

  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
}

}  // namespace

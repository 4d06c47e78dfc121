// Unit tests of ara::log in one process: loggers, streams, level filtering,
// the line format, the line back end and the set-up through InitLogging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/logging.h"
#include "ara/log/sink.h"
#include "ara/log/testing/capturing_sink.h"
#include "internal/line_sink.h"
#include "log_test_support.h"
#include "test_support/files.h"

namespace {

using ara::log::LogLevel;
using ara::log::LogMode;
using ara::log::SourceLocation;
using ara::log::testing::ScopedLogCapture;

// Ordered as the LogFatal .. LogVerbose calls in EachLevelOperationOpensItsLevel, whose i-th
// record must carry kAllLevels[i].
constexpr LogLevel kAllLevels[] = {LogLevel::kFatal, LogLevel::kError, LogLevel::kWarn,
                                   LogLevel::kInfo,  LogLevel::kDebug, LogLevel::kVerbose};

// Fixes file and function so that a test can tell its records apart by line alone.
SourceLocation Here(std::uint32_t line) { return SourceLocation::Current("dir/file.cpp", "Func", line); }

// Every test leaves the process's log set-up as it found it.
class LogTest : public ::testing::Test {
 protected:
  // InitLogging takes effect only once per process (see
  // SecondInitLoggingIsReportedAndChangesNothing), so each test must undo it, or the next test's
  // InitLogging would be ignored.
  void TearDown() override { ara::log::testing::ResetLoggingForTesting(); }
};

TEST_F(LogTest, RecordCarriesLevelContextLocationAndText) {
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("rec", "record context", LogLevel::kVerbose);

  // The LogInfo call starts on the next line, and its __LINE__ is the line expected in the record.
  const std::uint32_t line = __LINE__ + 1;
  sut.LogInfo(SourceLocation::Current(__FILE__, __func__, __LINE__))
      << "Proxy for: " << std::string{"port"} << " created";

  const auto records = capture.Sink().Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, LogLevel::kInfo);
  EXPECT_EQ(records[0].contextId, "rec");
  EXPECT_EQ(records[0].file, __FILE__);
  // __func__ inside a gtest TEST_F body is "TestBody", since the body is that method of the
  // generated test class.
  EXPECT_EQ(records[0].function, "TestBody");
  EXPECT_EQ(records[0].line, line);
  EXPECT_EQ(records[0].text, "Proxy for: port created");
}

TEST_F(LogTest, EachLevelOperationOpensItsLevel) {
  ScopedLogCapture capture;
  const ara::log::Logger& sut = ara::log::CreateLogger("lvls", "levels", LogLevel::kVerbose);

  sut.LogFatal(Here(1)) << "x";
  sut.LogError(Here(2)) << "x";
  sut.LogWarn(Here(3)) << "x";
  sut.LogInfo(Here(4)) << "x";
  sut.LogDebug(Here(5)) << "x";
  sut.LogVerbose(Here(6)) << "x";

  const auto records = capture.Sink().Records();
  ASSERT_EQ(records.size(), 6U);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].level, kAllLevels[i]);
    EXPECT_EQ(records[i].line, i + 1);
  }
}

TEST_F(LogTest, StreamAppendsTextsAndNumbers) {
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("nums", "numbers", LogLevel::kVerbose);
  const char* nothing = nullptr;

  // Traced: StringView{"cd", 1} gives "c", the null char pointer adds nothing, std::uint8_t 200
  // and std::int8_t -3 print as numbers rather than characters, true prints as "true" and 0.1F as
  // "0.1".
  sut.LogInfo(Here(1)) << "a" << std::string{"b"} << ara::core::StringView{"cd", 1} << nothing << 'e' << ' ' << 42
                       << ' ' << -7L << ' ' << std::uint8_t{200} << ' ' << std::int8_t{-3} << ' '
                       << 18446744073709551615ULL << ' ' << true << ' ' << 1.5 << ' ' << 0.1F;

  ASSERT_EQ(capture.Sink().Size(), 1U);
  EXPECT_EQ(capture.Sink().Texts()[0], "abce 42 -7 200 -3 18446744073709551615 true 1.5 0.1");
}

TEST_F(LogTest, RecordsBelowTheLoggerLevelAreDropped) {
  ScopedLogCapture capture;
  // A record passes when its level is at most the threshold in enum order: kError keeps kFatal and
  // kError, kOff keeps none and kVerbose keeps all six.
  for (const LogLevel threshold : {LogLevel::kOff, LogLevel::kError, LogLevel::kInfo, LogLevel::kVerbose}) {
    SCOPED_TRACE(ara::log::ToString(threshold));
    // A distinct id per threshold, because CreateLogger with an id already in use returns the
    // first logger with its first level.
    ara::log::Logger& sut =
        ara::log::CreateLogger(std::string{"f-"} + ara::log::ToString(threshold), "filter", threshold);
    for (const LogLevel level : kAllLevels) {
      capture.Sink().Clear();
      sut.WithLevel(level, Here(1)) << "text";
      const bool expected = level <= threshold;
      EXPECT_EQ(sut.IsEnabled(level), expected) << ara::log::ToString(level);
      EXPECT_EQ(capture.Sink().Size(), expected ? 1U : 0U) << ara::log::ToString(level);
    }
  }
}

TEST_F(LogTest, ApplicationLevelCapsEveryLogger) {
  // Mode 0 starts no back end, so only the capture sees records; the application level kWarn lets
  // kError through but not kInfo, even though the logger itself allows kVerbose.
  ara::log::InitLogging("APP", "level test", LogLevel::kWarn, static_cast<LogMode>(0), "");
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("cap", "capped", LogLevel::kVerbose);

  sut.LogError(Here(1)) << "kept";
  sut.LogInfo(Here(2)) << "dropped";

  EXPECT_EQ(capture.Sink().Texts(), std::vector<std::string>{"kept"});
  EXPECT_EQ(capture.Sink().Records()[0].appId, "APP");
}

TEST_F(LogTest, SetLevelChangesLaterRecords) {
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("setl", "set level", LogLevel::kError);

  sut.LogInfo(Here(1)) << "before";
  sut.SetLevel(LogLevel::kInfo);
  sut.LogInfo(Here(2)) << "after";

  EXPECT_EQ(capture.Sink().Texts(), std::vector<std::string>{"after"});
}

TEST_F(LogTest, LoggerStaysTheSameAcrossCreateLoggerCalls) {
  ara::log::Logger& first = ara::log::CreateLogger("stab", "stable", LogLevel::kInfo);
  std::vector<ara::log::Logger*> others;
  // The 200 loggers created in between check that the first logger's reference stays valid and is
  // found again as the registry grows.
  for (int i = 0; i < 200; ++i) {
    others.push_back(&ara::log::CreateLogger("o" + std::to_string(i), "other", LogLevel::kInfo));
  }

  // The later description and level are ignored; only the first call's values remain.
  ara::log::Logger& again = ara::log::CreateLogger("stab", "another description", LogLevel::kOff);

  EXPECT_EQ(&again, &first);
  EXPECT_EQ(first.GetId(), "stab");
  EXPECT_EQ(first.GetDescription(), "stable");
  EXPECT_EQ(first.GetLevel(), LogLevel::kInfo);
  EXPECT_EQ(others[7]->GetId(), "o7");
}

// Flush sends the text so far and starts anew, so the stream then sends "two" rather than
// "onetwo". After the move, only `moved` sends "two" when it is destroyed, and "lost", written to
// the moved-from stream, is never sent.
TEST_F(LogTest, MovedFromStreamEmitsNothingAndFlushEmitsEarly) {
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("move", "move", LogLevel::kVerbose);

  {
    ara::log::LogStream stream = sut.LogInfo(Here(1));
    stream << "one";
    stream.Flush();
    ASSERT_EQ(capture.Sink().Texts(), std::vector<std::string>{"one"});
    stream << "two";
    ara::log::LogStream moved{std::move(stream)};
    stream << "lost";
  }

  EXPECT_EQ(capture.Sink().Texts(), (std::vector<std::string>{"one", "two"}));
}

class ThrowingSink final : public ara::log::LogSink {
 public:
  void Send(const ara::log::LogRecord&) override { throw std::runtime_error("broken sink"); }
  void Flush() override { throw std::runtime_error("broken sink"); }
};

TEST_F(LogTest, FailingSinkDoesNotStopTheOthers) {
  // The throwing sink is added before the capture; its exceptions from Send and from FlushSinks
  // must not escape the log call or keep the record from the capture.
  const auto broken = std::make_shared<ThrowingSink>();
  ara::log::AddSink(broken);
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("thr", "throwing", LogLevel::kVerbose);

  sut.LogInfo(Here(1)) << "still here";
  ara::log::FlushSinks();
  ara::log::RemoveSink(broken);

  EXPECT_EQ(capture.Sink().Texts(), std::vector<std::string>{"still here"});
}

TEST_F(LogTest, RecordsFromManyThreadsArriveWholeAndInThreadOrder) {
  constexpr int kThreads = 8;
  constexpr int kRecords = 300;
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("mt", "threads", LogLevel::kVerbose);

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&sut, t] {
      for (int n = 0; n < kRecords; ++n) {
        sut.LogInfo(Here(1)) << "thread " << t << " record " << n;
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }

  // Whole texts parse as "thread t record n"; each thread's records must arrive in order, while
  // records of different threads may interleave.
  std::vector<int> next(kThreads, 0);
  const auto texts = capture.Sink().Texts();
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kRecords));
  for (const auto& text : texts) {
    int thread = -1;
    int record = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "thread %d record %d", &thread, &record), 2) << text;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << text;
    EXPECT_EQ(record, next[static_cast<std::size_t>(thread)]++) << text;
  }
}

// mktime reads the fields as local time, with tm_isdst -1 leaving daylight saving to it. The
// expected lines below show 09:16:30 in any time zone, so FormatLine must print local time; micros
// 42 gives ".000042".
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                int micros) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::microseconds(micros);
}

TEST(FormatLineTest, WritesOneLinePerRecord) {
  struct Case {
    const char* name;
    const char* appId;
    const char* file;
    LogLevel level;
    const char* text;
    const char* expected;
  };
  // The cases show FormatLine keeping only the file's base name, printing "-" for an empty app id,
  // writing '\n', '\r' and tab as two-character escapes and other control bytes as "\x" with two
  // hex digits, and ending each record with one '\n'.
  const Case cases[] = {
      {"start-up line", "DPC", "/src/modules/SMWrapper.cpp", LogLevel::kInfo, "Let's produce some SM data...",
       "2026/12/14 09:16:30.000042 DPC main info [SMWrapper.cpp:42] Let's produce some SM data...\n"},
      {"before InitLogging", "", "plain.h", LogLevel::kError, "x",
       "2026/12/14 09:16:30.000042 - main error [plain.h:42] x\n"},
      {"line breaks in the text", "DPC", "a/b.h", LogLevel::kVerbose, "one\ntwo\r\n",
       "2026/12/14 09:16:30.000042 DPC main verbose [b.h:42] one\\ntwo\\r\\n\n"},
      {"empty text", "DPC", "a/b.h", LogLevel::kWarn, "", "2026/12/14 09:16:30.000042 DPC main warn [b.h:42] \n"},
      {"control bytes in the text", "DPC", "a/b.h", LogLevel::kWarn, "\x1b[2J\tx\x7f",
       "2026/12/14 09:16:30.000042 DPC main warn [b.h:42] \\x1b[2J\\tx\\x7f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The context description "em sample context" is part of the record but does not appear in the
    // line.
    const ara::log::LogRecord record{
        LocalTime(2026, 12, 14, 9, 16, 30, 42),      c.level, c.appId, "main", "em sample context",
        SourceLocation::Current(c.file, "main", 42), c.text};

    EXPECT_EQ(ara::log::internal::FormatLine(record), c.expected);
  }
}

TEST(LineSinkTest, ThreadsNeverInterleaveLines) {
  constexpr int kThreads = 8;
  constexpr int kRecords = 400;
  test_support::TempDir dir;
  const std::string path = dir.Path() + "/lines.log";
  std::string error;
  // On failure OpenFile returns null and fills `error`, which the assertion prints.
  const auto sut = ara::log::internal::LineSink::OpenFile(path, error);
  ASSERT_NE(sut, nullptr) << error;

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&sut, t] {
      for (int n = 0; n < kRecords; ++n) {
        const std::string text = "thread " + std::to_string(t) + " record " + std::to_string(n);
        sut->Send(
            ara::log::LogRecord{std::chrono::system_clock::now(), LogLevel::kInfo, "DPC", "main", "", Here(7), text});
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }
  // Sent after every worker has joined, so that "done" is the last line, as ExpectThreadRecords
  // requires.
  sut->Send(
      ara::log::LogRecord{std::chrono::system_clock::now(), LogLevel::kError, "DPC", "main", "", Here(8), "done"});

  log_test::ExpectThreadRecords(log_test::SplitLines(test_support::ReadFile(path)), kThreads, kRecords);
}

TEST(LineSinkTest, OpenFileReportsAPathThatCannotBeOpened) {
  test_support::TempDir dir;
  const std::string notADirectory = dir.Path() + "/plain-file";
  // A plain file, so that a path beneath it cannot be opened; the other path fails because
  // OpenFile does not create the missing directory.
  ASSERT_TRUE(::close(::open(notADirectory.c_str(), O_WRONLY | O_CREAT, 0644)) == 0);
  for (const std::string& path : {dir.Path() + "/missing/DPC.log", notADirectory + "/DPC.log"}) {
    SCOPED_TRACE(path);
    std::string error;

    const auto sut = ara::log::internal::LineSink::OpenFile(path, error);

    EXPECT_EQ(sut, nullptr);
    // The error must name the path that failed.
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST_F(LogTest, FileModeWritesTheAppIdFileInTheDirectory) {
  test_support::TempDir dir;
  ara::log::InitLogging("DPC", "file test", LogLevel::kVerbose, LogMode::kFile, dir.Path());
  ara::log::Logger& sut = ara::log::CreateLogger("main", "em sample context", LogLevel::kVerbose);

  sut.LogInfo(SourceLocation::Current("src/SMWrapper.cpp", "main", 12)) << "Let's produce some SM data...";
  // Reset before the file is read, so that the record is in the file by then.
  ara::log::testing::ResetLoggingForTesting();

  const auto lines = log_test::SplitLines(test_support::ReadFile(dir.Path() + "/DPC.log"));
  ASSERT_EQ(lines.size(), 1U);
  log_test::LogLine parsed;
  ASSERT_TRUE(log_test::ParseLogLine(lines[0], parsed)) << lines[0];
  EXPECT_EQ(parsed.appId, "DPC");
  EXPECT_EQ(parsed.contextId, "main");
  EXPECT_EQ(parsed.level, "info");
  // Only the base name of "src/SMWrapper.cpp" appears in the line.
  EXPECT_EQ(parsed.file, "SMWrapper.cpp");
  EXPECT_EQ(parsed.line, 12U);
  EXPECT_EQ(parsed.text, "Let's produce some SM data...");
}

TEST_F(LogTest, UnwritableDirectoryIsReportedAndLoggingGoesOn) {
  test_support::TempDir dir;
  const std::string missing = dir.Path() + "/missing";
  ::testing::internal::CaptureStderr();
  ara::log::InitLogging("DPC", "file test", LogLevel::kVerbose, LogMode::kFile, missing);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("main", "em sample context", LogLevel::kVerbose);

  sut.LogInfo(Here(1)) << "still logged";

  // Both the path that failed and the fact that file output is off must be reported on stderr,
  // while records still reach the capture.
  EXPECT_NE(errors.find("cannot open log file '" + missing + "/DPC.log'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("file output is off"), std::string::npos) << errors;
  EXPECT_EQ(capture.Sink().Texts(), std::vector<std::string>{"still logged"});
}

TEST_F(LogTest, SecondInitLoggingIsReportedAndChangesNothing) {
  ara::log::InitLogging("ONE", "first", LogLevel::kVerbose, static_cast<LogMode>(0), "");
  ::testing::internal::CaptureStderr();
  // Ignored: the app id stays "ONE", and the kOff level does not stop the record below.
  ara::log::InitLogging("TWO", "second", LogLevel::kOff, static_cast<LogMode>(0), "");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ScopedLogCapture capture;

  ara::log::CreateLogger("twice", "twice", LogLevel::kVerbose).LogInfo(Here(1)) << "x";

  EXPECT_NE(errors.find("InitLogging called more than once"), std::string::npos) << errors;
  ASSERT_EQ(capture.Sink().Size(), 1U);
  EXPECT_EQ(capture.Sink().Records()[0].appId, "ONE");
}

TEST_F(LogTest, ExclusiveCaptureMutesTheBackEndsWhileItLives) {
  test_support::TempDir dir;
  ara::log::InitLogging("DPC", "mute test", LogLevel::kVerbose, LogMode::kFile, dir.Path());
  ara::log::Logger& sut = ara::log::CreateLogger("mute", "mute", LogLevel::kVerbose);

  {
    // The default mode keeps records from the back ends, so the file gets only the record logged
    // after both captures end.
    ScopedLogCapture outer;
    {
      ScopedLogCapture alongside{ScopedLogCapture::Mode::kAlongside};
      sut.LogInfo(Here(1)) << "captured only";
      EXPECT_EQ(alongside.Sink().Size(), 1U);
    }
    sut.LogInfo(Here(2)) << "captured only too";
    // The alongside capture did not take the first record from the outer one, which saw both.
    EXPECT_EQ(outer.Sink().Size(), 2U);
  }
  sut.LogInfo(Here(3)) << "to the file";

  const auto lines = log_test::SplitLines(test_support::ReadFile(dir.Path() + "/DPC.log"));
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("to the file"), std::string::npos) << lines[0];
}

TEST_F(LogTest, WaitForSizeSeesRecordsOfOtherThreads) {
  ScopedLogCapture capture;
  ara::log::Logger& sut = ara::log::CreateLogger("wait", "wait", LogLevel::kVerbose);

  std::thread writer([&sut] { sut.LogWarn(Here(1)) << "from another thread"; });

  // WaitForSize returns true once the sink holds the given number of records, written by any
  // thread; the later call returns false after its 1 ms because no second record arrives.
  EXPECT_TRUE(capture.Sink().WaitForSize(1, std::chrono::seconds(10)));
  writer.join();
  EXPECT_FALSE(capture.Sink().WaitForSize(2, std::chrono::milliseconds(1)));
}

}  // namespace

// Summarising repeated reports: the first of a kind passes, the rest are counted once per window, and no stream
// of reports, however varied, passes more than a fixed number of lines per window.
#include "log_limiter.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ara::com::internal::LogLimiter;
using ara::log::LogLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Line = LogLimiter::Line;

constexpr auto kWindow = std::chrono::seconds(10);

// A limiter on a clock the test moves.
class LogLimiterTest : public ::testing::Test {
 protected:
  LogLimiter::Clock::time_point now_{};
  LogLimiter::Limits limits_{kWindow, 4, 3, 40};
  LogLimiter sut_{limits_, [this] { return now_; }};
};

TEST(LogLimiterKinds, NumbersAreOnePlaceholderAndNamesStay) {
  struct Case {
    const char* text;
    const char* kind;
  };
  const Case cases[] = {
      {"write to udp/127.0.0.1:65536 failed", "write to udp/#.#.#.#:# failed"},
      {"malformed packet from 1104a0b:c7d9f1e2:7 len 4", "malformed packet from #:#:# len #"},
      {"deserialization dpc::SM4Decision/x failed", "deserialization dpc::SM4Decision/x failed"},
      {"sample 0x1f of /a/Service/44931 from deadbeef", "sample # of /a/Service/# from deadbeef"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LogLimiter::KindOf(c.text, 100), c.kind);
  }
  EXPECT_EQ(LogLimiter::KindOf("aaaa bbbb", 6), "aaaa b") << "cut to the length";
}

TEST_F(LogLimiterTest, TheFirstReportPassesAndRepeatsComeAsOneCountPerWindow) {
  EXPECT_THAT(sut_.Admit(LogLevel::kWarn, "write to port 65536 failed"),
              ElementsAre(Line{LogLevel::kWarn, "write to port 65536 failed"}));
  for (int i = 0; i < 500; ++i) {
    now_ += std::chrono::milliseconds(10);
    ASSERT_THAT(sut_.Admit(LogLevel::kWarn, "write to port " + std::to_string(65536 + i % 2) + " failed"), IsEmpty());
  }
  now_ += std::chrono::seconds(6);  // the window ended; the next report brings the count

  EXPECT_THAT(sut_.Admit(LogLevel::kWarn, "write to port 65537 failed"),
              ElementsAre(Line{LogLevel::kWarn, "write to port 65536 failed (500 more like this in the last 10 s)"}));
  now_ += kWindow;
  EXPECT_THAT(sut_.Admit(LogLevel::kWarn, "write to port 65537 failed"),
              ElementsAre(Line{LogLevel::kWarn, "write to port 65536 failed (1 more like this in the last 10 s)"}));
}

TEST_F(LogLimiterTest, TheFirstReportIsCutAndPrintableWhateverItQuotes) {
  const std::string hostile = "offer \x1b[2J" + std::string(1000000, 'x');

  const std::vector<Line> lines = sut_.Admit(LogLevel::kWarn, hostile);

  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].text, "offer \\x1b[2J" + std::string(40 - 10, 'x') + "...");
}

TEST_F(LogLimiterTest, AKindQuietForAWindowIsForgottenAndPassesWholeAgain) {
  sut_.Admit(LogLevel::kError, "lost peer 7");
  now_ += kWindow;

  EXPECT_THAT(sut_.Admit(LogLevel::kError, "lost peer 8"), ElementsAre(Line{LogLevel::kError, "lost peer 8"}));
}

TEST_F(LogLimiterTest, KindsAreCountedApartAndKeepTheirLevel) {
  sut_.Admit(LogLevel::kWarn, "a 1");
  sut_.Admit(LogLevel::kError, "b 1");
  sut_.Admit(LogLevel::kWarn, "a 2");
  sut_.Admit(LogLevel::kError, "b 2");
  sut_.Admit(LogLevel::kError, "b 3");
  now_ += kWindow;

  EXPECT_THAT(sut_.Admit(LogLevel::kInfo, "c"),
              ElementsAre(Line{LogLevel::kWarn, "a 1 (1 more like this in the last 10 s)"},
                          Line{LogLevel::kError, "b 1 (2 more like this in the last 10 s)"},
                          Line{LogLevel::kInfo, "c"}));
}

TEST_F(LogLimiterTest, ReportsThatAllDifferPassAFixedNumberOfLinesPerWindow) {
  // Words without digits: every report is a kind of its own, as a hostile sender could make them.
  std::size_t lines = 0;
  std::size_t linesThisWindow = 0;
  std::size_t mostInAWindow = 0;
  std::size_t counted = 0;
  auto windowStart = now_;
  for (int i = 0; i <= 100000; ++i) {
    std::string word;
    for (int n = i; n > 0 || word.empty(); n /= 26) word += static_cast<char>('a' + n % 26);
    // 100 s of reports, a thousand a second, and one more after a quiet window, which brings the last counts.
    now_ += i < 100000 ? std::chrono::microseconds(1000) : kWindow;
    if (now_ - windowStart >= kWindow) {
      windowStart = now_;
      linesThisWindow = 0;
    }
    for (const Line& line : sut_.Admit(LogLevel::kWarn, "bad packet " + word)) {
      ++lines;
      ++linesThisWindow;
      const auto more = line.text.find(" more ");
      counted += more == std::string::npos ? 1 : std::stoul(line.text.substr(line.text.rfind(' ', more - 1) + 1));
      ASSERT_LE(line.text.size(), 200u);
    }
    mostInAWindow = std::max(mostInAWindow, linesThisWindow);
  }

  // The limiter's windows need not line up with the ones counted here: an interval may see the first reports of
  // two of them.
  EXPECT_LE(mostInAWindow, 2 * (limits_.firstReports + limits_.kinds + 1));
  EXPECT_LE(lines, 12 * (limits_.firstReports + limits_.kinds + 1));
  EXPECT_GE(counted, 100000u) << "every report is passed or counted";
}

TEST_F(LogLimiterTest, AcceptsReportsFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<std::size_t> passed{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) {
        passed += sut_.Admit(LogLevel::kWarn, "report " + std::to_string(t) + " " + std::to_string(i)).size();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(passed.load(), 1u);
}

}  // namespace

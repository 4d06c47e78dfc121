// LogLimiter: keeps reports that other processes or hosts can cause (a stream of malformed datagrams, an
// unreachable peer) from flooding the log. Private to ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_LOG_LIMITER_H_
#define ARA_COM_INTERNAL_LOG_LIMITER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ara/log/common.h"

namespace ara {
namespace com {
namespace internal {

// Reports are grouped into kinds: the text with every number (a word that starts with a digit, or a hexadecimal one
// that holds one: addresses, ports, identifiers) read as one placeholder. The first report of a kind passes (its
// first `textLength` bytes, made printable with ara::core::Printable, since reports quote what senders chose); later
// ones of that kind are counted, and once the kind's window has passed, the next report of any kind brings one summary
// line, "<first report> (N more like this in the last 10 s)". A kind with nothing counted in its window is forgotten,
// so its next report passes again.
//
// Bounded whatever the reports say: at most `kinds` kinds are followed at once, each keeping at most
// `textLength` bytes, and at most `firstReports` first reports of new kinds pass per window (all kinds
// together); reports beyond either bound are counted together and summarised once per window. So at most
// firstReports + kinds + 1 lines pass per window.
//
// Thread-safe. The summary of the last window of a flood that stops comes with the next report, if any.
class LogLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    Clock::duration window = std::chrono::seconds(10);
    std::size_t kinds = 32;
    std::size_t firstReports = 20;
    std::size_t textLength = 300;
  };
  struct Line {
    ara::log::LogLevel level;
    std::string text;
    bool operator==(const Line& other) const { return level == other.level && text == other.text; }
  };

  explicit LogLimiter(Limits limits, std::function<Clock::time_point()> now = &Clock::now);

  // The lines to log for one report of `text` at `level` (none, the report, and summaries of windows that ended),
  // in order. The caller logs them, outside any lock of its own that a logger may wait for.
  std::vector<Line> Admit(ara::log::LogLevel level, const std::string& text);

  // The kind of `text`: numbers become "#", cut to `length` characters.
  static std::string KindOf(const std::string& text, std::size_t length);

 private:
  struct Kind {
    std::string key;
    std::string first;  // the report that passed, cut
    ara::log::LogLevel level;
    Clock::time_point since;
    std::size_t more = 0;
  };
  // Summaries of the windows that ended by `now`; forgets quiet kinds.
  void Expire(Clock::time_point now, std::vector<Line>& lines);
  std::string InTheLastWindow() const;  // " in the last 10 s"

  const Limits limits_;
  const std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::vector<Kind> kinds_;  // at most limits_.kinds; a short list, searched in order
  Clock::time_point budgetSince_;
  std::size_t firstReportsPassed_ = 0;
  std::size_t others_ = 0;  // reports of kinds not followed, this budget window
  ara::log::LogLevel othersLevel_ = ara::log::LogLevel::kVerbose;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_LOG_LIMITER_H_

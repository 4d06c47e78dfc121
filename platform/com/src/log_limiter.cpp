// Summarising repeated reports: see log_limiter.h.
#include "log_limiter.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "ara/core/printable.h"

namespace ara {
namespace com {
namespace internal {
namespace {

// Letters, digits and '_' make up a word; the cast to unsigned char keeps std::isalnum defined for
// bytes above 127.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

LogLimiter::LogLimiter(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)), budgetSince_(now_()) {
  // Admit adds a kind only while kinds_.size() is below limits_.kinds, so this one reservation is
  // enough for the table's whole life.
  kinds_.reserve(limits_.kinds);
}

// Builds a key from the text by copying non-word characters as they are and replacing each numeric
// word with "#". For example, "port 65536 closed" and "port 80 closed" both become "port #
// closed". A word counts as numeric if it starts with a digit ("0x1f") or if it is all hex digits
// with at least one digit ("c7d9f1e2"). "face" (no digit) and "SM4Decision" (not hex) stay as they
// are.
std::string LogLimiter::KindOf(const std::string& text, std::size_t length) {
  std::string kind;
  std::size_t i = 0;
  while (i < text.size() && kind.size() < length) {
    if (!IsWordCharacter(text[i])) {
      kind += text[i++];
      continue;
    }
    std::size_t end = i;
    bool digit = false;
    bool hex = true;
    while (end < text.size() && IsWordCharacter(text[end])) {
      digit = digit || std::isdigit(static_cast<unsigned char>(text[end])) != 0;
      hex = hex && std::isxdigit(static_cast<unsigned char>(text[end])) != 0;
      ++end;
    }
    // Numbers ("65536", "0x1f") and hexadecimal identifiers ("c7d9f1e2"), not names with a digit ("SM4Decision").
    const bool number = std::isdigit(static_cast<unsigned char>(text[i])) != 0 || (hex && digit);
    kind += number ? std::string("#") : text.substr(i, end - i);
    i = end;
  }
  // The last word appended may run past length, so the key is cut to length.
  return kind.substr(0, length);
}

std::string LogLimiter::InTheLastWindow() const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.window).count();
  return " in the last " + std::to_string(seconds) + " s";
}

// A kind whose window has ended is dropped if it had no repeats. Otherwise it yields one summary
// line and starts a new window with its count at zero, so it stays known.
void LogLimiter::Expire(Clock::time_point now, std::vector<Line>& lines) {
  for (auto it = kinds_.begin(); it != kinds_.end();) {
    if (now - it->since < limits_.window) {
      ++it;
    } else if (it->more == 0) {
      it = kinds_.erase(it);
    } else {
      lines.push_back(
          {it->level, it->first + " (" + std::to_string(it->more) + " more like this" + InTheLastWindow() + ")"});
      it->since = now;
      it->more = 0;
      ++it;
    }
  }
  // The first-report budget and the count of refused kinds follow their own window, which starts
  // at construction.
  if (now - budgetSince_ >= limits_.window) {
    if (others_ > 0) {
      lines.push_back({othersLevel_, std::to_string(others_) + " more reports of other kinds" + InTheLastWindow()});
    }
    budgetSince_ = now;
    firstReportsPassed_ = 0;
    others_ = 0;
    // kVerbose is the least severe level, so the next std::min takes the level of the first
    // refused report.
    othersLevel_ = ara::log::LogLevel::kVerbose;
  }
}

std::vector<LogLimiter::Line> LogLimiter::Admit(ara::log::LogLevel level, const std::string& text) {
  // The key is computed before taking the lock.
  const std::string key = KindOf(text, limits_.textLength);
  std::vector<Line> lines;
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = now_();
  // Expiring first means a report arriving after its kind's window ended is matched only against
  // the kinds that are still live.
  Expire(now, lines);
  const auto known = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& kind) { return kind.key == key; });
  if (known != kinds_.end()) {
    ++known->more;
  } else if (kinds_.size() < limits_.kinds && firstReportsPassed_ < limits_.firstReports) {
    ++firstReportsPassed_;
    kinds_.push_back(Kind{key, ara::core::Printable(text, limits_.textLength), level, now, 0});
    lines.push_back({level, kinds_.back().first});
  } else {
    ++others_;
    othersLevel_ = std::min(othersLevel_, level);  // the most severe of them
  }
  return lines;
}

}  // namespace internal
}  // namespace com
}  // namespace ara

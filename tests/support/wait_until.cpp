// Waiting for a condition with a deadline.
#include "test_support/wait_until.h"

#include <thread>

namespace test_support {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  // The deadline is fixed once, at the start, so the time the condition itself takes counts
  // against it.
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      // The condition is checked once more after the deadline, so one that became true during the
      // last sleep still counts.
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool WaitWhileProgressing(const std::function<bool()>& condition, const std::function<std::size_t()>& progress,
                          std::chrono::milliseconds stall) {
  // The count read before the first look is the baseline. Only a change from it renews the stall
  // deadline, measured from the look that saw the change.
  std::size_t done = progress();
  auto end = std::chrono::steady_clock::now() + stall;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (const std::size_t next = progress(); next != done) {
      done = next;
      end = now + stall;
    } else if (now >= end) {
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace test_support

// Waiting for a condition with a deadline, the tests' only way of waiting: a
// deadline for the whole wait, or one for each step of long work.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_
#define TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <cstddef>
#include <functional>

namespace test_support {

// Long enough for any wait of a passing test, sanitizer builds on a loaded
// machine included (discovery between two ThreadSanitizer processes took more
// than 10 s while the other tests ran); only a failing test waits this long.
// Every wait for work to be done uses it, unless it waits while the work goes
// on (WaitWhileProgressing).
constexpr std::chrono::milliseconds kDefaultDeadline{60000};

// Polls `condition` (every millisecond, on the calling thread) until it holds
// or `deadline` has passed; returns whether it held at the last look, which
// comes after the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDefaultDeadline);

// For work of many steps whose whole time no deadline can bound (samples of
// megabytes, each of which takes seconds under a sanitizer on a loaded
// machine): polls `condition` (every 10 ms) until it holds, for as long as
// `progress`, a count of the steps done so far, keeps changing; gives up once
// it has not changed for `stall`, long enough for any one step. Returns
// whether `condition` held at the last look.
bool WaitWhileProgressing(const std::function<bool()>& condition, const std::function<std::size_t()>& progress,
                          std::chrono::milliseconds stall);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_

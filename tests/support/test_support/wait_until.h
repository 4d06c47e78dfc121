// Waiting for a condition with a deadline, the tests' only way of waiting.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_
#define TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>

namespace test_support {

// Long enough for any wait of a passing test, sanitizer builds on a loaded
// machine included; only a failing test waits this long.
constexpr std::chrono::milliseconds kDefaultDeadline{10000};

// Polls `condition` (every millisecond, on the calling thread) until it holds
// or `deadline` has passed; returns whether it held at the last look, which
// comes after the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDefaultDeadline);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_WAIT_UNTIL_H_

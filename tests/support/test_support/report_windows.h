// Bounds on the lines of the platform's summarised reports for the time a
// piece of work took.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_REPORT_WINDOWS_H_
#define TESTS_SUPPORT_TEST_SUPPORT_REPORT_WINDOWS_H_

#include <chrono>
#include <cstddef>

namespace test_support {

// The platform's log limiter (ara::com's LogRepeatedReport) passes the first
// report of a kind whole and then at most one count line of that kind per
// 10 s window, however many reports come. How many windows some work spans
// depends on the machine's speed, so a test that bounds such lines counts
// the windows from a point before the first report can come until it reads
// the log: the work makes at most one line of a kind and one more per 10 s
// passed.
class ReportWindows {
 public:
  static constexpr std::chrono::seconds kWindow{10};

  // Counts from now.
  ReportWindows() : ReportWindows(std::chrono::steady_clock::now()) {}
  explicit ReportWindows(std::chrono::steady_clock::time_point start) : start_(start) {}

  // The most lines of one kind of report from the start until now (`until`).
  std::size_t MostLinesOfAKind() const { return MostLinesOfAKind(std::chrono::steady_clock::now()); }
  std::size_t MostLinesOfAKind(std::chrono::steady_clock::time_point until) const {
    return 1U + static_cast<std::size_t>((until - start_) / kWindow);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_REPORT_WINDOWS_H_

// Helpers shared by the wrapper and application tests: a record rendered to
// text through its enumerate, records filled with distinct values, log
// records summarised as "level|function|text", and condition waits.
#ifndef TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_
#define TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ara/log/common.h"
#include "ara/log/testing/capturing_sink.h"

namespace wrapper_test {

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(T::IsPlane())>> : std::true_type {};

// Walks a record with enumerate, nested records, arrays and lists included,
// and writes every scalar in field order.
class RecordPrinter {
 public:
  template <typename T>
  void operator()(T& value) {
    Print(value);
  }
  std::string Text() const { return out_.str(); }

 private:
  template <typename T>
  void Print(T& value) {
    if constexpr (std::is_enum<T>::value) {
      out_ << static_cast<long long>(value) << ',';
    } else if constexpr (std::is_floating_point<T>::value) {
      out_ << value << ',';
    } else if constexpr (std::is_arithmetic<T>::value) {
      out_ << static_cast<long long>(value) << ',';
    } else if constexpr (std::is_same<T, std::string>::value) {
      out_ << '"' << value << "\",";
    } else if constexpr (IsRecord<T>::value) {
      out_ << '{';
      value.enumerate(*this);
      out_ << '}';
    } else {
      out_ << '[';
      for (auto& element : value) {
        Print(element);
      }
      out_ << ']';
    }
  }

  std::ostringstream out_;
};

// The whole record as text: two records are equal when their texts are.
template <typename Record>
std::string RecordText(Record record) {
  RecordPrinter printer;
  record.enumerate(printer);
  return printer.Text();
}

// Gives every scalar field (nested ones included) a distinct non-zero value
// derived from `seed`; lists keep their length.
class RecordFiller {
 public:
  explicit RecordFiller(unsigned seed) : next_(seed) {}
  template <typename T>
  void operator()(T& value) {
    Fill(value);
  }

 private:
  template <typename T>
  void Fill(T& value) {
    if constexpr (std::is_same<T, bool>::value) {
      value = true;
    } else if constexpr (std::is_enum<T>::value) {
      value = static_cast<T>(1);
    } else if constexpr (std::is_arithmetic<T>::value) {
      value = static_cast<T>(1U + (next_++ % 100U));
    } else if constexpr (std::is_same<T, std::string>::value) {
      value = "s" + std::to_string(next_++);
    } else if constexpr (IsRecord<T>::value) {
      value.enumerate(*this);
    } else {
      for (auto& element : value) {
        Fill(element);
      }
    }
  }

  unsigned next_;
};

template <typename Record>
Record FilledRecord(unsigned seed) {
  Record record{};
  RecordFiller filler(seed);
  record.enumerate(filler);
  return record;
}

// "level|function|text" of each captured record, oldest first.
inline std::vector<std::string> Summaries(const ara::log::testing::CapturingSink& sink) {
  std::vector<std::string> result;
  for (const auto& record : sink.Records()) {
    result.push_back(std::string(ara::log::ToString(record.level)) + "|" + record.function + "|" + record.text);
  }
  return result;
}

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace wrapper_test

#endif  // TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_

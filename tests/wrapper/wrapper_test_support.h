// Helpers shared by the wrapper and application tests: a record rendered to
// text through its enumerate, records filled with distinct values, log
// records summarised as "level|function|text", the failures that make the
// send port's skeleton throw, and the library's condition wait.
#ifndef TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_
#define TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/com/testing/test_binding.h"
#include "ara/core/error_code.h"
#include "ara/core/record_walk.h"
#include "ara/log/common.h"
#include "ara/log/logging.h"
#include "ara/log/testing/capturing_sink.h"
#include "test_support/wait_until.h"

namespace wrapper_test {

// Writes every scalar and text of a record in field order, nested records in
// braces, arrays and lists in brackets.
class RecordPrinter : public ara::core::record::Visitor {
 public:
  template <typename T>
  void Scalar(T& value) {
    if constexpr (std::is_floating_point<T>::value) {
      out_ << value << ',';
    } else {
      out_ << static_cast<long long>(value) << ',';
    }
  }
  template <typename T>
  void Text(T& value) {
    out_ << '"' << value << "\",";
  }
  template <typename R, typename Descend>
  void Record(R&, Descend&& descend) {
    out_ << '{';
    descend();
    out_ << '}';
  }
  template <typename S, typename Descend>
  void Sequence(S&, Descend&& descend) {
    out_ << '[';
    descend();
    out_ << ']';
  }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// The whole record as text: two records are equal when their texts are.
template <typename Record>
std::string RecordText(const Record& record) {
  RecordPrinter printer;
  ara::core::record::Walk(record, printer);
  return printer.Text();
}

// The values of a record of scalars, each followed by ",": the form of dpc_sm's
// CSV columns and of the test peers' sample lines.
template <typename Record>
std::string FlatValues(const Record& record) {
  const std::string text = RecordText(record);  // "{v,v,...,}"
  return text.substr(1, text.size() - 2);
}

// Gives every scalar and text (nested ones included) a distinct non-zero
// value derived from `seed`; lists keep their length, except that empty lists
// get `list_length` elements (nested lists too).
class RecordFiller : public ara::core::record::Visitor {
 public:
  explicit RecordFiller(unsigned seed, std::size_t list_length = 0) : next_(seed), list_length_(list_length) {}
  template <typename T>
  void Scalar(T& value) {
    if constexpr (std::is_same<T, bool>::value) {
      value = true;
    } else {
      value = static_cast<T>(1U + (next_++ % 100U));
    }
  }
  template <typename T>
  void Text(T& value) {
    value = "s" + std::to_string(next_++);
  }
  template <typename T, typename Descend>
  void Sequence(ara::core::Vector<T>& list, Descend&& descend) {
    if (list.empty()) {
      list.resize(list_length_);
    }
    descend();
  }
  template <typename T, std::size_t N, typename Descend>
  void Sequence(ara::core::Array<T, N>&, Descend&& descend) {
    descend();
  }

 private:
  unsigned next_;
  std::size_t list_length_;
};

template <typename Record>
Record FilledRecord(unsigned seed, std::size_t list_length = 0) {
  Record record{};
  RecordFiller filler(seed, list_length);
  ara::core::record::Walk(record, filler);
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

// The service identifier as the test binding's call log writes it.
inline const std::string& ServiceText() {
  static const std::string text = "/tavrin/ap/Service/instance/DPCService";
  return text;
}

// The logger of the tests; records reach installed sinks without InitLogging.
inline ara::log::Logger& TestLog() {
  return ara::log::CreateLogger("WTST", "wrapper tests", ara::log::LogLevel::kVerbose);
}

// The send port's path and the receive ports' paths, in port-table order.
inline const std::string& SendPort() {
  static const std::string port = "dpc_sm/dpc_sm/SM2DecisionPPort";
  return port;
}
inline const std::vector<std::string>& ReceivePorts() {
  static const std::vector<std::string> ports = {
      "dpc_sm/dpc_sm/DM2SMRPort",
      "dpc_sm/dpc_sm/VED2SMRPort",
      "dpc_sm/dpc_sm/DM2SMObjectTrimRPort",
      "dpc_sm/dpc_sm/EM2SMLaneInfoRPort",
      "dpc_sm/dpc_sm/EM2SMLeftLineRPort",
      "dpc_sm/dpc_sm/EM2SMLeftRoadEdgeRPort",
      "dpc_sm/dpc_sm/EM2SMODDInfoRPort",
      "dpc_sm/dpc_sm/EM2SMRMEgoLftLnegeometryRPort",
      "dpc_sm/dpc_sm/EM2SMRMEgoRgtLnegeometryRPort",
      "dpc_sm/dpc_sm/EM2SMRMRdEdgeLftgeometryRPort",
      "dpc_sm/dpc_sm/EM2SMRMRdEdgeRgtgeometryRPort",
      "dpc_sm/dpc_sm/EM2SMRMSMMessageRPort",
      "dpc_sm/dpc_sm/EM2SMRightLineRPort",
      "dpc_sm/dpc_sm/EM2SMRightRoadEdgeRPort",
  };
  return ports;
}

// What GeneralWrapper's construction logs when no instance "1" is found:
// the fifteen "created" records, the send port's first, then the send port's
// Init records and the receive ports' Init records, in port-table order.
inline std::vector<std::string> PortStartUpRecords() {
  std::vector<std::string> expected = {"info|PubWrapper|Skeleton for: " + SendPort() + " created"};
  for (const auto& port : ReceivePorts()) {
    expected.push_back("info|SubWrapper|Proxy for: " + port + " created");
  }
  expected.push_back("info|Init|Initializing skeleton for: " + SendPort());
  expected.push_back("info|Init|Skeleton for: " + SendPort() + " initialized");
  for (const auto& port : ReceivePorts()) {
    expected.push_back("info|Init|Initializing Proxy for: " + port);
    expected.push_back("info|Init|Searching for services...");
  }
  return expected;
}

// A fault injected into the test binding that makes the construction of a
// DPCService skeleton throw ara::com::ComException carrying `error`.
struct SkeletonFailure {
  std::string name;
  std::function<void(ara::com::testing::TestBinding&)> inject;
  ara::core::ErrorCode error;
};
inline std::vector<SkeletonFailure> SkeletonFailures() {
  const auto initializeError = ara::com::MakeErrorCode(ara::com::ComErrc::kServiceNotAvailable, 9);
  return {
      {"SM4DecisionEvent fails to initialise",
       [initializeError](ara::com::testing::TestBinding& platform) { platform.FailInitialize(2052, initializeError); },
       initializeError},
      {"method-thread setting refused",
       [](ara::com::testing::TestBinding& platform) { platform.RefuseSetMethodThreadNumber(); },
       ara::com::MakeErrorCode(ara::com::ComErrc::kNetworkBindingFailure, 0)},
  };
}

using test_support::WaitUntil;

}  // namespace wrapper_test

#endif  // TESTS_WRAPPER_WRAPPER_TEST_SUPPORT_H_

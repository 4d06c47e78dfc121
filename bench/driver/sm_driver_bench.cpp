// One cycle's work (port copies, mapping, model step, hand-over copy, data-log line) and one data-log line,
// with every message filled with non-zero values; and the number formatting of a line, to_chars against
// an output string stream.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <type_traits>
#include <utility>

#include "SMCsvLine.h"
#include "SMCycle.h"

namespace {

template <typename T, typename = void>
struct IsRange : std::false_type {};
template <typename T>
struct IsRange<T, std::void_t<decltype(std::declval<T&>().begin())>> : std::true_type {};

// Gives every scalar, also inside nested records, arrays and lists, a small non-zero value.
struct FillNonZero {
  int next = 1;

  template <typename T>
  void operator()(T& field) {
    if constexpr (std::is_same_v<T, bool>) {
      field = true;
    } else if constexpr (std::is_integral_v<T>) {
      field = static_cast<T>(next++ % 200 + 1);
    } else if constexpr (std::is_floating_point_v<T>) {
      field = static_cast<T>(next++ % 200 + 1) + static_cast<T>(0.375);
    } else if constexpr (IsRange<T>::value) {
      for (auto& element : field) (*this)(element);
    } else {
      field.enumerate(*this);
    }
  }
};

template <typename Record>
Record Filled() {
  Record record;
  FillNonZero fill;
  record.enumerate(fill);
  return record;
}

dpc::Decision4SM FilledDecision() {
  dpc::Decision4SM decision;
  decision.ba_obj_list2sm.resize(20);
  FillNonZero fill;
  decision.enumerate(fill);
  decision.ba_opt_action = 1;  // keeps the chart busy in its normal states
  return decision;
}

// Ports that copy like the real data wrappers do: fourteen latest messages in, one decision out.
struct CopyingPorts {
  void ReadAll(SMMainObjects& o) {
    o.sm_Decision4SM = decision;
    o.sm_VED4DPC = egoVehicle;
    o.sm_ObjectTrim = objectTrim;
    o.sm_LaneInfo = laneInfo;
    o.sm_LeftLine = leftLine;
    o.sm_LeftRoadEdge = leftRoadEdge;
    o.sm_ODDInfo = oddInfo;
    o.sm_RMEgoLftLnegeometry = leftLineSegment;
    o.sm_RMEgoRgtLnegeometry = rightLineSegment;
    o.sm_RMRdEdgeLftgeometry = leftEdgeSegment;
    o.sm_RMRdEdgeRgtgeometry = rightEdgeSegment;
    o.sm_RMSMMessage = roadModel;
    o.sm_RightLine = rightLine;
    o.sm_RightRoadEdge = rightRoadEdge;
  }
  void HandOver(const dpc::SM4Decision& provide) { sent = provide; }

  dpc::Decision4SM decision = FilledDecision();
  dpc::VED4DPC egoVehicle = Filled<dpc::VED4DPC>();
  dpc::ObjectTrim objectTrim = Filled<dpc::ObjectTrim>();
  dpc::LaneInfo laneInfo = Filled<dpc::LaneInfo>();
  dpc::LeftLine leftLine = Filled<dpc::LeftLine>();
  dpc::LeftRoadEdge leftRoadEdge = Filled<dpc::LeftRoadEdge>();
  dpc::ODDInfo oddInfo = Filled<dpc::ODDInfo>();
  dpc::RMEgoLftLnegeometry leftLineSegment = Filled<dpc::RMEgoLftLnegeometry>();
  dpc::RMEgoRgtLnegeometry rightLineSegment = Filled<dpc::RMEgoRgtLnegeometry>();
  dpc::RMRdEdgeLftgeometry leftEdgeSegment = Filled<dpc::RMRdEdgeLftgeometry>();
  dpc::RMRdEdgeRgtgeometry rightEdgeSegment = Filled<dpc::RMRdEdgeRgtgeometry>();
  dpc::RMSMMessage roadModel = Filled<dpc::RMSMMessage>();
  dpc::RightLine rightLine = Filled<dpc::RightLine>();
  dpc::RightRoadEdge rightRoadEdge = Filled<dpc::RightRoadEdge>();
  dpc::SM4Decision sent;
};

// The data log's lines go to the null device, one write each as they would go to the disk.
ssize_t WriteToNullDevice(int, const void* data, std::size_t size) {
  static const int nullDevice = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return ::write(nullDevice, data, size);
}

// Objects after start-up, with the data log on the null device and its window open for the whole run.
std::unique_ptr<SMMainObjects> StartedObjects(bool logging) {
  auto objects = std::make_unique<SMMainObjects>();
  objects->SM_run_counter = 1U;
  if (logging) {
    const std::string name =
        (std::filesystem::temp_directory_path() / ("sm_driver_bench_" + std::to_string(::getpid()) + ".csv")).string();
    objects->SMLogFile.create(name);
    std::remove(name.c_str());  // the file only has to be open
    objects->SMLogFile.set_write_function(WriteToNullDevice);
    objects->SM_dataLoggingTimerStart = std::numeric_limits<double>::infinity();
  }
  return objects;
}

void RunCycles(benchmark::State& state, bool logging) {
  const auto ports = std::make_unique<CopyingPorts>();
  const auto objects = StartedObjects(logging);
  for (auto _ : state) {
    runSMCycle(*objects, *ports);
    benchmark::DoNotOptimize(ports->sent);
  }
}

void BM_CycleWithDataLogLine(benchmark::State& state) { RunCycles(state, true); }
BENCHMARK(BM_CycleWithDataLogLine);

void BM_CycleAfterLoggingWindow(benchmark::State& state) { RunCycles(state, false); }
BENCHMARK(BM_CycleAfterLoggingWindow);

void BM_LogSMDataLine(benchmark::State& state) {
  const auto ports = std::make_unique<CopyingPorts>();
  const auto o = StartedObjects(true);
  ports->ReadAll(*o);
  for (auto _ : state) {
    logSMData(&o->SMLogFile, &o->sm_Decision4SM, &o->sm_VED4DPC, &o->sm_ObjectTrim, &o->sm_LaneInfo, &o->sm_LeftLine,
              &o->sm_LeftRoadEdge, &o->sm_ODDInfo, &o->sm_RMEgoLftLnegeometry, &o->sm_RMEgoRgtLnegeometry,
              &o->sm_RMRdEdgeLftgeometry, &o->sm_RMRdEdgeRgtgeometry, &o->sm_RMSMMessage, &o->sm_RightLine,
              &o->sm_RightRoadEdge, &o->provide);
  }
}
BENCHMARK(BM_LogSMDataLine);

// The 116 real values of a line, formatted the line's way and the stream way.
constexpr int kRealsPerLine = 116;

double SampleReal(int i) { return i * 37.125 - 1000.0 + i * 1e-3; }

void BM_FormatRealsToChars(benchmark::State& state) {
  for (auto _ : state) {
    SMCsvLine line;
    for (int i = 0; i < kRealsPerLine; ++i) line.AddReal(SampleReal(i));
    benchmark::DoNotOptimize(line.Text().data());
  }
}
BENCHMARK(BM_FormatRealsToChars);

void BM_FormatRealsOstream(benchmark::State& state) {
  std::ostringstream stream;
  for (auto _ : state) {
    stream.str({});
    for (int i = 0; i < kRealsPerLine; ++i) stream << SampleReal(i) << ',';
    benchmark::DoNotOptimize(stream.str().data());
  }
}
BENCHMARK(BM_FormatRealsOstream);

}  // namespace

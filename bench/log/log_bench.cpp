// Cost of a record: dropped by level, sent to a sink that does nothing, and
// written as a line to /dev/null (formatting and the write call).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ara/log/logging.h"
#include "ara/log/sink.h"
#include "internal/line_sink.h"

namespace {

class NullSink final : public ara::log::LogSink {
 public:
  void Send(const ara::log::LogRecord& record) override { benchmark::DoNotOptimize(record.text.data()); }
  void Flush() override {}
};

const std::string kPortName = "dpc_sm/dpc_sm/DM2SMRPort";

void LogPortRecord(const ara::log::Logger& log) {
  log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
      << "Proxy for: " << kPortName << " created " << 42;
}

void BM_RecordDroppedByLevel(benchmark::State& state) {
  const ara::log::Logger& log = ara::log::CreateLogger("drop", "dropped", ara::log::LogLevel::kError);
  for (auto _ : state) {
    LogPortRecord(log);
  }
}
BENCHMARK(BM_RecordDroppedByLevel)->ThreadRange(1, 4);

// Sends to one sink that the benchmark adds for its duration.
void RunWithSink(benchmark::State& state, const std::shared_ptr<ara::log::LogSink>& sink) {
  if (state.thread_index() == 0) {
    ara::log::AddSink(sink);
  }
  const ara::log::Logger& log = ara::log::CreateLogger("bench", "bench", ara::log::LogLevel::kVerbose);
  for (auto _ : state) {
    LogPortRecord(log);
  }
  if (state.thread_index() == 0) {
    ara::log::RemoveSink(sink);
  }
}

void BM_RecordToNullSink(benchmark::State& state) {
  static const auto sink = std::make_shared<NullSink>();
  RunWithSink(state, sink);
}
BENCHMARK(BM_RecordToNullSink)->ThreadRange(1, 4);

void BM_RecordAsLineToDevNull(benchmark::State& state) {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  static const auto sink = std::make_shared<ara::log::internal::LineSink>(fd, "/dev/null");
  RunWithSink(state, sink);
}
BENCHMARK(BM_RecordAsLineToDevNull)->ThreadRange(1, 4);

}  // namespace

BENCHMARK_MAIN();

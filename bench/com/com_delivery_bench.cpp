// In-process delivery of a small record and of the largest port record to 1
// and 14 subscribers (the application subscribes 14 ports): the time from Send
// until every receive handler has taken the sample, the sender's own cost of
// Allocate and Send into subscriptions with and without receive handlers, and
// as the anchor a raw condition-variable hand-off of a std::shared_ptr between
// two threads. The summary after the table gives the ratios that matter:
// send-to-handler against the hand-off, and the sender's cost with 14
// subscribers against its cost with one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/proxy.h"
#include "ara/com/runtime/skeleton.h"
#include "dpc/impl_type_rmsmmessage.h"

namespace {

using ara::com::InstanceIdentifier;
using ara::com::runtime::EntityId;

// The in-process binding is measured, whatever the deployment file says
// (the "dds" binding is the default).
const bool kInProcess = [] {
  ara::com::runtime::SetBindingOverride(ara::com::runtime::MakeInProcessBinding());
  return true;
}();

struct SmallRecord {
  std::uint32_t counter = 0;
  float value = 0.0F;

  static bool IsPlane() { return true; }
  template <typename F>
  void enumerate(F& visit) {
    visit(counter);
    visit(value);
  }
};

constexpr EntityId kEventId = 52585;

ara::com::ServiceIdentifierType NextService() {
  static int next = 0;
  const std::string name = "/bench/Delivery/" + std::to_string(++next);
  return ara::com::ServiceIdentifierType(name.c_str());
}

// One subscription; with `taken` it takes every sample in its receive handler,
// without it the samples just queue (the oldest dropped beyond 10).
template <typename Record>
struct Subscriber {
  Subscriber(const ara::com::ServiceIdentifierType& service, std::atomic<std::int64_t>* taken)
      : adapter(service, ara::com::HandleType(service, InstanceIdentifier("1"))),
        event(adapter.GetProxy(), kEventId, adapter.GetHandle(), adapter.GetServiceInterfaceInfo()) {
    if (taken != nullptr) {
      event.SetReceiveHandler([this, taken] {
        event.GetNewSamples([taken](ara::com::SamplePtr<const Record> sample) {
          benchmark::DoNotOptimize(sample.Get());
          taken->fetch_add(1, std::memory_order_release);
        });
      });
    }
    event.Subscribe(10);
  }
  ~Subscriber() { event.UnsetReceiveHandler(); }

  ara::com::runtime::ProxyAdapter adapter;
  ara::com::runtime::ProxyEvent<Record> event;
};

// An offered instance with `subscribers` subscriptions to its one event.
template <typename Record>
struct Setup {
  Setup(std::int64_t subscribers, std::atomic<std::int64_t>* taken)
      : service(NextService()),
        skeleton(service, InstanceIdentifier("1"), ara::com::MethodCallProcessingMode::kEvent),
        event(skeleton.GetSkeleton(), kEventId, service, InstanceIdentifier("1")) {
    event.Initialize().Value();
    skeleton.OfferService();
    for (std::int64_t i = 0; i < subscribers; ++i) {
      consumers.push_back(std::make_unique<Subscriber<Record>>(service, taken));
    }
  }
  ~Setup() {
    consumers.clear();
    skeleton.StopOfferService();
  }

  ara::com::ServiceIdentifierType service;
  ara::com::runtime::SkeletonAdapter skeleton;
  ara::com::runtime::SkeletonEvent<Record> event;
  std::vector<std::unique_ptr<Subscriber<Record>>> consumers;
};

// Waits, spinning, until `taken` has reached `expected`: all that was sent so
// far has been taken.
void AwaitTaken(const std::atomic<std::int64_t>& taken, std::int64_t expected) {
  while (taken.load(std::memory_order_acquire) < expected) {
    std::this_thread::yield();
  }
}

// Sends one record per iteration to state.range(0) subscriptions with receive
// handlers and waits until every handler has taken it. The iteration's time is
// all of that, or with `sendOnly` (manual time) Allocate and Send alone.
template <typename Record>
void SendAndAwaitHandlers(benchmark::State& state, bool sendOnly) {
  const std::int64_t subscribers = state.range(0);
  std::atomic<std::int64_t> taken{0};
  Setup<Record> setup(subscribers, &taken);

  std::int64_t expected = 0;
  for (auto _ : state) {
    if (sendOnly) {
      const auto start = std::chrono::steady_clock::now();
      setup.event.Send(setup.event.Allocate());
      const auto end = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    } else {
      setup.event.Send(setup.event.Allocate());
    }
    expected += subscribers;
    AwaitTaken(taken, expected);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = sizeof(Record);
}

// The time from Send until every receive handler has taken the sample.
template <typename Record>
void SendToReceiveHandler(benchmark::State& state) {
  SendAndAwaitHandlers<Record>(state, false);
}

// The anchor: one thread hands a freshly made record to another that waits on
// a condition variable, then waits (as SendToReceiveHandler does) until the
// other has taken it.
template <typename Record>
void RawConditionVariableHandOff(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<const Record> slot;
  bool stopping = false;
  std::atomic<std::int64_t> taken{0};
  std::thread consumer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || slot != nullptr; });
      if (stopping) {
        return;
      }
      std::shared_ptr<const Record> sample = std::move(slot);
      lock.unlock();
      benchmark::DoNotOptimize(sample.get());
      taken.fetch_add(1, std::memory_order_release);
      sample.reset();
      lock.lock();
    }
  });

  std::int64_t expected = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot = std::make_shared<const Record>();
    }
    wake.notify_one();
    ++expected;
    AwaitTaken(taken, expected);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  consumer.join();
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = sizeof(Record);
}

// The sender's time in Allocate and Send when every subscription has a
// receive handler, as the application's do; the handlers run between the
// timed sends.
template <typename Record>
void SenderCostWithHandlers(benchmark::State& state) {
  SendAndAwaitHandlers<Record>(state, true);
}

template <typename Record>
void AllocateAndSend(benchmark::State& state) {
  Setup<Record> setup(state.range(0), nullptr);

  for (auto _ : state) {
    setup.event.Send(setup.event.Allocate());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = sizeof(Record);
}

BENCHMARK_TEMPLATE(RawConditionVariableHandOff, SmallRecord)->UseRealTime();
BENCHMARK_TEMPLATE(RawConditionVariableHandOff, dpc::RMSMMessage)->UseRealTime();
BENCHMARK_TEMPLATE(SendToReceiveHandler, SmallRecord)->Arg(1)->Arg(14)->UseRealTime();
BENCHMARK_TEMPLATE(SendToReceiveHandler, dpc::RMSMMessage)->Arg(1)->Arg(14)->UseRealTime();
BENCHMARK_TEMPLATE(SenderCostWithHandlers, SmallRecord)->Arg(1)->Arg(14)->UseManualTime();
BENCHMARK_TEMPLATE(SenderCostWithHandlers, dpc::RMSMMessage)->Arg(1)->Arg(14)->UseManualTime();
BENCHMARK_TEMPLATE(AllocateAndSend, SmallRecord)->Arg(1)->Arg(14);
BENCHMARK_TEMPLATE(AllocateAndSend, dpc::RMSMMessage)->Arg(1)->Arg(14);

// The console table, then one line per ratio from the times of this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  // Keeps each benchmark's real time per iteration: the median when the run
  // has repetitions (--benchmark_repetitions), else the one measurement.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      if (run.run_type == Run::RT_Iteration) {
        times_.emplace(run.run_name.str(), run.GetAdjustedRealTime());
      } else if (run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* record : {"SmallRecord", "dpc::RMSMMessage"}) {
      const std::string type = std::string("<") + record + ">";
      PrintRatio("send-to-handler / raw hand-off", record, "SendToReceiveHandler" + type + "/1/",
                 "RawConditionVariableHandOff" + type + "/", 2.0);
      PrintRatio("sender cost 14 / 1 subscribers", record, "SenderCostWithHandlers" + type + "/14/",
                 "SenderCostWithHandlers" + type + "/1/", 3.0);
    }
  }

 private:
  // The time of the one benchmark whose name starts with `prefix`, or 0.
  double TimeOf(const std::string& prefix) const {
    const auto found = times_.lower_bound(prefix);
    return found != times_.end() && found->first.compare(0, prefix.size(), prefix) == 0 ? found->second : 0.0;
  }

  void PrintRatio(const char* what, const char* record, const std::string& measured, const std::string& anchor,
                  double target) const {
    const double m = TimeOf(measured);
    const double a = TimeOf(anchor);
    if (m <= 0.0 || a <= 0.0) {
      return;  // filtered out of this run
    }
    const double ratio = m / a;
    std::printf("ratio %-32s %-18s %6.2f (target <= %.0f: %s)\n", what, record, ratio, target,
                ratio <= target ? "met" : "MISSED");
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

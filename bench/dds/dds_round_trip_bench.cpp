// Round trip between two processes on loopback, through the platform's "dds"
// binding and through Cyclone DDS's C API alone, side by side in one run:
// the benchmark thread sends a record, the echo process receives it on a
// thread other than Cyclone's and sends it back, and a thread of the sending
// process receives the answer and wakes the benchmark thread. Both sides use
// the same payload (dpc::SM4Decision, 25 scalars, and dpc::RMSMMessage,
// about 10.5 KB), the same topics, partitions and QoS (reliable, volatile,
// keep last) and the same hand-over to an application thread. The two take
// turns, one round trip each, so that both meet the same load of the machine;
// after the run it prints the ratios binding / raw of the mean and of the
// median round trip.
//
// The echo processes are this program started again with --echo; each side
// runs in a DDS domain of its own on loopback, held as the tests hold theirs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ara/com/dds/wire_type.h"
#include "dds/dds.h"
#include "dpc/impl_type_rmsmmessage.h"
#include "dpc/impl_type_sm4decision.h"
#include "raw_endpoint.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"
#include "test_support/dds_domain.h"

extern char** environ;

namespace {

using tavrin::ap::sample::DPCService;
using tavrin::ap::sample::proxy::DPCServiceProxy;
using tavrin::ap::sample::skeleton::DPCServiceSkeleton;

// The sender's instance and the echo's: DDS partitions of those names.
const char* const kPingInstance = "41";
const char* const kPongInstance = "42";
// Each reader keeps at most this many samples, as the binding's subscribers do.
constexpr std::size_t kSamplesKept = 10;
// The benchmark thread waits here for the answer that a receiving thread
// counts.
class Answers {
 public:
  void Count() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    arrived_.notify_one();
  }
  std::uint64_t Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  // Whether the count reached `count` within `timeout`.
  bool WaitFor(std::uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::uint64_t count_ = 0;
};

// ------------------------------------------------------------- the two sides

// A record type as both sides send it: the raw side's kind and the binding's
// events.
template <typename Record>
struct Payload;

template <>
struct Payload<dpc::SM4Decision> {
  static constexpr RawRecord kRaw = RawRecord::kSM4Decision;
  static auto& Event(DPCServiceSkeleton& skeleton) { return skeleton.SM4DecisionEvent; }
  static auto& Event(DPCServiceProxy& proxy) { return proxy.SM4DecisionEvent; }
};

template <>
struct Payload<dpc::RMSMMessage> {
  static constexpr RawRecord kRaw = RawRecord::kRMSMMessage;
  static auto& Event(DPCServiceSkeleton& skeleton) { return skeleton.RMSMMessageEvent; }
  static auto& Event(DPCServiceProxy& proxy) { return proxy.RMSMMessageEvent; }
};

// The sending side over the platform: a skeleton of the ping instance and a
// proxy of the echo's instance, whose receive handlers (on platform threads)
// count the answers.
struct BindingSide {
  BindingSide()
      : skeleton(ara::com::InstanceIdentifier(kPingInstance), ara::com::MethodCallProcessingMode::kEvent),
        proxy(ara::com::HandleType(DPCService::ServiceIdentifier, ara::com::InstanceIdentifier(kPongInstance))) {
    skeleton.OfferService();
    Listen<dpc::SM4Decision>();
    Listen<dpc::RMSMMessage>();
  }
  ~BindingSide() {
    Payload<dpc::SM4Decision>::Event(proxy).UnsetReceiveHandler();
    Payload<dpc::RMSMMessage>::Event(proxy).UnsetReceiveHandler();
  }

  template <typename Record>
  void Listen() {
    auto& event = Payload<Record>::Event(proxy);
    event.SetReceiveHandler([this, &event] {
      event.GetNewSamples([this](ara::com::SamplePtr<const Record> sample) {
        benchmark::DoNotOptimize(sample.Get());
        answers.Count();
      });
    });
    event.Subscribe(kSamplesKept);
  }

  template <typename Record>
  void Send(const Record& record) {
    Payload<Record>::Event(skeleton).Send(record);
  }

  Answers answers;
  DPCServiceSkeleton skeleton;
  DPCServiceProxy proxy;
};

// The sending side on Cyclone alone.
struct RawSide {
  explicit RawSide(dds_domainid_t domain) : endpoint(domain, kPingInstance, kPongInstance) {
    endpoint.Run([this](RawRecord, const void*) { answers.Count(); });
  }

  Answers answers;
  RawEndpoint endpoint;
};

BindingSide* bindingSide = nullptr;
RawSide* rawSide = nullptr;

// Sends until the first answer arrives: discovery and matching are done
// before the clock runs. False when no answer came within 10 s.
template <typename Send>
bool AwaitEcho(Answers& answers, Send send) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::uint64_t before = answers.Seen();
  while (std::chrono::steady_clock::now() < deadline) {
    send();
    if (answers.WaitFor(before + 1, std::chrono::milliseconds(50))) {
      // Let answers to the earlier tries arrive, so they do not count later.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return true;
    }
  }
  return false;
}

// The round trips of one side: each sends one record and waits for its
// answer.
class RoundTrips {
 public:
  // One round trip with `send`; false when the answer did not come.
  template <typename Send>
  bool Add(Answers& answers, Send send) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t expected = answers.Seen() + 1;
    send();
    sending_ += Micros(std::chrono::steady_clock::now() - start);
    if (!answers.WaitFor(expected, std::chrono::seconds(5))) {
      return false;
    }
    micros_.push_back(Micros(std::chrono::steady_clock::now() - start));
    return true;
  }

  double Mean() const { return std::accumulate(micros_.begin(), micros_.end(), 0.0) / Count(); }
  double Percentile(std::size_t percent) {
    std::sort(micros_.begin(), micros_.end());
    return micros_[micros_.size() * percent / 100];
  }

  // The mean, median and 99th percentile of the round trips and the mean
  // time of the sending call, in microseconds, as counters named `side`_...
  void Report(benchmark::State& state, const std::string& side) {
    state.counters[side + "_mean_us"] = Mean();
    state.counters[side + "_p50_us"] = Percentile(50);
    state.counters[side + "_p99_us"] = Percentile(99);
    state.counters[side + "_send_us"] = sending_ / Count();
  }

 private:
  static double Micros(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
  }
  double Count() const { return static_cast<double>(micros_.size()); }

  std::vector<double> micros_;
  double sending_ = 0.0;
};

// One raw round trip and one through the binding in turn, so that both meet
// the same load of the machine; the time per iteration is that of the pair.
// The ratios binding / raw of the mean and of the median round trip are the
// counters ratio_mean and ratio_p50 (on a busy machine the mean follows the
// slowest round trips, the median does not).
template <typename Record>
void RoundTrip(benchmark::State& state) {
  const Record record{};
  const std::vector<unsigned char> sample = RawEndpoint::ZeroSample(Payload<Record>::kRaw);
  auto raw = [&] { rawSide->endpoint.Write(Payload<Record>::kRaw, sample.data()); };
  auto binding = [&] { bindingSide->Send(record); };
  if (!AwaitEcho(rawSide->answers, raw) || !AwaitEcho(bindingSide->answers, binding)) {
    state.SkipWithError("an echo never answered");
    return;
  }
  RoundTrips rawTrips;
  RoundTrips bindingTrips;
  for (auto _ : state) {
    if (!rawTrips.Add(rawSide->answers, raw) || !bindingTrips.Add(bindingSide->answers, binding)) {
      state.SkipWithError("an answer was lost");
      return;
    }
  }
  rawTrips.Report(state, "raw");
  bindingTrips.Report(state, "binding");
  state.counters["ratio_mean"] = bindingTrips.Mean() / rawTrips.Mean();
  state.counters["ratio_p50"] = bindingTrips.Percentile(50) / rawTrips.Percentile(50);
}

// Medians of five runs.
BENCHMARK_TEMPLATE(RoundTrip, dpc::SM4Decision)
    ->Name("RoundTrip/SM4Decision")
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(RoundTrip, dpc::RMSMMessage)
    ->Name("RoundTrip/RMSMMessage")
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the binding adds on each of the four legs of a round trip that carry
// the record: the conversion from the record to idlc's C struct before
// writing and back after taking (the round trip has two of each).
template <typename Record>
void Conversion(benchmark::State& state) {
  const ara::com::dds::WireType* wire = ara::com::dds::FindWireType(typeid(Record));
  if (wire == nullptr) {
    state.SkipWithError("no wire type");
    return;
  }
  const Record record{};
  std::vector<std::max_align_t> buffer(wire->descriptor->m_size / sizeof(std::max_align_t) + 1);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
    wire->toWire(&record, buffer.data());
    std::shared_ptr<const void> back = wire->fromWire(buffer.data());
    benchmark::DoNotOptimize(back.get());
    wire->releaseWire(buffer.data());
  }
}
BENCHMARK_TEMPLATE(Conversion, dpc::SM4Decision)->Name("ToWireAndBack/SM4Decision");
BENCHMARK_TEMPLATE(Conversion, dpc::RMSMMessage)->Name("ToWireAndBack/RMSMMessage");

// --------------------------------------------------------------- the echoes

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

// Ends with the benchmark process, whatever way that ends.
void DieWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    std::_Exit(1);
  }
}

// Sends every record of the ping instance back on the echo's instance, from
// the receive handler (a platform thread).
int EchoOverBinding() {
  DPCServiceSkeleton skeleton(ara::com::InstanceIdentifier(kPongInstance), ara::com::MethodCallProcessingMode::kEvent);
  skeleton.OfferService();
  DPCServiceProxy proxy(
      ara::com::HandleType(DPCService::ServiceIdentifier, ara::com::InstanceIdentifier(kPingInstance)));
  auto echo = [&](auto& in, auto& out) {
    in.SetReceiveHandler([&in, &out] { in.GetNewSamples([&out](auto sample) { out.Send(*sample); }); });
    in.Subscribe(kSamplesKept);
  };
  echo(proxy.SM4DecisionEvent, skeleton.SM4DecisionEvent);
  echo(proxy.RMSMMessageEvent, skeleton.RMSMMessageEvent);
  const sigset_t signals = StopSignals();
  int signal = 0;
  sigwait(&signals, &signal);
  proxy.SM4DecisionEvent.UnsetReceiveHandler();
  proxy.RMSMMessageEvent.UnsetReceiveHandler();
  return 0;
}

// The same on Cyclone alone, from a waitset thread.
int EchoRaw(dds_domainid_t domain) {
  RawEndpoint endpoint(domain, kPongInstance, kPingInstance);
  endpoint.Run([&endpoint](RawRecord record, const void* sample) { endpoint.Write(record, sample); });
  const sigset_t signals = StopSignals();
  int signal = 0;
  sigwait(&signals, &signal);
  return 0;
}

// ---------------------------------------------------------- the run and ratios

// Reports as the console does, then prints the ratios of each record's
// round trips: the medians of the repetitions, or the one run's values.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!run.error_occurred && (median || run.run_type == Run::RT_Iteration) && run.counters.count("ratio_p50") > 0) {
        counters_[run.run_name.function_name] = run.counters;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const auto& [name, counters] : counters_) {
      auto value = [&counters](const char* counter) {
        const auto found = counters.find(counter);
        return found == counters.end() ? 0.0 : found->second.value;
      };
      std::printf(
          "%s, binding against raw Cyclone (target at most 1.25): mean %.1f us / %.1f us = %.2f, "
          "median %.1f us / %.1f us = %.2f\n",
          name.c_str(), value("binding_mean_us"), value("raw_mean_us"), value("ratio_mean"), value("binding_p50_us"),
          value("raw_p50_us"), value("ratio_p50"));
    }
  }

 private:
  std::map<std::string, benchmark::UserCounters> counters_;
};

// Starts this program again as an echo; returns its pid.
pid_t StartEcho(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/proc/self/exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (auto& argument : argv) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, pointers.data(), environ) != 0) {
    throw std::runtime_error("cannot start the echo process");
  }
  return pid;
}

void StopEcho(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--echo") == 0) {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    DieWithParent(static_cast<pid_t>(std::atol(argv[2])));
    const auto domain = static_cast<dds_domainid_t>(std::atol(argv[4]));
    return std::strcmp(argv[3], "binding") == 0 ? EchoOverBinding() : EchoRaw(domain);
  }

  const test_support::DdsDomain bindingDomain;
  const test_support::DdsDomain rawDomain;
  // The platform reads its configuration at first use: the binding's domain.
  const std::string configuration = "/tmp/dpc_dds_round_trip_bench_" + std::to_string(getpid()) + ".json";
  std::ofstream(configuration) << "{\"dds\": {\"domainId\": " << bindingDomain.Id() << "}}\n";
  setenv("ARA_COM_CONFIG", configuration.c_str(), 1);
  unsetenv("CYCLONEDDS_URI");

  benchmark::Initialize(&argc, argv);
  const std::string parent = std::to_string(getpid());
  const pid_t bindingEcho = StartEcho({"--echo", parent, "binding", std::to_string(bindingDomain.Id())});
  const pid_t rawEcho = StartEcho({"--echo", parent, "raw", std::to_string(rawDomain.Id())});
  {
    BindingSide binding;
    RawSide raw(static_cast<dds_domainid_t>(rawDomain.Id()));
    bindingSide = &binding;
    rawSide = &raw;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    bindingSide = nullptr;
    rawSide = nullptr;
  }
  StopEcho(bindingEcho);
  StopEcho(rawEcho);
  std::remove(configuration.c_str());
  return 0;
}

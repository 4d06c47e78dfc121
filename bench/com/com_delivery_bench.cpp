// In-process delivery of a small record and of the largest port record to 1
// and 14 subscribers (the application subscribes 14 ports): the time from Send
// until every receive handler has taken the sample, and the sender's own cost
// of Allocate and Send into subscriptions without handlers.
#include <atomic>
#include <cstdint>
#include <memory>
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

template <typename Record>
void SendToReceiveHandler(benchmark::State& state) {
  const std::int64_t subscribers = state.range(0);
  std::atomic<std::int64_t> taken{0};
  Setup<Record> setup(subscribers, &taken);

  std::int64_t expected = 0;
  for (auto _ : state) {
    setup.event.Send(setup.event.Allocate());
    expected += subscribers;
    while (taken.load(std::memory_order_acquire) < expected) {
      std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = sizeof(Record);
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

BENCHMARK_TEMPLATE(SendToReceiveHandler, SmallRecord)->Arg(1)->Arg(14)->UseRealTime();
BENCHMARK_TEMPLATE(SendToReceiveHandler, dpc::RMSMMessage)->Arg(1)->Arg(14)->UseRealTime();
BENCHMARK_TEMPLATE(AllocateAndSend, SmallRecord)->Arg(1)->Arg(14);
BENCHMARK_TEMPLATE(AllocateAndSend, dpc::RMSMMessage)->Arg(1)->Arg(14);

}  // namespace

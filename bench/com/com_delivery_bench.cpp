// In-process delivery time from Send until every subscriber's receive handler
// has taken the sample, for a small record and for the largest port record,
// with 1 and 14 subscribers (the application subscribes 14 ports).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ara/com/runtime/proxy.h"
#include "ara/com/runtime/skeleton.h"
#include "dpc/impl_type_rmsmmessage.h"

namespace {

using ara::com::InstanceIdentifier;
using ara::com::runtime::EntityId;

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

template <typename Record>
struct Subscriber {
  Subscriber(const ara::com::ServiceIdentifierType& service, std::atomic<std::int64_t>& taken)
      : adapter(service, ara::com::HandleType(service, InstanceIdentifier("1"))),
        event(adapter.GetProxy(), kEventId, adapter.GetHandle(), adapter.GetServiceInterfaceInfo()) {
    event.SetReceiveHandler([this, &taken] {
      event.GetNewSamples([&taken](ara::com::SamplePtr<const Record> sample) {
        benchmark::DoNotOptimize(sample.Get());
        taken.fetch_add(1, std::memory_order_release);
      });
    });
    event.Subscribe(10);
  }
  ~Subscriber() { event.UnsetReceiveHandler(); }

  ara::com::runtime::ProxyAdapter adapter;
  ara::com::runtime::ProxyEvent<Record> event;
};

template <typename Record>
void SendToReceiveHandler(benchmark::State& state) {
  const auto service = NextService();
  const auto subscribers = static_cast<std::int64_t>(state.range(0));
  ara::com::runtime::SkeletonAdapter skeleton(service, InstanceIdentifier("1"),
                                              ara::com::MethodCallProcessingMode::kEvent);
  ara::com::runtime::SkeletonEvent<Record> event(skeleton.GetSkeleton(), kEventId, service, InstanceIdentifier("1"));
  event.Initialize().Value();
  skeleton.OfferService();
  std::atomic<std::int64_t> taken{0};
  std::vector<std::unique_ptr<Subscriber<Record>>> consumers;
  for (std::int64_t i = 0; i < subscribers; ++i) {
    consumers.push_back(std::make_unique<Subscriber<Record>>(service, taken));
  }

  std::int64_t expected = 0;
  for (auto _ : state) {
    event.Send(event.Allocate());
    expected += subscribers;
    while (taken.load(std::memory_order_acquire) < expected) {
      std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = sizeof(Record);
  consumers.clear();
  skeleton.StopOfferService();
}

BENCHMARK_TEMPLATE(SendToReceiveHandler, SmallRecord)->Arg(1)->Arg(14)->UseRealTime();
BENCHMARK_TEMPLATE(SendToReceiveHandler, dpc::RMSMMessage)->Arg(1)->Arg(14)->UseRealTime();

}  // namespace

// Helpers of the communication tests: small local records, unique service
// names, waiting with a deadline, and a recorder of find-service reports with
// the search that feeds it.
#ifndef TESTS_COM_COM_TEST_SUPPORT_H_
#define TESTS_COM_COM_TEST_SUPPORT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/proxy.h"
#include "ara/com/runtime/proxy_adapter.h"
#include "ara/com/runtime/skeleton.h"
#include "ara/core/instance_specifier.h"
#include "test_support/wait_until.h"

namespace comtest {

// A plain record: two scalars.
struct Small {
  std::int32_t value = 0;
  std::uint32_t counter = 0;

  static bool IsPlane() { return true; }
  template <typename F>
  void enumerate(F& visit) {
    visit(value);
    visit(counter);
  }
};

// A record with a list, like the non-plain records.
struct WithList {
  std::uint8_t kind = 0;
  std::vector<Small> items;
  double scale = 0.0;

  static bool IsPlane() { return false; }
  template <typename F>
  void enumerate(F& visit) {
    visit(kind);
    visit(items);
    visit(scale);
  }
};

constexpr ara::com::runtime::EntityId kSmallEventId = 2052;
constexpr ara::com::runtime::EntityId kListEventId = 44931;

// A service name no other test uses, so tests sharing the process-wide
// runtime never see each other's instances, nor do test processes that run at
// the same time over the "dds" binding.
inline ara::com::ServiceIdentifierType UniqueService() {
  static std::atomic<int> next{0};
  const std::string name = "/test/Service/" + std::to_string(::getpid()) + "/" + std::to_string(++next);
  return ara::com::ServiceIdentifierType(name.c_str());
}

constexpr std::chrono::milliseconds kDeadline = test_support::kDefaultDeadline;
using test_support::WaitUntil;

// Records every report of a search, thread-safe.
class FindRecorder {
 public:
  ara::com::FindServiceHandler<ara::com::HandleType> Handler() {
    return [this](ara::com::ServiceHandleContainer<ara::com::HandleType> handles, ara::com::FindServiceHandle) {
      std::vector<std::string> ids;
      for (const auto& handle : handles) {
        ids.emplace_back(handle.GetInstanceId().ToString());
      }
      std::lock_guard<std::mutex> lock(mutex_);
      reports_.push_back(ids);
    };
  }
  std::vector<std::vector<std::string>> Reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_.size();
  }
  std::vector<std::string> Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_.empty() ? std::vector<std::string>{} : reports_.back();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> reports_;
};

// A search of `service` that accepts every instance and records its reports.
// Stopped when destroyed, also when a failed assertion ends the test early, so
// its handler never runs on a destroyed recorder.
class RecordedSearch : public FindRecorder {
 public:
  explicit RecordedSearch(const ara::com::ServiceIdentifierType& service)
      : handle_(ara::com::runtime::ProxyAdapter::StartFindService(Handler(), service,
                                                                  ara::core::InstanceSpecifier("test/any/Port"))) {}
  ~RecordedSearch() { ara::com::runtime::ProxyAdapter::StopFindService(handle_); }
  RecordedSearch(const RecordedSearch&) = delete;
  RecordedSearch& operator=(const RecordedSearch&) = delete;

 private:
  ara::com::FindServiceHandle handle_;
};

// A provider of one instance with the two test events, built the way the
// generated skeleton builds itself.
class Provider {
 public:
  Provider(const ara::com::ServiceIdentifierType& service, const std::string& instance)
      : adapter(service, ara::com::InstanceIdentifier(instance), ara::com::MethodCallProcessingMode::kEvent),
        small(adapter.GetSkeleton(), kSmallEventId, service, ara::com::InstanceIdentifier(instance)),
        list(adapter.GetSkeleton(), kListEventId, service, ara::com::InstanceIdentifier(instance)) {
    small.Initialize().Value();
    list.Initialize().Value();
    adapter.OfferService();
  }
  ~Provider() { adapter.StopOfferService(); }

  void Send(std::int32_t value) {
    auto sample = small.Allocate();
    sample->value = value;
    small.Send(std::move(sample));
  }

  ara::com::runtime::SkeletonAdapter adapter;
  ara::com::runtime::SkeletonEvent<Small> small;
  ara::com::runtime::SkeletonEvent<WithList> list;
};

// A consumer of one instance, built the way the generated proxy builds itself.
class Consumer {
 public:
  Consumer(const ara::com::ServiceIdentifierType& service, const std::string& instance)
      : adapter(service, ara::com::HandleType(service, ara::com::InstanceIdentifier(instance))),
        small(adapter.GetProxy(), kSmallEventId, adapter.GetHandle(), adapter.GetServiceInterfaceInfo()),
        list(adapter.GetProxy(), kListEventId, adapter.GetHandle(), adapter.GetServiceInterfaceInfo()) {}
  // The handler uses members destroyed before the events.
  ~Consumer() { small.UnsetReceiveHandler(); }

  // Every value taken so far, in the order taken.
  std::vector<std::int32_t> Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Takes every pending sample into Received().
  void TakeAll() {
    small.GetNewSamples([this](ara::com::SamplePtr<const Small> sample) {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(sample->value);
    });
  }
  // Receive handler that takes every pending sample.
  void ReceiveWithHandler(std::size_t maxSampleCount) {
    small.SetReceiveHandler([this] { TakeAll(); });
    small.Subscribe(maxSampleCount);
  }

  ara::com::runtime::ProxyAdapter adapter;
  ara::com::runtime::ProxyEvent<Small> small;
  ara::com::runtime::ProxyEvent<WithList> list;

 private:
  mutable std::mutex mutex_;
  std::vector<std::int32_t> received_;
};

// A binding that does what a fresh in-process binding does; tests derive from
// it and override the one call they make misbehave.
class InProcessDelegate : public ara::com::runtime::Binding {
 public:
  std::unique_ptr<ara::com::runtime::SkeletonBinding> CreateSkeleton(const ara::com::ServiceIdentifierType& service,
                                                                     const ara::com::InstanceIdentifier& instance,
                                                                     ara::com::MethodCallProcessingMode mode) override {
    return inner_->CreateSkeleton(service, instance, mode);
  }
  std::shared_ptr<ara::com::runtime::ProxyBinding> CreateProxy(const ara::com::ServiceIdentifierType& service,
                                                               const ara::com::InstanceIdentifier& instance) override {
    return inner_->CreateProxy(service, instance);
  }
  std::unique_ptr<ara::com::runtime::DiscoveryWatch> WatchService(
      const ara::com::ServiceIdentifierType& service, ara::com::runtime::InstancesChanged onChange) override {
    return inner_->WatchService(service, std::move(onChange));
  }

 private:
  std::shared_ptr<ara::com::runtime::Binding> inner_ = ara::com::runtime::MakeInProcessBinding();
};

}  // namespace comtest

#endif  // TESTS_COM_COM_TEST_SUPPORT_H_

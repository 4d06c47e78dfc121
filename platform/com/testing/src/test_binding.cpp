// The test binding: the in-process binding with a call log, injectable faults
// and announced instances.
#include "ara/com/testing/test_binding.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "ara/com/runtime/binding.h"
#include "offered_instances.h"

namespace ara {
namespace com {
namespace testing {

using runtime::Binding;
using runtime::DiscoveryWatch;
using runtime::E2EErrorCallback;
using runtime::EntityId;
using runtime::InstancesChanged;
using runtime::PayloadType;
using runtime::Sample;
using runtime::SkeletonBinding;

namespace {
// Set by the constructor's exchange and reset by the destructor, so a second TestBinding
// constructed while one lives throws before it installs anything.
std::atomic<bool> bindingAlive{false};
}  // namespace

// Held through shared_ptr by the TestBinding, the Observer, every TestWatch and TestSkeleton and
// the inner watch callbacks, so it outlives the TestBinding while any of them lives; every field
// below is read and written under `mutex`.
struct TestBinding::State {
  struct E2EEntry {
    const void* skeleton;
    std::string instance;
    E2EErrorCallback handler;
  };
  // One per WatchService call: `offered` follows the in-process binding's reports, and `shown`
  // records what `onChange` has been told, so that switching between announced and offered
  // instances reports the difference.
  struct Watch {
    std::string service;
    InstancesChanged onChange;
    std::vector<InstanceIdentifier> offered;  // what the in-process binding reports
    std::vector<InstanceIdentifier> shown;    // what the watch has been told
  };

  std::shared_ptr<Binding> inner = runtime::MakeInProcessBinding();

  mutable std::mutex mutex;
  mutable std::condition_variable logged;
  std::vector<std::string> calls;
  // Cleared by the destructor; from then on Observer drops calls, so late calls from surviving
  // adapters do not grow the log.
  bool logging = true;
  bool refuseSetMethodThreadNumber = false;
  std::uint16_t methodThreadNumber = 1;
  // Keyed by event id only, so a failure applies to that event on every instance and service.
  std::map<EntityId, ara::core::ErrorCode> initializeFailures;
  std::vector<E2EEntry> e2eHandlers;
  // Keyed by the service's toString() text; an entry, even an empty list, replaces the offered
  // instances for watches of that service.
  std::map<std::string, std::vector<InstanceIdentifier>> reported;
  std::vector<std::shared_ptr<Watch>> watches;

  // Tells `watch` what changed of what it sees (the announced instances, else
  // the in-process binding's); under `mutex`. `always`: also when nothing did.
  void ShowLocked(Watch& watch, bool always) {
    auto announced = reported.find(watch.service);
    const std::vector<InstanceIdentifier>& now = announced != reported.end() ? announced->second : watch.offered;
    const runtime::InstancesChange change = internal::Difference(watch.shown, now);
    watch.shown = now;
    if (always || !change.added.empty() || !change.removed.empty()) {
      watch.onChange(change);
    }
  }
  // Only watches of `service` are told, and only when what they see changed.
  void NotifyLocked(const std::string& service) {
    for (const auto& watch : watches) {
      if (watch->service == service) {
        ShowLocked(*watch, false);
      }
    }
  }
};

namespace {

using State = TestBinding::State;

class Observer final : public runtime::CallObserver {
 public:
  explicit Observer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // The mutex is released before notify_all, so WaitForCall's waiters can retake it at once when
  // woken.
  void OnCall(const std::string& call) override {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (!state_->logging) {
        return;
      }
      state_->calls.push_back(call);
    }
    state_->logged.notify_all();
  }

 private:
  std::shared_ptr<State> state_;
};

class TestWatch final : public DiscoveryWatch {
 public:
  TestWatch(std::shared_ptr<State> state, std::shared_ptr<State::Watch> watch)
      : state_(std::move(state)), watch_(std::move(watch)) {}
  // Separate from the constructor because WatchService registers and shows the watch before it
  // creates the inner watch.
  void SetInner(std::unique_ptr<DiscoveryWatch> inner) { inner_ = std::move(inner); }
  // The inner watch is dropped before taking `mutex`, because its callback takes that mutex too;
  // after the erase, NotifyLocked no longer reaches this watch.
  ~TestWatch() override {
    inner_.reset();  // no more reports from the in-process binding
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& watches = state_->watches;
    watches.erase(std::remove(watches.begin(), watches.end(), watch_), watches.end());
  }

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<State::Watch> watch_;
  std::unique_ptr<DiscoveryWatch> inner_;
};

// Forwards to the in-process skeleton except for the injected thread-number answers, Initialize
// failures and E2E handler bookkeeping; `instance_` is the text RaiseE2EError matches against.
class TestSkeleton final : public SkeletonBinding {
 public:
  TestSkeleton(std::shared_ptr<State> state, std::unique_ptr<SkeletonBinding> inner, std::string instance)
      : state_(std::move(state)), inner_(std::move(inner)), instance_(std::move(instance)) {}
  // Handlers are found by this object's address, so once it is gone RaiseE2EError no longer finds
  // its handler.
  ~TestSkeleton() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& handlers = state_->e2eHandlers;
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [this](const State::E2EEntry& entry) { return entry.skeleton == this; }),
                   handlers.end());
  }

  // The requested number is ignored and the inner skeleton is not asked: the answer is whatever
  // SetMethodThreadNumberAnswer set, 1 by default.
  std::uint16_t GetMethodThreadNumber(std::uint16_t /*requested*/) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->methodThreadNumber;
  }
  bool SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize) override {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->refuseSetMethodThreadNumber) {
        return false;
      }
    }
    // The inner call is made outside the lock, which only guards the refusal flag.
    return inner_->SetMethodThreadNumber(number, queueSize);
  }
  ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) override {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      auto failure = state_->initializeFailures.find(event);
      if (failure != state_->initializeFailures.end()) {
        // The failure is returned without calling the inner skeleton, so the event is never
        // initialized in the in-process binding.
        return failure->second;
      }
    }
    return inner_->InitializeEvent(event, type);
  }
  void RegisterE2EErrorHandler(E2EErrorCallback handler) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& handlers = state_->e2eHandlers;
    // At most one entry per skeleton: a second registration replaces the handler rather than
    // adding one.
    auto own = std::find_if(handlers.begin(), handlers.end(),
                            [this](const State::E2EEntry& entry) { return entry.skeleton == this; });
    if (own != handlers.end()) {
      own->handler = std::move(handler);
    } else {
      handlers.push_back(State::E2EEntry{this, instance_, std::move(handler)});
    }
  }
  // Offers, withdrawals and sends pass through unchanged, which is how samples sent here reach
  // proxies of the same instance.
  ara::core::Result<void> OfferService() override { return inner_->OfferService(); }
  void StopOfferService() override { inner_->StopOfferService(); }
  ara::core::Result<void> Send(EntityId event, Sample sample) override {
    return inner_->Send(event, std::move(sample));
  }

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<SkeletonBinding> inner_;
  std::string instance_;
};

class TestBindingImpl final : public Binding {
 public:
  explicit TestBindingImpl(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::unique_ptr<SkeletonBinding> CreateSkeleton(const ServiceIdentifierType& service,
                                                  const InstanceIdentifier& instance,
                                                  MethodCallProcessingMode mode) override {
    return std::make_unique<TestSkeleton>(state_, state_->inner->CreateSkeleton(service, instance, mode),
                                          std::string(instance.ToString()));
  }
  std::shared_ptr<runtime::ProxyBinding> CreateProxy(const ServiceIdentifierType& service,
                                                     const InstanceIdentifier& instance) override {
    // Proxies are the in-process ones, not wrapped, so announced instances change only what
    // discovery reports, not how samples are delivered.
    return state_->inner->CreateProxy(service, instance);
  }
  std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                               InstancesChanged onChange) override {
    auto watch =
        std::make_shared<State::Watch>(State::Watch{std::string(service.toString()), std::move(onChange), {}, {}});
    auto result = std::make_unique<TestWatch>(state_, watch);
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->watches.push_back(watch);
      // `always` gives the new watch an initial report even when it sees no instance.
      state_->ShowLocked(*watch, true);
    }
    std::shared_ptr<State> state = state_;
    // Each in-process report updates `offered`; while the service has announced instances, `shown`
    // is unchanged and the watch hears nothing.
    result->SetInner(state_->inner->WatchService(service, [state, watch](const runtime::InstancesChange& change) {
      std::lock_guard<std::mutex> lock(state->mutex);
      internal::ApplyChange(watch->offered, change);
      state->ShowLocked(*watch, false);
    }));
    return result;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

// `state_` exists before the check, but the observer and override are installed only after it
// passes; the observer comes first so no adapter call made through the override goes unlogged.
TestBinding::TestBinding() : state_(std::make_shared<State>()) {
  if (bindingAlive.exchange(true)) {
    throw std::logic_error("only one ara::com::testing::TestBinding may exist at a time");
  }
  runtime::SetCallObserver(std::make_shared<Observer>(state_));
  runtime::SetBindingOverride(std::make_shared<TestBindingImpl>(state_));
}

// Teardown reverses construction, and the flag is released last so a new TestBinding can only
// install itself after this one is uninstalled.
TestBinding::~TestBinding() {
  runtime::SetBindingOverride(nullptr);
  runtime::SetCallObserver(nullptr);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->logging = false;
  }
  bindingAlive.store(false);
}

std::vector<std::string> TestBinding::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calls;
}

void TestBinding::ClearCalls() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->calls.clear();
}

std::size_t TestBinding::CountCalls(const std::string& call) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Counts exact matches only, e.g. "Send(2052)" does not match "Send(2053)".
  return static_cast<std::size_t>(std::count(state_->calls.begin(), state_->calls.end(), call));
}

bool TestBinding::WaitForCall(const std::string& call, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The predicate is checked before waiting, so a call already in the log returns true at once;
  // ClearCalls wakes no one.
  return state_->logged.wait_for(lock, timeout, [&] {
    return std::find(state_->calls.begin(), state_->calls.end(), call) != state_->calls.end();
  });
}

void TestBinding::RefuseSetMethodThreadNumber(bool refuse) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->refuseSetMethodThreadNumber = refuse;
}

void TestBinding::SetMethodThreadNumberAnswer(std::uint16_t number) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->methodThreadNumber = number;
}

void TestBinding::FailInitialize(EntityId event, ara::core::ErrorCode error) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // emplace would keep an existing entry, so the old error is erased first and the latest
  // FailInitialize wins.
  state_->initializeFailures.erase(event);
  state_->initializeFailures.emplace(event, error);
}

std::size_t TestBinding::RaiseE2EError(e2e::E2EErrorCode code, const e2e::DataID& dataId, e2e::MessageCounter counter,
                                       const InstanceIdentifier* instance) {
  // Handlers are copied under the lock and called after it is released, so a handler may call back
  // into TestBinding or register again without deadlocking; the count returned is the number
  // copied.
  std::vector<E2EErrorCallback> handlers;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const State::E2EEntry& entry : state_->e2eHandlers) {
      if (instance == nullptr || entry.instance == instance->ToString()) {
        handlers.push_back(entry.handler);
      }
    }
  }
  for (const E2EErrorCallback& handler : handlers) {
    handler(code, dataId, counter);
  }
  return handlers.size();
}

void TestBinding::ReportInstances(const ServiceIdentifierType& service, const std::vector<std::string>& instanceIds) {
  std::vector<InstanceIdentifier> announced;
  for (const std::string& id : instanceIds) {
    // Each string becomes an identifier in order, duplicates kept; an empty list makes the service
    // appear to have no instances, unlike ClearReportedInstances.
    announced.emplace_back(id);
  }
  const std::string name(service.toString());
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->reported[name] = std::move(announced);
  state_->NotifyLocked(name);
}

void TestBinding::ClearReportedInstances(const ServiceIdentifierType& service) {
  const std::string name(service.toString());
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Watches of the service fall back to `offered` and are told only the difference from what they
  // were shown.
  state_->reported.erase(name);
  state_->NotifyLocked(name);
}

}  // namespace testing
}  // namespace com
}  // namespace ara

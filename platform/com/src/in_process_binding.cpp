// The in-process binding: providers and consumers of the same process meet in
// one registry; a sent record is shared by every subscription without copying.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/binding.h"
#include "binding_parts.h"

namespace ara {
namespace com {
namespace runtime {
namespace {

using Receivers = std::vector<std::shared_ptr<SampleReceiver>>;

class InProcessBinding;

// Everything known about one service instance. Subscriptions live here, not
// with a provider, so they outlast a provider's restart.
struct InstanceState {
  std::vector<const void*> providers;  // skeletons offering the instance now
  // Copy-on-write lists: Send takes the current list with one reference count
  // and delivers outside the lock.
  std::map<EntityId, std::shared_ptr<const Receivers>> receivers;
  std::map<EntityId, std::type_index> payloadTypes;
};

struct WatchEntry {
  std::uint64_t id;
  std::string service;
  InstancesChanged onChange;
};

class InProcessBinding final : public Binding, public std::enable_shared_from_this<InProcessBinding> {
 public:
  std::unique_ptr<SkeletonBinding> CreateSkeleton(const ServiceIdentifierType& service,
                                                  const InstanceIdentifier& instance,
                                                  MethodCallProcessingMode mode) override;
  std::shared_ptr<ProxyBinding> CreateProxy(const ServiceIdentifierType& service,
                                            const InstanceIdentifier& instance) override;
  std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                               InstancesChanged onChange) override;

  using Key = std::pair<std::string, std::string>;  // service, instance

  void Offer(const Key& key, const void* provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    InstanceState& state = instances_[key];
    if (std::find(state.providers.begin(), state.providers.end(), provider) != state.providers.end()) {
      return;
    }
    state.providers.push_back(provider);
    if (state.providers.size() == 1) {
      offerOrder_[key.first].push_back(InstanceIdentifier(key.second));
      NotifyLocked(key.first);
    }
  }

  void StopOffer(const Key& key, const void* provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = instances_.find(key);
    if (found == instances_.end()) {
      return;
    }
    std::vector<const void*>& providers = found->second.providers;
    auto it = std::find(providers.begin(), providers.end(), provider);
    if (it == providers.end()) {
      return;
    }
    providers.erase(it);
    if (providers.empty()) {
      std::vector<InstanceIdentifier>& order = offerOrder_[key.first];
      order.erase(std::remove(order.begin(), order.end(), InstanceIdentifier(key.second)), order.end());
      NotifyLocked(key.first);
    }
  }

  ara::core::Result<void> Initialize(const Key& key, EntityId event, const PayloadType& type) {
    // The in-process binding does not serialize; its check is that the record
    // walks with enumerate and that the event id means one record type.
    (void)type.CountFields();
    std::lock_guard<std::mutex> lock(mutex_);
    auto& types = instances_[key].payloadTypes;
    auto known = types.emplace(event, type.Id()).first;
    if (known->second != type.Id()) {
      return MakeErrorCode(ComErrc::kWrongPayloadType, static_cast<ara::core::ErrorDomain::SupportDataType>(event));
    }
    return {};
  }

  std::shared_ptr<const Receivers> ReceiversOf(const Key& key, EntityId event) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto instance = instances_.find(key);
    if (instance == instances_.end()) {
      return nullptr;
    }
    auto found = instance->second.receivers.find(event);
    return found != instance->second.receivers.end() ? found->second : nullptr;
  }

  void Subscribe(const Key& key, EntityId event, std::shared_ptr<SampleReceiver> receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<const Receivers>& current = instances_[key].receivers[event];
    auto next = current ? std::make_shared<Receivers>(*current) : std::make_shared<Receivers>();
    if (std::find(next->begin(), next->end(), receiver) == next->end()) {
      next->push_back(std::move(receiver));
    }
    current = std::move(next);
  }

  void Unsubscribe(const Key& key, EntityId event, const SampleReceiver& receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto instance = instances_.find(key);
    if (instance == instances_.end()) {
      return;
    }
    auto found = instance->second.receivers.find(event);
    if (found == instance->second.receivers.end() || !found->second) {
      return;
    }
    auto next = std::make_shared<Receivers>(*found->second);
    next->erase(std::remove_if(next->begin(), next->end(),
                               [&receiver](const std::shared_ptr<SampleReceiver>& each) {
                                 return each.get() == &receiver;
                               }),
                next->end());
    found->second = std::move(next);
  }

  void EndWatch(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                  [id](const WatchEntry& watch) { return watch.id == id; }),
                   watches_.end());
  }

 private:
  // Reports under the lock, so that reports of concurrent changes arrive in
  // the order of the changes; the callbacks only record and schedule.
  void NotifyLocked(const std::string& service) {
    const std::vector<InstanceIdentifier>& offered = offerOrder_[service];
    for (const WatchEntry& watch : watches_) {
      if (watch.service == service) {
        watch.onChange(offered);
      }
    }
  }

  std::mutex mutex_;
  std::map<Key, InstanceState> instances_;
  std::map<std::string, std::vector<InstanceIdentifier>> offerOrder_;  // offered instances per service
  std::vector<WatchEntry> watches_;
  std::uint64_t lastWatchId_ = 0;
};

class InProcessSkeleton final : public SkeletonBinding {
 public:
  InProcessSkeleton(std::shared_ptr<InProcessBinding> owner, InProcessBinding::Key key)
      : owner_(std::move(owner)), key_(std::move(key)) {}
  ~InProcessSkeleton() override { owner_->StopOffer(key_, this); }

  std::uint16_t GetMethodThreadNumber(std::uint16_t requested) override {
    return internal::MethodThreadNumber(requested);
  }
  bool SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize) override {
    return internal::AcceptsMethodThreadSetting(number, queueSize);
  }
  ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) override {
    return owner_->Initialize(key_, event, type);
  }
  // In-process delivery needs no end-to-end protection, so no error is ever
  // reported; the handler is kept for the life of the skeleton.
  void RegisterE2EErrorHandler(E2EErrorCallback handler) override { e2eHandler_ = std::move(handler); }
  ara::core::Result<void> OfferService() override {
    offered_ = true;
    owner_->Offer(key_, this);
    return {};
  }
  void StopOfferService() override {
    offered_ = false;
    owner_->StopOffer(key_, this);
  }
  ara::core::Result<void> Send(EntityId event, Sample sample) override {
    if (!offered_) {
      return MakeErrorCode(ComErrc::kServiceNotOffered, 0);
    }
    if (std::shared_ptr<const Receivers> receivers = owner_->ReceiversOf(key_, event)) {
      for (const std::shared_ptr<SampleReceiver>& receiver : *receivers) {
        receiver->Deliver(sample);
      }
    }
    return {};
  }

 private:
  std::shared_ptr<InProcessBinding> owner_;
  InProcessBinding::Key key_;
  bool offered_ = false;
  E2EErrorCallback e2eHandler_;
};

class InProcessProxy final : public ProxyBinding {
 public:
  InProcessProxy(std::shared_ptr<InProcessBinding> owner, InProcessBinding::Key key)
      : owner_(std::move(owner)), key_(std::move(key)) {}

  // The receiver bounds its own queue; nothing is held here.
  ara::core::Result<void> Subscribe(EntityId event, const PayloadType& /*type*/, std::size_t /*maxSampleCount*/,
                                    std::shared_ptr<SampleReceiver> receiver) override {
    owner_->Subscribe(key_, event, std::move(receiver));
    return {};
  }
  void Unsubscribe(EntityId event, const SampleReceiver& receiver) override {
    owner_->Unsubscribe(key_, event, receiver);
  }

 private:
  std::shared_ptr<InProcessBinding> owner_;
  InProcessBinding::Key key_;
};

std::unique_ptr<SkeletonBinding> InProcessBinding::CreateSkeleton(const ServiceIdentifierType& service,
                                                                  const InstanceIdentifier& instance,
                                                                  MethodCallProcessingMode /*mode*/) {
  return std::make_unique<InProcessSkeleton>(shared_from_this(),
                                             Key(std::string(service.toString()), std::string(instance.ToString())));
}

std::shared_ptr<ProxyBinding> InProcessBinding::CreateProxy(const ServiceIdentifierType& service,
                                                            const InstanceIdentifier& instance) {
  return std::make_shared<InProcessProxy>(shared_from_this(),
                                          Key(std::string(service.toString()), std::string(instance.ToString())));
}

std::unique_ptr<DiscoveryWatch> InProcessBinding::WatchService(const ServiceIdentifierType& service,
                                                               InstancesChanged onChange) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string name(service.toString());
  const std::uint64_t id = ++lastWatchId_;
  onChange(offerOrder_[name]);
  watches_.push_back(WatchEntry{id, name, std::move(onChange)});
  return std::make_unique<internal::OwnedWatch<InProcessBinding>>(shared_from_this(), id);
}

const BindingRegistrar registrar(kInProcessBindingName, [] { return MakeInProcessBinding(); });

}  // namespace

std::shared_ptr<Binding> MakeInProcessBinding() { return std::make_shared<InProcessBinding>(); }

// The runtime calls this, so that a program linking ara_com as a normal
// archive always links this file and thus its registrar.
void LinkInProcessBinding() noexcept {}

}  // namespace runtime
}  // namespace com
}  // namespace ara

// The in-process binding: providers and consumers of the same process meet in
// one registry; a sent record is shared by every subscription without copying.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/binding.h"
#include "binding_parts.h"
#include "event_types.h"
#include "offered_instances.h"
#include "receiver_list.h"

namespace ara {
namespace com {
namespace runtime {
namespace {

using internal::InstanceKey;
using internal::ReceiverList;

// Everything known about one service instance. Subscriptions live here, not
// with a provider, so they outlast a provider's restart.
struct InstanceState {
  std::vector<const void*> providers;  // skeletons offering the instance now
  std::map<EntityId, ReceiverList> receivers;
};

class InProcessSkeleton;

class InProcessBinding final : public internal::KeyedBinding<InProcessBinding, InProcessSkeleton> {
 public:
  std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                               InstancesChanged onChange) override {
    return offered_->Watch(std::string(service.toString()), std::move(onChange));
  }

  // Reports under the registry's lock, so that the watches hear concurrent
  // offers and withdrawals of one instance in the order they happened.
  void Offer(const InstanceKey& key, const void* provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const void*>& providers = instances_[key].providers;
    if (std::find(providers.begin(), providers.end(), provider) != providers.end()) {
      return;
    }
    providers.push_back(provider);
    if (providers.size() == 1) {
      offered_->Update(key.first, InstanceIdentifier(key.second), true);
    }
  }

  void StopOffer(const InstanceKey& key, const void* provider) {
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
      offered_->Update(key.first, InstanceIdentifier(key.second), false);
    }
  }

  ara::core::Result<void> Initialize(const InstanceKey& key, EntityId event, const PayloadType& type) {
    // The in-process binding does not serialize; its check is that the record
    // walks with enumerate and that the event id means one record type.
    (void)type.CountFields();
    return eventTypes_.Claim(key, event, type);
  }

  void Deliver(const InstanceKey& key, EntityId event, const Sample& sample) {
    ReceiverList* receivers = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto instance = instances_.find(key);
      if (instance == instances_.end()) {
        return;
      }
      auto found = instance->second.receivers.find(event);
      if (found == instance->second.receivers.end()) {
        return;
      }
      // Entries are never erased, so the list outlives the lock.
      receivers = &found->second;
    }
    receivers->Deliver(sample);
  }

  // The receiver bounds its own queue; nothing is held here.
  ara::core::Result<void> Subscribe(const InstanceKey& key, EntityId event, const PayloadType& /*type*/,
                                    std::size_t /*maxSampleCount*/, std::shared_ptr<SampleReceiver> receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    instances_[key].receivers[event].Add(std::move(receiver));
    return {};
  }

  void Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto instance = instances_.find(key);
    if (instance == instances_.end()) {
      return;
    }
    auto found = instance->second.receivers.find(event);
    if (found != instance->second.receivers.end()) {
      found->second.Remove(receiver);
    }
  }

 private:
  std::mutex mutex_;  // the registry; held while reporting to offered_
  std::map<InstanceKey, InstanceState> instances_;
  internal::EventTypes eventTypes_;
  const std::shared_ptr<internal::OfferedInstances> offered_ = std::make_shared<internal::OfferedInstances>();
};

class InProcessSkeleton final : public internal::SkeletonParts {
 public:
  InProcessSkeleton(std::shared_ptr<InProcessBinding> owner, InstanceKey key)
      : owner_(std::move(owner)), key_(std::move(key)) {}
  ~InProcessSkeleton() override { owner_->StopOffer(key_, this); }

  ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) override {
    return owner_->Initialize(key_, event, type);
  }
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
    owner_->Deliver(key_, event, sample);
    return {};
  }

 private:
  std::shared_ptr<InProcessBinding> owner_;
  InstanceKey key_;
  bool offered_ = false;
};

const BindingRegistrar registrar(kInProcessBindingName, [] { return MakeInProcessBinding(); });

}  // namespace

std::shared_ptr<Binding> MakeInProcessBinding() { return std::make_shared<InProcessBinding>(); }

// The runtime calls this, so that a program linking ara_com as a normal
// archive always links this file and thus its registrar.
void LinkInProcessBinding() noexcept {}

}  // namespace runtime
}  // namespace com
}  // namespace ara

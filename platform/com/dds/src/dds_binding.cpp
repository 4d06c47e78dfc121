// The "dds" binding: service instances, offers and events on Cyclone DDS.
// The mapping (topic names, partitions, QoS, the offer topic) is documented in
// the README; keep the two in step, other programs are written against it.
// Beside this file: participant (the participant and the entities events
// share) with cyclone_config (Cyclone's XML), qos (every entity's QoS),
// offers (offers and discovery), event_reader and event_writer (one event's
// DDS reader and writer), take_loop, cyclone_log (Cyclone's log into ours)
// and dds_error (Cyclone's return codes into our error). Here: the binding,
// its skeleton and proxy, and its registration.
#include <dds/dds.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <typeindex>
#include <utility>

#include "ara/com/com_error_domain.h"
#include "ara/com/dds/wire_type.h"
#include "ara/com/runtime/binding.h"
#include "binding_parts.h"
#include "com_log.h"
#include "cyclone_log.h"
#include "dds_error.h"
#include "dds_settings.h"
#include "event_reader.h"
#include "event_types.h"
#include "event_writer.h"
#include "offers.h"
#include "participant.h"
#include "qos.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using internal::ComLogger;
using runtime::BindingSettings;
using runtime::DiscoveryWatch;
using runtime::EntityId;
using runtime::InstancesChanged;
using runtime::PayloadType;
using runtime::Sample;
using runtime::SampleReceiver;

std::string TopicName(const std::string& service, EntityId event) { return service + "/" + std::to_string(event); }

// The wire type of `type`; nullptr, logged, when the record cannot travel on `topic`.
const WireType* WireOf(const PayloadType& type, const std::string& topic) {
  const WireType* wire = FindWireType(type.Id());
  if (wire == nullptr) {
    ComLogger().LogError(ARA_COM_HERE) << "dds: record type " << type.Name() << " of " << topic << " has no wire type";
  }
  return wire;
}

class DdsSkeleton;

class DdsBinding final : public internal::KeyedBinding<DdsBinding, DdsSkeleton> {
 public:
  ~DdsBinding() override { Stop(); }

  ara::core::Result<void> Start(const BindingSettings& settings) override;
  void Stop() override;

  std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                               InstancesChanged onChange) override {
    return offers_->WatchService(std::string(service.toString()), std::move(onChange));
  }

  // The provider side.
  Offers& TheOffers() { return *offers_; }
  // A writer for `event`, or an error (logged) when the record has no wire
  // type, the event id carries another record type, or DDS refuses.
  ara::core::Result<dds_entity_t> CreateWriter(const InstanceKey& key, EntityId event, const PayloadType& type);

  // The consumer side.
  ara::core::Result<void> Subscribe(const InstanceKey& key, EntityId event, const PayloadType& type,
                                    std::size_t maxSampleCount, std::shared_ptr<SampleReceiver> receiver);
  void Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver);

 private:
  // Service, instance, event, record type and the reader's depth.
  using ReaderKey = std::tuple<std::string, std::string, EntityId, std::type_index, std::int32_t>;

  const std::shared_ptr<Offers> offers_ = std::make_shared<Offers>();

  // Cyclone runs listeners with locks of its own held: a lock a listener
  // takes is never held while calling Cyclone, and a lock held while calling
  // Cyclone is never taken by a listener. Here, outermost first: the proxy
  // event's subscriptionMutex_ (around Subscribe and Unsubscribe), mutex_,
  // Cyclone's locks, a reader's ReceiverList (Subscribe and Unsubscribe take
  // it under mutex_, the event listener under Cyclone's). Offers' locks never
  // lead to mutex_; eventTypes_' is a leaf; platform/com/DESIGN.md has the
  // whole list.
  std::mutex mutex_;  // the entities; held while creating them
  bool running_ = false;
  Participant participant_;
  internal::EventTypes eventTypes_;
  std::map<ReaderKey, std::shared_ptr<ReaderEntry>> readers_;
};

ara::core::Result<void> DdsBinding::Start(const BindingSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    return {};
  }
  RouteCycloneLog();
  // Checked when the configuration was loaded, so this does not fail but for a caller that skipped the check.
  DdsSettings dds;
  try {
    dds = ReadDdsSettings(settings.section);
  } catch (const std::exception& fault) {
    ComLogger().LogError(ARA_COM_HERE) << "dds: " << settings.source << ": " << fault.what();
    return Failure();
  }
  ara::core::Result<void> created = participant_.Create(dds);
  if (!created.HasValue()) {
    return created;
  }
  ara::core::Result<void> offers = offers_->Start(participant_.Handle(), dds.domainId, dds.maxInstancesPerService);
  if (!offers.HasValue()) {
    Participant::Delete(participant_.Release());
    return offers;
  }
  running_ = true;
  return {};
}

void DdsBinding::Stop() {
  Participant::Entities entities;
  std::map<ReaderKey, std::shared_ptr<ReaderEntry>> readers;  // alive until their listeners have ended
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) {
      return;
    }
    running_ = false;
    offers_->Stop();
    entities = participant_.Release();
    readers.swap(readers_);
  }
  // After releasing mutex_, so that other callers need not wait with it for
  // running listeners.
  Participant::Delete(entities);
}

ara::core::Result<dds_entity_t> DdsBinding::CreateWriter(const InstanceKey& key, EntityId event,
                                                         const PayloadType& type) {
  const std::string name = TopicName(key.first, event);
  const WireType* wire = WireOf(type, name);
  if (wire == nullptr) {
    return Failure();
  }
  ara::core::Result<void> claimed = eventTypes_.Claim(key, event, type);
  if (!claimed.HasValue()) {
    return claimed.Error();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) {
    return Failure();
  }
  auto topic = participant_.Topic(name, *wire);
  if (!topic.HasValue()) {
    return topic;
  }
  auto publisher = participant_.Publisher(key.second);
  if (!publisher.HasValue()) {
    return publisher;
  }
  return CreateEventWriter(publisher.Value(), topic.Value(), name + " in partition \"" + key.second + "\"");
}

ara::core::Result<void> DdsBinding::Subscribe(const InstanceKey& key, EntityId event, const PayloadType& type,
                                              std::size_t maxSampleCount, std::shared_ptr<SampleReceiver> receiver) {
  const std::string name = TopicName(key.first, event);
  const WireType* wire = WireOf(type, name);
  if (wire == nullptr) {
    return Failure();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) {
    return Failure();
  }
  // The shallowest reader at least as deep as asked serves, else one of this
  // depth of its own: never less than the subscription's depth, and no
  // sample reaches one subscription through two readers.
  const ReaderKey readerKey(key.first, key.second, event, type.Id(), EventReaderDepth(maxSampleCount));
  auto found = readers_.lower_bound(readerKey);
  const auto sameEvent = [&readerKey](const ReaderKey& other) {
    return std::get<0>(other) == std::get<0>(readerKey) && std::get<1>(other) == std::get<1>(readerKey) &&
           std::get<2>(other) == std::get<2>(readerKey) && std::get<3>(other) == std::get<3>(readerKey);
  };
  if (found == readers_.end() || !sameEvent(found->first)) {
    auto created = std::make_shared<ReaderEntry>();
    created->what = name + " in partition \"" + key.second + "\"";
    created->wire = wire;
    created->type = &type;
    auto topic = participant_.Topic(name, *wire);
    if (!topic.HasValue()) {
      return topic.Error();
    }
    auto subscriber = participant_.Subscriber(key.second);
    if (!subscriber.HasValue()) {
      return subscriber.Error();
    }
    auto reader = CreateEventReader(subscriber.Value(), topic.Value(), maxSampleCount, *created);
    if (!reader.HasValue()) {
      return reader.Error();
    }
    created->reader = reader.Value();
    found = readers_.emplace_hint(found, readerKey, std::move(created));
  }
  found->second->receivers.Add(std::move(receiver));
  return {};
}

void DdsBinding::Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver) {
  std::shared_ptr<ReaderEntry> unused;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
      if (std::get<0>(it->first) != key.first || std::get<1>(it->first) != key.second ||
          std::get<2>(it->first) != event) {
        continue;
      }
      // The lists change under mutex_ only, so this one cannot fill again
      // between the two calls.
      if (!it->second->receivers.Remove(receiver)) {
        continue;
      }
      if (it->second->receivers.Empty()) {
        unused = std::move(it->second);
        readers_.erase(it);
      }
      break;
    }
  }
  if (unused) {
    // After releasing mutex_: deleting waits for a running listener, which
    // the binding's other callers need not wait for. The caller holds its
    // subscriptionMutex_, which no listener takes.
    dds_delete(unused->reader);
  }
}

class DdsSkeleton final : public internal::SkeletonParts {
 public:
  DdsSkeleton(std::shared_ptr<DdsBinding> owner, InstanceKey key) : owner_(std::move(owner)), key_(std::move(key)) {}
  ~DdsSkeleton() override { StopOfferService(); }

  // The check is that the record has a wire type and that the event id
  // carries one record type per instance.
  ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) override {
    auto found = writers_.find(event);
    if (found != writers_.end()) {
      if (found->second->Type().Id() != type.Id()) {
        return internal::WrongPayloadType(event);
      }
      return {};
    }
    auto writer = owner_->CreateWriter(key_, event, type);
    if (!writer.HasValue()) {
      return writer.Error();
    }
    writers_.emplace(event, std::make_unique<EventWriter>(writer.Value(), *FindWireType(type.Id()), type));
    return {};
  }
  ara::core::Result<void> OfferService() override {
    if (offered_) {
      return {};
    }
    ara::core::Result<void> offered = owner_->TheOffers().Offer(key_);
    offered_ = offered.HasValue();
    return offered;
  }
  void StopOfferService() override {
    if (offered_) {
      offered_ = false;
      owner_->TheOffers().StopOffer(key_);
    }
  }
  ara::core::Result<void> Send(EntityId event, Sample sample) override {
    if (!offered_) {
      return MakeErrorCode(ComErrc::kServiceNotOffered, 0);
    }
    auto found = writers_.find(event);
    if (found == writers_.end()) {
      ara::core::Result<void> initialized = InitializeEvent(event, *sample.type);
      if (!initialized.HasValue()) {
        return initialized;
      }
      found = writers_.find(event);
    }
    EventWriter& writer = *found->second;
    if (sample.type->Id() != writer.Type().Id()) {
      return internal::WrongPayloadType(event);
    }
    if (!writer.Write(sample.data.get())) {
      return Failure();
    }
    return {};
  }

 private:
  std::shared_ptr<DdsBinding> owner_;
  InstanceKey key_;
  bool offered_ = false;
  std::map<EntityId, std::unique_ptr<EventWriter>> writers_;
};

const runtime::BindingRegistrar registrar(
    runtime::kDdsBindingName, [] { return std::make_shared<DdsBinding>(); }, &CheckDdsSettings);

}  // namespace
}  // namespace dds
}  // namespace com
}  // namespace ara

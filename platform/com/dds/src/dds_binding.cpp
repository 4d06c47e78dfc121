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
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/com/dds/wire_type.h"
#include "ara/com/runtime/binding.h"
#include "ara/core/printable.h"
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
  ara::core::Result<std::unique_ptr<EventWriter>> CreateWriter(const InstanceKey& key, EntityId event,
                                                               const PayloadType& type);

  // The consumer side.
  ara::core::Result<void> Subscribe(const InstanceKey& key, EntityId event, const PayloadType& type,
                                    std::size_t maxSampleCount, std::shared_ptr<SampleReceiver> receiver);
  void Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver);

 private:
  // Service, instance and event.
  using EventKey = std::tuple<std::string, std::string, EntityId>;

  // Where an event of an instance travels: its topic, and the publisher or
  // subscriber of the instance's partition.
  struct Place {
    std::string what;  // topic and partition, for log records
    const WireType* wire;
    dds_entity_t topic;
    dds_entity_t partition;
  };
  // Under mutex_. An error (logged) when the record has no wire type, the
  // binding is stopped or DDS refuses.
  ara::core::Result<Place> PlaceLocked(const InstanceKey& key, EntityId event, const PayloadType& type,
                                       bool publishing);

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
  // The readers of each event, of any record type and depth, in this process.
  std::map<EventKey, std::vector<std::shared_ptr<ReaderEntry>>> readers_;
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
  ara::core::Result<void> offers =
      offers_->Start(participant_.Handle(), dds.domainId,
                     OfferAdmission::Limits{dds.maxInstancesPerService, dds.maxOfferedInstances});
  if (!offers.HasValue()) {
    Participant::Delete(participant_.Release());
    return offers;
  }
  running_ = true;
  return {};
}

void DdsBinding::Stop() {
  Participant::Entities entities;
  std::map<EventKey, std::vector<std::shared_ptr<ReaderEntry>>> readers;  // alive until their listeners have ended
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

ara::core::Result<DdsBinding::Place> DdsBinding::PlaceLocked(const InstanceKey& key, EntityId event,
                                                             const PayloadType& type, bool publishing) {
  const std::string name = TopicName(key.first, event);
  const WireType* wire = WireOf(type, name);
  if (wire == nullptr || !running_) {
    return Failure();
  }
  auto topic = participant_.Topic(name, *wire);
  if (!topic.HasValue()) {
    return topic.Error();
  }
  auto partition = publishing ? participant_.Publisher(key.second) : participant_.Subscriber(key.second);
  if (!partition.HasValue()) {
    return partition.Error();
  }
  return Place{name + " in partition " + ara::core::Quoted(key.second), wire, topic.Value(), partition.Value()};
}

ara::core::Result<std::unique_ptr<EventWriter>> DdsBinding::CreateWriter(const InstanceKey& key, EntityId event,
                                                                         const PayloadType& type) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto place = PlaceLocked(key, event, type, true);
  if (!place.HasValue()) {
    return place.Error();
  }
  ara::core::Result<void> claimed = eventTypes_.Claim(key, event, type);
  if (!claimed.HasValue()) {
    return claimed.Error();
  }
  auto writer = CreateEventWriter(place->partition, place->topic, place->what);
  if (!writer.HasValue()) {
    return writer.Error();
  }
  return std::make_unique<EventWriter>(writer.Value(), *place->wire, type, place->what);
}

ara::core::Result<void> DdsBinding::Subscribe(const InstanceKey& key, EntityId event, const PayloadType& type,
                                              std::size_t maxSampleCount, std::shared_ptr<SampleReceiver> receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto place = PlaceLocked(key, event, type, false);
  if (!place.HasValue()) {
    return place.Error();
  }
  // The shallowest reader of this record type at least as deep as asked
  // serves, else one of this depth of its own: never less than the
  // subscription's depth, and no sample reaches one subscription through two
  // readers.
  const std::int32_t depth = EventReaderDepth(maxSampleCount);
  std::vector<std::shared_ptr<ReaderEntry>>& readers = readers_[EventKey(key.first, key.second, event)];
  std::shared_ptr<ReaderEntry> serving;
  for (const std::shared_ptr<ReaderEntry>& each : readers) {
    if (each->type->Id() == type.Id() && each->depth >= depth && (!serving || each->depth < serving->depth)) {
      serving = each;
    }
  }
  if (!serving) {
    auto created = std::make_shared<ReaderEntry>();
    created->what = place->what;
    created->wire = place->wire;
    created->type = &type;
    created->depth = depth;
    auto reader = CreateEventReader(place->partition, place->topic, maxSampleCount, *created);
    if (!reader.HasValue()) {
      if (readers.empty()) {
        readers_.erase(EventKey(key.first, key.second, event));
      }
      return reader.Error();
    }
    created->reader = reader.Value();
    readers.push_back(created);
    serving = std::move(created);
  }
  serving->receivers.Add(std::move(receiver));
  return {};
}

void DdsBinding::Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver) {
  std::shared_ptr<ReaderEntry> unused;
  dds_entity_t participant = 0;  // which may go, taking the reader along, once mutex_ is released
  {
    std::lock_guard<std::mutex> lock(mutex_);
    participant = participant_.Handle();
    auto found = readers_.find(EventKey(key.first, key.second, event));
    if (found == readers_.end()) {
      return;
    }
    std::vector<std::shared_ptr<ReaderEntry>>& readers = found->second;
    for (auto it = readers.begin(); it != readers.end(); ++it) {
      // The lists change under mutex_ only, so this one cannot fill again
      // between the two calls.
      if ((*it)->receivers.Remove(receiver)) {
        if ((*it)->receivers.Empty()) {
          unused = std::move(*it);
          readers.erase(it);
        }
        break;
      }
    }
    if (readers.empty()) {
      readers_.erase(found);
    }
  }
  if (unused) {
    // After releasing mutex_: deleting waits for a running listener, which
    // the binding's other callers need not wait for. The caller holds its
    // subscriptionMutex_, which no listener takes.
    Released(ARA_COM_HERE, "cannot delete the reader of " + unused->what, dds_delete(unused->reader), participant);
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
    writers_.emplace(event, std::move(writer).Value());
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
    return writer.Write(sample.data.get());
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

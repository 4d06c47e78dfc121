// The "dds" binding: service instances, offers and events on Cyclone DDS.
// The mapping (topic names, partitions, QoS, the offer topic) is documented in
// the README; keep the two in step, other programs are written against it.
#include <dds/dds.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/com/dds/wire_type.h"
#include "ara/com/runtime/binding.h"
#include "binding_parts.h"
#include "com_log.h"
#include "event_types.h"
#include "offered_instances.h"
#include "receiver_list.h"
#include "offer.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using internal::ComLogger;
using internal::InstanceKey;
using runtime::BindingSettings;
using runtime::DiscoveryWatch;
using runtime::EntityId;
using runtime::InstancesChanged;
using runtime::PayloadType;
using runtime::Sample;
using runtime::SampleReceiver;

constexpr const char* kOfferTopicName = "/ara/com/Offer";
// A withdrawn provider that could not say so (killed) is noticed after this.
constexpr dds_duration_t kOfferLease = DDS_SECS(1);
// Samples a writer keeps for readers that have not acknowledged them yet;
// older ones are overwritten, so a stalled reader never blocks the writer.
constexpr std::int32_t kWriterDepth = 16;
// Far above any subscription's needs; the runtime's queue bounds each one.
constexpr std::int32_t kMaxReaderDepth = 10000;
constexpr int kMaxAutoParticipantIndex = 100;
constexpr std::size_t kTakeBatch = 16;
constexpr std::size_t kOfferBatch = 1024;

ara::core::ErrorCode Failure() { return MakeErrorCode(ComErrc::kNetworkBindingFailure, 0); }

std::string Reason(dds_return_t code) { return dds_strretcode(code); }

std::string TopicName(const std::string& service, EntityId event) { return service + "/" + std::to_string(event); }

// The wire type of `type`; nullptr, logged, when the record cannot travel on `topic`.
const WireType* WireOf(const PayloadType& type, const std::string& topic) {
  const WireType* wire = FindWireType(type.Id());
  if (wire == nullptr) {
    ComLogger().LogError(ARA_COM_HERE) << "dds: record type " << type.Name() << " of " << topic << " has no wire type";
  }
  return wire;
}

// Texts that go into Cyclone's XML as they stand.
bool PlainText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':' || c == '-' || c == '_';
  });
}

bool IsAddress(const std::string& text) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// The platform's own Cyclone configuration: no multicast, discovery through
// unicast peers (this host by default), a short participant lease.
bool CycloneXml(const BindingSettings& settings, std::string& xml, std::string& fault) {
  std::vector<std::string> interfaces = settings.interfaces;
  std::vector<std::string> peers = settings.peers;
  if (interfaces.empty()) {
    interfaces.push_back("lo");
  }
  if (peers.empty()) {
    peers.push_back("127.0.0.1");
  }
  xml = "<General><Interfaces>";
  for (const std::string& each : interfaces) {
    if (!PlainText(each)) {
      fault = "interface \"" + each + "\" of " + settings.source + " is not a plain name or address";
      return false;
    }
    xml += std::string("<NetworkInterface ") + (IsAddress(each) ? "address" : "name") + "=\"" + each +
           "\" multicast=\"false\"/>";
  }
  xml +=
      "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto"
      "</ParticipantIndex><MaxAutoParticipantIndex>" +
      std::to_string(kMaxAutoParticipantIndex) + "</MaxAutoParticipantIndex><Peers>";
  for (const std::string& each : peers) {
    if (!IsAddress(each)) {
      fault = "peer \"" + each + "\" of " + settings.source + " is not an IP address";
      return false;
    }
    xml += "<Peer address=\"" + each + "\"/>";
  }
  xml += "</Peers><LeaseDuration>1 s</LeaseDuration></Discovery>";
  return true;
}

// A QoS object that frees itself.
struct Qos {
  Qos() : qos(dds_create_qos()) {}
  ~Qos() { dds_delete_qos(qos); }
  Qos(const Qos&) = delete;
  Qos& operator=(const Qos&) = delete;
  dds_qos_t* qos;
};

// One DDS reader of one event of one instance in this process, shared by
// every local subscription of that record type: a sample is converted once
// and the one record handed to every subscription.
struct ReaderEntry {
  std::string what;  // topic and partition, for log records
  const WireType* wire = nullptr;
  const PayloadType* type = nullptr;
  dds_entity_t reader = 0;
  internal::ReceiverList receivers;
  std::atomic<bool> faultLogged{false};

  // One error record per event: a peer that keeps sending what we cannot
  // read must not flood the log.
  void LogOnce(const std::string& fault) {
    if (!faultLogged.exchange(true)) {
      ComLogger().LogError(ARA_COM_HERE) << "dds: samples of " << what << " dropped: " << fault
                                         << " (reported once per event)";
    }
  }
};

// Cyclone's thread (or the local writer's, for a provider in this process)
// takes the samples, converts them and queues the records; the runtime's
// receive threads run the handlers.
void OnEventData(dds_entity_t reader, void* arg) {
  auto* entry = static_cast<ReaderEntry*>(arg);
  for (;;) {
    void* samples[kTakeBatch] = {};
    dds_sample_info_t infos[kTakeBatch];
    const dds_return_t taken = dds_take(reader, samples, infos, kTakeBatch, kTakeBatch);
    if (taken <= 0) {
      if (taken < 0) {
        entry->LogOnce("taking failed: " + Reason(taken));
      }
      return;
    }
    for (dds_return_t i = 0; i < taken; ++i) {
      if (!infos[i].valid_data) {
        continue;
      }
      std::shared_ptr<const void> record;
      try {
        record = entry->wire->fromWire(samples[i]);
      } catch (const std::exception& error) {
        entry->LogOnce(std::string("cannot convert: ") + error.what());
      } catch (...) {
        entry->LogOnce("cannot convert");
      }
      if (record != nullptr) {
        entry->receivers.Deliver(Sample{record, entry->type});
      }
    }
    dds_return_loan(reader, samples, taken);
    if (static_cast<std::size_t>(taken) < kTakeBatch) {
      return;
    }
  }
}

// Cyclone checks received data against the type before it stores a sample;
// what it rejects shows here (data of a writer whose type only has our type's
// name, a malformed payload).
void OnSampleRejected(dds_entity_t /*reader*/, const dds_sample_rejected_status_t status, void* arg) {
  static_cast<ReaderEntry*>(arg)->LogOnce("rejected by the DDS reader (" + std::to_string(status.total_count) +
                                          " so far)");
}

void OnSampleLost(dds_entity_t /*reader*/, const dds_sample_lost_status_t status, void* arg) {
  static_cast<ReaderEntry*>(arg)->LogOnce("lost or not decodable (" + std::to_string(status.total_count) + " so far)");
}

// Cyclone's own warnings and errors go to our log instead of standard error.
// Cyclone checks every received sample against the reader's type before it
// stores it and reports each one it drops ("deserialization <topic/type>
// failed"); such reports become one error record per topic or type, since a
// peer that keeps sending them must not flood the log.
void OnCycloneLog(void* /*arg*/, const dds_log_data_t* data) {
  std::string message(data->message, data->size);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  const std::string marker = "deserialization ";
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) {
    ComLogger().LogWarn(ARA_COM_HERE) << "dds: " << message;
    return;
  }
  const std::size_t start = at + marker.size();
  const std::string what = message.substr(start, message.find(' ', start) - start);
  static std::mutex mutex;
  static auto* reported = new std::set<std::string>();  // never destroyed: Cyclone may log during exit
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported->insert(what).second) {
      return;
    }
  }
  ComLogger().LogError(ARA_COM_HERE) << "dds: samples of " << what << " dropped: they do not decode as that type ("
                                     << message << "; reported once)";
}

class DdsSkeleton;

class DdsBinding final : public internal::KeyedBinding<DdsBinding, DdsSkeleton> {
 public:
  ~DdsBinding() override { Stop(); }

  ara::core::Result<void> Start(const BindingSettings& settings) override;
  void Stop() override;

  std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                               InstancesChanged onChange) override;

  // The provider side. One offer per instance and process stands on the
  // offer topic, however many skeletons of this process offer it.
  ara::core::Result<void> Offer(const InstanceKey& key);
  void StopOffer(const InstanceKey& key);
  // A writer for `event`, or an error (logged) when the record has no wire
  // type, the event id carries another record type, or DDS refuses.
  ara::core::Result<dds_entity_t> CreateWriter(const InstanceKey& key, EntityId event, const PayloadType& type);

  // The consumer side.
  ara::core::Result<void> Subscribe(const InstanceKey& key, EntityId event, const PayloadType& type,
                                    std::size_t maxSampleCount, std::shared_ptr<SampleReceiver> receiver);
  void Unsubscribe(const InstanceKey& key, EntityId event, const SampleReceiver& receiver);

 private:
  using ReaderKey = std::tuple<std::string, std::string, EntityId, std::type_index>;

  static void OnOffers(dds_entity_t reader, void* arg) { static_cast<DdsBinding*>(arg)->TakeOffers(reader); }
  void TakeOffers(dds_entity_t reader);
  // Entities shared per process; called with mutex_ held.
  ara::core::Result<dds_entity_t> TopicLocked(const std::string& name, const WireType& wire);
  ara::core::Result<dds_entity_t> PartitionLocked(std::map<std::string, dds_entity_t>& cache,
                                                  const std::string& instance, bool publisher);
  void LogLocked(const std::string& fault) { ComLogger().LogError(ARA_COM_HERE) << "dds: " << fault; }

  // Cyclone runs listeners with locks of its own held: a lock a listener
  // takes is never held while calling Cyclone, and a lock held while calling
  // Cyclone is never taken by a listener. Order: offerMutex_, then Cyclone's,
  // then offered_'s; mutex_ alone.
  std::mutex offerMutex_;  // orders the writes of offers
  std::map<InstanceKey, int> localOffers_;

  // What the offer listener updates.
  const std::shared_ptr<internal::OfferedInstances> offered_ = std::make_shared<internal::OfferedInstances>("dds");

  std::mutex mutex_;  // the entities; held while creating them
  bool running_ = false;
  dds_entity_t domain_ = 0;
  dds_entity_t participant_ = 0;
  dds_entity_t offerWriter_ = 0;
  std::map<std::string, dds_entity_t> topics_;  // by topic name and type name
  std::map<std::string, dds_entity_t> publishers_;
  std::map<std::string, dds_entity_t> subscribers_;
  internal::EventTypes eventTypes_;
  std::map<ReaderKey, std::shared_ptr<ReaderEntry>> readers_;
};

ara::core::Result<void> DdsBinding::Start(const BindingSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    return {};
  }
  offered_->SetLimit(settings.maxInstancesPerService);
  const dds_domainid_t domainId = settings.domainId;
  dds_set_log_sink(&OnCycloneLog, nullptr);
  const char* uri = std::getenv("CYCLONEDDS_URI");
  dds_entity_t domain = 0;
  if (uri == nullptr || *uri == '\0') {
    std::string xml;
    std::string fault;
    if (!CycloneXml(settings, xml, fault)) {
      LogLocked(fault);
      return Failure();
    }
    domain = dds_create_domain(domainId, xml.c_str());
    if (domain < 0) {
      LogLocked("cannot create domain " + std::to_string(domainId) + ": " + Reason(domain));
      return Failure();
    }
  }
  // From here on, a failure deletes the participant and everything in it.
  const auto fail = [&](const std::string& what, dds_return_t code) -> ara::core::Result<void> {
    LogLocked(what + " in domain " + std::to_string(domainId) + ": " + Reason(code));
    if (participant_ > 0) {
      dds_delete(participant_);
      participant_ = 0;
    }
    if (domain > 0) {
      dds_delete(domain);
    }
    return Failure();
  };
  participant_ = dds_create_participant(domainId, nullptr, nullptr);
  if (participant_ < 0) {
    const dds_return_t code = participant_;
    participant_ = 0;
    return fail("cannot create a participant", code);
  }
  const dds_entity_t topic = dds_create_topic(participant_, &ara_com_dds_Offer_desc, kOfferTopicName, nullptr, nullptr);
  if (topic < 0) {
    return fail("cannot create the offer topic", topic);
  }
  Qos qos;
  dds_qset_reliability(qos.qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
  dds_qset_durability(qos.qos, DDS_DURABILITY_TRANSIENT_LOCAL);
  dds_qset_history(qos.qos, DDS_HISTORY_KEEP_LAST, 1);
  dds_qset_liveliness(qos.qos, DDS_LIVELINESS_AUTOMATIC, kOfferLease);
  // Withdrawing unregisters: the instance stays offered while another
  // process offers it too.
  dds_qset_writer_data_lifecycle(qos.qos, false);
  offerWriter_ = dds_create_writer(participant_, topic, qos.qos, nullptr);
  if (offerWriter_ < 0) {
    return fail("cannot create the offer writer", offerWriter_);
  }
  dds_qset_liveliness(qos.qos, DDS_LIVELINESS_AUTOMATIC, DDS_INFINITY);
  dds_listener_t* listener = dds_create_listener(this);
  dds_lset_data_available(listener, &DdsBinding::OnOffers);
  const dds_entity_t reader = dds_create_reader(participant_, topic, qos.qos, listener);
  dds_delete_listener(listener);
  if (reader < 0) {
    return fail("cannot create the offer reader", reader);
  }
  domain_ = domain;
  running_ = true;
  return {};
}

void DdsBinding::Stop() {
  dds_entity_t participant = 0;
  dds_entity_t domain = 0;
  std::map<ReaderKey, std::shared_ptr<ReaderEntry>> readers;  // alive until their listeners have ended
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) {
      return;
    }
    running_ = false;
    participant = std::exchange(participant_, 0);
    domain = std::exchange(domain_, 0);
    offerWriter_ = 0;
    readers.swap(readers_);
    topics_.clear();
    publishers_.clear();
    subscribers_.clear();
  }
  // Outside the lock: deleting waits for running listeners, which take it.
  dds_delete(participant);
  if (domain > 0) {
    dds_delete(domain);
  }
}

ara::core::Result<void> DdsBinding::Offer(const InstanceKey& key) {
  std::lock_guard<std::mutex> order(offerMutex_);
  dds_entity_t writer = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writer = offerWriter_;
  }
  if (writer <= 0) {
    return Failure();
  }
  int& count = localOffers_[key];
  if (count++ > 0) {
    return {};
  }
  ara_com_dds_Offer offer{const_cast<char*>(key.first.c_str()), const_cast<char*>(key.second.c_str())};
  // The reader of this process receives the offer on this thread.
  const dds_return_t written = dds_write(writer, &offer);
  if (written < 0) {
    --count;
    ComLogger().LogError(ARA_COM_HERE) << "dds: cannot announce " << key.first << " instance " << key.second << ": "
                                       << Reason(written);
    return Failure();
  }
  return {};
}

void DdsBinding::StopOffer(const InstanceKey& key) {
  std::lock_guard<std::mutex> order(offerMutex_);
  auto found = localOffers_.find(key);
  if (found == localOffers_.end() || --found->second > 0) {
    return;
  }
  localOffers_.erase(found);
  dds_entity_t writer = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writer = offerWriter_;
  }
  if (writer > 0) {
    ara_com_dds_Offer offer{const_cast<char*>(key.first.c_str()), const_cast<char*>(key.second.c_str())};
    dds_unregister_instance(writer, &offer);
  }
}

// Everything the reader holds now is one batch for the watches (up to
// kOfferBatch changes, which bounds what is copied out of Cyclone at once).
void DdsBinding::TakeOffers(dds_entity_t reader) {
  std::vector<internal::OfferedInstances::Change> changes;
  for (;;) {
    void* samples[kTakeBatch] = {};
    dds_sample_info_t infos[kTakeBatch];
    const dds_return_t taken = dds_take(reader, samples, infos, kTakeBatch, kTakeBatch);
    if (taken > 0) {
      for (dds_return_t i = 0; i < taken; ++i) {
        // Invalid samples (state changes) carry the key fields too.
        const auto* offer = static_cast<const ara_com_dds_Offer*>(samples[i]);
        if (offer->service != nullptr && offer->instance != nullptr) {
          changes.push_back({offer->service, InstanceIdentifier(std::string(offer->instance)),
                             infos[i].instance_state == DDS_IST_ALIVE});
        }
      }
      dds_return_loan(reader, samples, taken);
    }
    const bool drained = taken < static_cast<dds_return_t>(kTakeBatch);
    if (drained || changes.size() >= kOfferBatch) {
      offered_->Update(changes);
      changes.clear();
    }
    if (drained) {
      return;
    }
  }
}

ara::core::Result<dds_entity_t> DdsBinding::TopicLocked(const std::string& name, const WireType& wire) {
  const std::string key = name + '\n' + wire.descriptor->m_typename;
  auto found = topics_.find(key);
  if (found != topics_.end()) {
    return found->second;
  }
  const dds_entity_t topic = dds_create_topic(participant_, wire.descriptor, name.c_str(), nullptr, nullptr);
  if (topic < 0) {
    LogLocked("cannot create topic " + name + " of type " + wire.descriptor->m_typename + ": " + Reason(topic));
    return Failure();
  }
  topics_.emplace(key, topic);
  return topic;
}

ara::core::Result<dds_entity_t> DdsBinding::PartitionLocked(std::map<std::string, dds_entity_t>& cache,
                                                            const std::string& instance, bool publisher) {
  auto found = cache.find(instance);
  if (found != cache.end()) {
    return found->second;
  }
  Qos qos;
  dds_qset_partition1(qos.qos, instance.c_str());
  const dds_entity_t entity = publisher ? dds_create_publisher(participant_, qos.qos, nullptr)
                                        : dds_create_subscriber(participant_, qos.qos, nullptr);
  if (entity < 0) {
    LogLocked("cannot create the " + std::string(publisher ? "publisher" : "subscriber") + " of partition \"" +
              instance + "\": " + Reason(entity));
    return Failure();
  }
  cache.emplace(instance, entity);
  return entity;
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
  auto topic = TopicLocked(name, *wire);
  auto publisher = PartitionLocked(publishers_, key.second, true);
  if (!topic.HasValue() || !publisher.HasValue()) {
    return Failure();
  }
  Qos qos;
  // Never wait for readers: a stalled one loses the oldest samples instead.
  dds_qset_reliability(qos.qos, DDS_RELIABILITY_RELIABLE, 0);
  dds_qset_durability(qos.qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos.qos, DDS_HISTORY_KEEP_LAST, kWriterDepth);
  const dds_entity_t writer = dds_create_writer(publisher.Value(), topic.Value(), qos.qos, nullptr);
  if (writer < 0) {
    LogLocked("cannot create the writer of " + name + " in partition \"" + key.second + "\": " + Reason(writer));
    return Failure();
  }
  return writer;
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
  std::shared_ptr<ReaderEntry>& entry = readers_[ReaderKey(key.first, key.second, event, type.Id())];
  if (!entry) {
    auto created = std::make_shared<ReaderEntry>();
    created->what = name + " in partition \"" + key.second + "\"";
    created->wire = wire;
    created->type = &type;
    auto topic = TopicLocked(name, *wire);
    auto subscriber = PartitionLocked(subscribers_, key.second, false);
    dds_entity_t reader = -1;
    if (topic.HasValue() && subscriber.HasValue()) {
      Qos qos;
      dds_qset_reliability(qos.qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
      dds_qset_durability(qos.qos, DDS_DURABILITY_VOLATILE);
      dds_qset_history(qos.qos, DDS_HISTORY_KEEP_LAST,
                       static_cast<std::int32_t>(std::min<std::size_t>(maxSampleCount, kMaxReaderDepth)));
      dds_listener_t* listener = dds_create_listener(created.get());
      dds_lset_data_available(listener, &OnEventData);
      dds_lset_sample_rejected(listener, &OnSampleRejected);
      dds_lset_sample_lost(listener, &OnSampleLost);
      reader = dds_create_reader(subscriber.Value(), topic.Value(), qos.qos, listener);
      dds_delete_listener(listener);
      if (reader < 0) {
        LogLocked("cannot create the reader of " + created->what + ": " + Reason(reader));
      }
    }
    if (reader < 0) {
      readers_.erase(ReaderKey(key.first, key.second, event, type.Id()));
      return Failure();
    }
    created->reader = reader;
    entry = std::move(created);
  }
  entry->receivers.Add(std::move(receiver));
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
    // Outside the lock: deleting waits for a running listener.
    dds_delete(unused->reader);
  }
}

class DdsSkeleton final : public internal::SkeletonParts {
 public:
  DdsSkeleton(std::shared_ptr<DdsBinding> owner, InstanceKey key) : owner_(std::move(owner)), key_(std::move(key)) {}
  ~DdsSkeleton() override {
    StopOfferService();
    for (auto& each : writers_) {
      dds_delete(each.second.writer);  // harmless once the binding has stopped
    }
  }

  ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) override {
    (void)type.CountFields();
    auto found = writers_.find(event);
    if (found != writers_.end()) {
      if (found->second.type->Id() != type.Id()) {
        return internal::WrongPayloadType(event);
      }
      return {};
    }
    auto writer = owner_->CreateWriter(key_, event, type);
    if (!writer.HasValue()) {
      return writer.Error();
    }
    const WireType* wire = FindWireType(type.Id());
    Writer& created = writers_[event];
    created.writer = writer.Value();
    created.wire = wire;
    created.type = &type;
    created.buffer.resize((wire->descriptor->m_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    return {};
  }
  ara::core::Result<void> OfferService() override {
    if (offered_) {
      return {};
    }
    ara::core::Result<void> offered = owner_->Offer(key_);
    offered_ = offered.HasValue();
    return offered;
  }
  void StopOfferService() override {
    if (offered_) {
      offered_ = false;
      owner_->StopOffer(key_);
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
    Writer& writer = found->second;
    if (sample.type->Id() != writer.type->Id()) {
      return internal::WrongPayloadType(event);
    }
    void* wire = writer.buffer.data();
    std::memset(wire, 0, writer.buffer.size() * sizeof(std::max_align_t));
    dds_return_t written = DDS_RETCODE_OUT_OF_RESOURCES;
    try {
      writer.wire->toWire(sample.data.get(), wire);
      written = dds_write(writer.writer, wire);
    } catch (const std::bad_alloc&) {
      // The sample is lost; what was allocated is freed below.
    }
    writer.wire->releaseWire(wire);
    if (written < 0) {
      return Failure();
    }
    return {};
  }

 private:
  struct Writer {
    dds_entity_t writer = 0;
    const WireType* wire = nullptr;
    const PayloadType* type = nullptr;
    std::vector<std::max_align_t> buffer;  // the C struct, reused: one thread sends on a skeleton
  };

  std::shared_ptr<DdsBinding> owner_;
  InstanceKey key_;
  bool offered_ = false;
  std::map<EntityId, Writer> writers_;
};

std::unique_ptr<DiscoveryWatch> DdsBinding::WatchService(const ServiceIdentifierType& service,
                                                         InstancesChanged onChange) {
  return offered_->Watch(std::string(service.toString()), std::move(onChange));
}

const runtime::BindingRegistrar registrar(runtime::kDdsBindingName, [] { return std::make_shared<DdsBinding>(); });

}  // namespace
}  // namespace dds
}  // namespace com
}  // namespace ara

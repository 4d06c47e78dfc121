#include "offers.h"

#include <algorithm>

#include "binding_parts.h"
#include "com_log.h"
#include "dds_error.h"
#include "offer.h"
#include "qos.h"
#include "take_loop.h"

namespace ara {
namespace com {
namespace dds {
namespace {

constexpr const char* kOfferTopicName = "/ara/com/Offer";

ara_com_dds_Offer OfferSample(const InstanceKey& key) {
  return ara_com_dds_Offer{const_cast<char*>(key.first.c_str()), const_cast<char*>(key.second.c_str())};
}

}  // namespace

ara::core::Result<void> Offers::Start(dds_entity_t participant, dds_domainid_t domainId) {
  const std::string where = " in domain " + std::to_string(domainId);
  const dds_entity_t topic = dds_create_topic(participant, &ara_com_dds_Offer_desc, kOfferTopicName, nullptr, nullptr);
  if (topic < 0) {
    return DdsFailure(ARA_COM_HERE, "cannot create the offer topic" + where, topic);
  }
  const dds_entity_t writer = dds_create_writer(participant, topic, OfferWriterQos().Get(), nullptr);
  if (writer < 0) {
    return DdsFailure(ARA_COM_HERE, "cannot create the offer writer" + where, writer);
  }
  dds_listener_t* listener = dds_create_listener(this);
  dds_lset_data_available(listener, &Offers::OnOffers);
  const dds_entity_t reader = dds_create_reader(participant, topic, OfferReaderQos().Get(), listener);
  dds_delete_listener(listener);
  if (reader < 0) {
    return DdsFailure(ARA_COM_HERE, "cannot create the offer reader" + where, reader);
  }
  writer_.store(writer);
  return {};
}

ara::core::Result<void> Offers::Offer(const InstanceKey& key) {
  std::lock_guard<std::mutex> order(offerMutex_);
  const dds_entity_t writer = writer_.load();
  if (writer <= 0) {
    return Failure();
  }
  int& count = localOffers_[key];
  if (count++ > 0) {
    return {};
  }
  const ara_com_dds_Offer offer = OfferSample(key);
  // The reader of this process receives the offer on this thread.
  const dds_return_t written = dds_write(writer, &offer);
  if (written < 0) {
    --count;
    return DdsFailure(ARA_COM_HERE, "cannot announce " + key.first + " instance " + key.second, written);
  }
  return {};
}

void Offers::StopOffer(const InstanceKey& key) {
  std::lock_guard<std::mutex> order(offerMutex_);
  auto found = localOffers_.find(key);
  if (found == localOffers_.end() || --found->second > 0) {
    return;
  }
  localOffers_.erase(found);
  const dds_entity_t writer = writer_.load();
  if (writer > 0) {
    const ara_com_dds_Offer offer = OfferSample(key);
    dds_unregister_instance(writer, &offer);
  }
}

void Offers::TakeOffers(dds_entity_t reader) {
  TakeAll(reader, [this](void* const* samples, const dds_sample_info_t* infos, std::size_t count) {
    std::lock_guard<std::mutex> lock(discoveryMutex_);
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < count; ++i) {
      // Invalid samples (state changes) carry the key fields too.
      const auto* offer = static_cast<const ara_com_dds_Offer*>(samples[i]);
      if (offer->service == nullptr || offer->instance == nullptr) {
        continue;
      }
      const std::string service(offer->service);
      const InstanceIdentifier instance{std::string(offer->instance)};
      std::vector<InstanceIdentifier>& list = offered_[service];
      const auto at = std::find(list.begin(), list.end(), instance);
      const bool alive = infos[i].instance_state == DDS_IST_ALIVE;
      if (alive && at == list.end()) {
        list.push_back(instance);
      } else if (!alive && at != list.end()) {
        list.erase(at);
      } else {
        continue;
      }
      if (std::find(changed.begin(), changed.end(), service) == changed.end()) {
        changed.push_back(service);
      }
    }
    for (const std::string& service : changed) {
      NotifyLocked(service);
    }
  });
}

// Reports under the lock, so that reports arrive in the order of the changes;
// the callbacks only record and schedule.
void Offers::NotifyLocked(const std::string& service) {
  const std::vector<InstanceIdentifier>& offered = offered_[service];
  for (const WatchEntry& watch : watches_) {
    if (watch.service == service) {
      watch.onChange(offered);
    }
  }
}

std::unique_ptr<runtime::DiscoveryWatch> Offers::WatchService(const std::string& service,
                                                              runtime::InstancesChanged onChange) {
  std::lock_guard<std::mutex> lock(discoveryMutex_);
  const std::uint64_t id = ++lastWatchId_;
  onChange(offered_[service]);
  watches_.push_back(WatchEntry{id, service, std::move(onChange)});
  return std::make_unique<internal::OwnedWatch<Offers>>(shared_from_this(), id);
}

}  // namespace dds
}  // namespace com
}  // namespace ara

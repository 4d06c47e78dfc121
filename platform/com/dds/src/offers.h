// Offers and discovery of the "dds" binding: the writer and reader of the
// topic "/ara/com/Offer", this process's offers, the instances offered by
// every process, and the watches that report them. Private to the binding.
#ifndef ARA_COM_DDS_SRC_OFFERS_H_
#define ARA_COM_DDS_SRC_OFFERS_H_

#include <dds/dds.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ara/com/runtime/binding.h"
#include "ara/core/result.h"
#include "instance_key.h"
#include "offered_instances.h"

namespace ara {
namespace com {
namespace dds {

using internal::InstanceKey;

// The longest service or instance identifier an offer carries, in bytes: the
// bound of the offer type's strings (offer.idl), which Cyclone checks as an
// offer arrives. Real identifiers are a few dozen bytes long; this leaves them
// room while one offer costs a process at most a few hundred bytes.
constexpr std::size_t kMaxIdentifierBytes = 255;

// At most this many offer changes are copied out of Cyclone before the
// watches hear of them, which bounds what one report of a spamming peer costs.
constexpr std::size_t kOfferBatch = 1024;

// One per binding.
class Offers final {
 public:
  // Creates the offer topic, writer and reader in `participant` (of domain
  // `domainId`, for log records); at most `maxInstancesPerService` instances
  // are tracked per service. The reader's listener uses this object, which
  // must outlive the participant. Logs a failure; the caller deletes the
  // participant then.
  ara::core::Result<void> Start(dds_entity_t participant, dds_domainid_t domainId, std::size_t maxInstancesPerService);
  // Offers fail from now on; the entities go with the participant.
  void Stop() { writer_.store(0); }

  // One offer per instance and process stands on the offer topic, however
  // many skeletons of this process offer it: the first writes the sample, the
  // last unregisters it (not dispose: another process may still offer it).
  // An identifier longer than kMaxIdentifierBytes or holding a NUL byte
  // cannot be announced: Offer fails (logged), and no other process would
  // see it.
  ara::core::Result<void> Offer(const InstanceKey& key);
  void StopOffer(const InstanceKey& key);

  // Reports the instances of `service` offered now, at once and on every
  // change, until the returned watch is destroyed.
  std::unique_ptr<runtime::DiscoveryWatch> WatchService(const std::string& service,
                                                        runtime::InstancesChanged onChange) {
    return offered_->Watch(service, std::move(onChange));
  }

 private:
  static void OnOffers(dds_entity_t reader, void* arg) { static_cast<Offers*>(arg)->TakeOffers(reader); }
  void TakeOffers(dds_entity_t reader);

  std::atomic<dds_entity_t> writer_{0};  // 0 while stopped

  // Orders the writes of offers; held while calling Cyclone, whose local
  // delivery runs the offer listener on this thread. No listener takes it.
  std::mutex offerMutex_;
  std::map<InstanceKey, int> localOffers_;

  // What the offer listener updates; its lock is held while it reports. A
  // watch keeps it alive. Offer and StopOffer mark this process's own offers
  // in it (under offerMutex_), so that they always count.
  const std::shared_ptr<internal::OfferedInstances> offered_ = std::make_shared<internal::OfferedInstances>("dds");
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_OFFERS_H_

// Offers and discovery of the "dds" binding: the writer and reader of the
// topic "/ara/com/Offer", this process's offers, the instances offered by
// every process, and the watches that report them. Private to the binding.
#ifndef ARA_COM_DDS_SRC_OFFERS_H_
#define ARA_COM_DDS_SRC_OFFERS_H_

#include <dds/dds.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ara/com/runtime/binding.h"
#include "ara/core/result.h"

namespace ara {
namespace com {
namespace dds {

using InstanceKey = std::pair<std::string, std::string>;  // service, instance

struct WatchEntry {
  std::uint64_t id;
  std::string service;
  runtime::InstancesChanged onChange;
};

// One per binding, alive as long as the binding or a watch.
class Offers final : public std::enable_shared_from_this<Offers> {
 public:
  // Creates the offer topic, writer and reader in `participant` (of domain
  // `domainId`, for log records). The reader's listener uses this object,
  // which must outlive the participant. Logs a failure; the caller deletes the
  // participant then.
  ara::core::Result<void> Start(dds_entity_t participant, dds_domainid_t domainId);
  // Offers fail from now on; the entities go with the participant.
  void Stop() { writer_.store(0); }

  // One offer per instance and process stands on the offer topic, however
  // many skeletons of this process offer it: the first writes the sample, the
  // last unregisters it (not dispose: another process may still offer it).
  ara::core::Result<void> Offer(const InstanceKey& key);
  void StopOffer(const InstanceKey& key);

  // Reports the instances of `service` offered now, at once and on every
  // change, until the returned watch is destroyed.
  std::unique_ptr<runtime::DiscoveryWatch> WatchService(const std::string& service, runtime::InstancesChanged onChange);
  void EndWatch(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(discoveryMutex_);
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                  [id](const WatchEntry& watch) { return watch.id == id; }),
                   watches_.end());
  }

 private:
  static void OnOffers(dds_entity_t reader, void* arg) { static_cast<Offers*>(arg)->TakeOffers(reader); }
  void TakeOffers(dds_entity_t reader);
  void NotifyLocked(const std::string& service);

  std::atomic<dds_entity_t> writer_{0};  // 0 while stopped

  // Orders the writes of offers; held while calling Cyclone, whose local
  // delivery runs the offer listener on this thread. No listener takes it.
  std::mutex offerMutex_;
  std::map<InstanceKey, int> localOffers_;

  // What the offer listener updates; the listener holds it while it reports.
  std::mutex discoveryMutex_;
  std::map<std::string, std::vector<InstanceIdentifier>> offered_;  // per service, in order of appearance
  std::vector<WatchEntry> watches_;
  std::uint64_t lastWatchId_ = 0;
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_OFFERS_H_

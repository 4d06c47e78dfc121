// Offers and discovery of the "dds" binding: the writer and reader of the
// topic "/ara/com/Offer", this process's offers, the instances offered by
// every process, and the watches that report them. Private to the binding.
#ifndef ARA_COM_DDS_SRC_OFFERS_H_
#define ARA_COM_DDS_SRC_OFFERS_H_

#include <dds/dds.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ara/com/runtime/binding.h"
#include "ara/core/result.h"
#include "instance_key.h"
#include "offer_admission.h"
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

// How the offer readers are tended while refused offers wait (see Offers::Tend).
constexpr std::chrono::seconds kTendPeriod(1);
constexpr std::chrono::seconds kRefetchGap(10);
constexpr std::chrono::seconds kCoverWait(10);

// One per binding.
class Offers final {
 public:
  ~Offers() { Stop(); }

  // Creates the offer topic, writer and reader in `participant` (of domain
  // `domainId`, for log records), and the thread that tends the readers.
  // The reader keeps what `limits` admit of other processes' offers (see
  // OfferAdmission). The listeners and filters use this object, which must
  // outlive the participant. Logs a failure; the caller deletes the
  // participant then.
  ara::core::Result<void> Start(dds_entity_t participant, dds_domainid_t domainId, OfferAdmission::Limits limits);
  // Offers fail from now on, and the readers are left as they are; the
  // entities go with the participant. Waits for the tending thread.
  void Stop();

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
  // One reader of the offer topic and the topic entity that holds its filter
  // (a topic's filter applies to its readers and writers alike).
  struct Slot {
    Offers* owner = nullptr;
    int index = 0;
    dds_entity_t topic = 0;
    std::atomic<dds_entity_t> reader{0};
  };

  static bool OnFilter(const void* sample, const dds_sample_info_t* info, void* arg) noexcept;
  static void OnOffers(dds_entity_t reader, void* arg) noexcept;
  bool Filter(const Slot& slot, const void* sample, const dds_sample_info_t& info);
  void TakeOffers(const Slot& slot, dds_entity_t reader);
  ara::core::Result<dds_entity_t> CreateReader(Slot& slot);

  // The tending thread: while refused offers wait or a reader is replaced,
  // once a second, it asks the readers about disposed instances, replaces the
  // current reader when refused offers have room (kRefetchGap apart at the
  // least: every writer sends a new reader all its offers) and deletes the
  // previous reader once the current one holds what it held (or after
  // kCoverWait). Otherwise it sleeps until a refusal wakes it.
  void Tend();
  void TendOnce();
  void Wake();
  // Forgets what the reader of `slot` was found no longer to hold.
  void Recheck(const Slot& slot, dds_entity_t reader, const std::vector<OfferAdmission::Handle>& handles,
               const std::vector<bool>& disposed);

  std::atomic<dds_entity_t> writer_{0};  // 0 while stopped
  dds_instance_handle_t ownWriter_ = 0;
  dds_entity_t participant_ = 0;
  std::string where_;  // the domain, for log records

  // Orders the writes of offers; held while calling Cyclone, whose local
  // delivery runs the offer listener on this thread. No listener takes it.
  std::mutex offerMutex_;
  std::map<InstanceKey, int> localOffers_;

  std::optional<OfferAdmission> admission_;  // set by Start, before any reader exists
  std::array<Slot, OfferAdmission::kSlots> slots_;

  // The tending thread's state. No Cyclone call is made holding tendMutex_.
  std::thread tending_;
  std::mutex tendMutex_;
  std::condition_variable tendWake_;
  bool stopping_ = false;
  bool woken_ = false;
  std::chrono::steady_clock::time_point lastRefetch_{};
  std::chrono::steady_clock::time_point refetchBegun_{};

  // What the offer listeners update; its lock is held while it reports. A
  // watch keeps it alive.
  const std::shared_ptr<internal::OfferedInstances> offered_ = std::make_shared<internal::OfferedInstances>();
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_OFFERS_H_

// The offered instances of each service that a binding knows, and the
// discovery watches of them. Private to ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_OFFERED_INSTANCES_H_
#define ARA_COM_INTERNAL_OFFERED_INSTANCES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/com/runtime/binding.h"

namespace ara {
namespace com {
namespace internal {

// Every binding keeps its offers here, so the rules of reporting hold alike:
// - Reports are made under this object's lock, so each watch hears the
//   changes in the order they were made. The callbacks only record and
//   schedule: they must not block and must not call the binding. The lock is
//   taken inside a binding's own locks (the in-process registry, the dds
//   binding's offer lock) and inside Cyclone's listener, and it is held while
//   a callback takes the search's.
// - A report carries what changed (InstancesChange), one per service and
//   watch for a whole batch of changes, so its cost follows the change, not
//   the number of instances offered.
// - What a binding hands over is tracked whole: a binding that hears other
//   processes bounds what it keeps of their offers before it hands them over
//   (the "dds" binding: offer_admission.h).
// - Each identifier is kept once: the tables and the reports share its text.
class OfferedInstances : public std::enable_shared_from_this<OfferedInstances> {
 public:
  struct Change {
    std::string service;
    InstanceIdentifier instance;
    bool offered;  // false: withdrawn
  };

  // Applies `changes` in order, then reports to the watches of each service
  // that changed.
  void Update(const std::vector<Change>& changes);
  void Update(const std::string& service, const InstanceIdentifier& instance, bool offered) {
    Update({Change{service, instance, offered}});
  }

  // Reports the instances offered now from within, then every change.
  std::unique_ptr<runtime::DiscoveryWatch> Watch(const std::string& service, runtime::InstancesChanged onChange);
  void EndWatch(std::uint64_t id);

  // The number of instances tracked for `service`.
  std::size_t CountOf(const std::string& service) const;

 private:
  struct Service {
    std::map<std::uint64_t, InstanceIdentifier> order;  // by appearance
    std::map<InstanceIdentifier, std::uint64_t> index;  // where each one is in `order`
  };
  struct WatchEntry {
    std::string service;
    runtime::InstancesChanged onChange;
  };

  void NotifyLocked(const std::string& service, const runtime::InstancesChange& change) const;
  // Forgets `service` when it costs nothing to forget: nobody offers or watches it.
  void ForgetIfUnusedLocked(std::map<std::string, Service>::iterator service);

  mutable std::mutex mutex_;
  std::map<std::string, Service> services_;
  std::map<std::uint64_t, WatchEntry> watches_;
  std::uint64_t lastWatchId_ = 0;
  std::uint64_t lastSeq_ = 0;
};

// Applies `change` to a list of instances kept in order of appearance: each
// removed entry takes one occurrence out, the added ones are appended.
void ApplyChange(std::vector<InstanceIdentifier>& list, const runtime::InstancesChange& change);

// What turns `before` into `after` (both in order of appearance).
runtime::InstancesChange Difference(const std::vector<InstanceIdentifier>& before,
                                    const std::vector<InstanceIdentifier>& after);

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_OFFERED_INSTANCES_H_

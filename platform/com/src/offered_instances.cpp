// The offered instances of a binding and its watches (see the header).
#include "offered_instances.h"

#include <algorithm>
#include <utility>

#include "binding_parts.h"

namespace ara {
namespace com {
namespace internal {

using runtime::InstancesChange;

// Applies a batch of offer and withdraw changes under mutex_, then notifies each touched service's
// watches once, with that service's added and removed instances.
void OfferedInstances::Update(const std::vector<Change>& changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Instances appended during this batch have a sequence number past
  // `first`; those that were there before and went are collected as removed.
  const std::uint64_t first = lastSeq_ + 1;
  // Writing reports[service] with no changes still records the service, so the loops below revisit
  // it to compute its added list and possibly forget it.
  std::map<std::string, InstancesChange> reports;
  for (const Change& change : changes) {
    auto entry = services_.find(change.service);
    if (entry == services_.end()) {
      // Withdrawing an instance of an unknown service creates no entry.
      if (!change.offered) {
        continue;
      }
      entry = services_.emplace(change.service, Service()).first;
    }
    Service& service = entry->second;
    auto known = service.index.find(change.instance);
    if (change.offered) {
      if (known != service.index.end()) {
        // A repeated offer of a known instance changes nothing.
        continue;
      }
      // lastSeq_ only grows, so order lists a service's instances in the order they were offered.
      service.index.emplace(change.instance, ++lastSeq_);
      service.order.emplace(lastSeq_, change.instance);
      reports[change.service];
    } else {
      if (known == service.index.end()) {
        continue;
      }
      // An instance offered and withdrawn within the same batch is in neither list. For example,
      // offering A and then withdrawing A gives empty added and removed lists, and no
      // notification.
      if (known->second < first) {
        reports[change.service].removed.push_back(known->first);
      } else {
        reports[change.service];
      }
      service.order.erase(known->second);
      service.index.erase(known);
    }
  }
  for (auto& report : reports) {
    auto service = services_.find(report.first);
    // The added list is built from the instances still present after the batch whose sequence
    // number is at least first, in offer order.
    for (auto it = service->second.order.lower_bound(first); it != service->second.order.end(); ++it) {
      report.second.added.push_back(it->second);
    }
    if (!report.second.added.empty() || !report.second.removed.empty()) {
      // Watch callbacks run while mutex_ is held, so they must not call Update, Watch, EndWatch or
      // CountOf on this object.
      NotifyLocked(report.first, report.second);
    }
  }
  // Forgetting happens only after all notifications, because the loop above looks each service up
  // again.
  for (const auto& report : reports) {
    ForgetIfUnusedLocked(services_.find(report.first));
  }
}

// A service that is offered by no one any more and nobody watches costs
// nothing: distinct services named by a peer do not pile up.
void OfferedInstances::ForgetIfUnusedLocked(std::map<std::string, Service>::iterator service) {
  if (!service->second.index.empty()) {
    return;
  }
  const bool watched = std::any_of(watches_.begin(), watches_.end(),
                                   [&service](const auto& watch) { return watch.second.service == service->first; });
  if (!watched) {
    services_.erase(service);
  }
}

void OfferedInstances::NotifyLocked(const std::string& service, const InstancesChange& change) const {
  for (const auto& watch : watches_) {
    if (watch.second.service == service) {
      watch.second.onChange(change);
    }
  }
}

// The snapshot goes to onChange under the same lock that Update takes, before the watch is
// registered. The watcher therefore gets the current instances followed by every later change,
// with no gap and no overlap. The returned watch holds shared_from_this(), so this object must be
// owned by a shared_ptr.
std::unique_ptr<runtime::DiscoveryWatch> OfferedInstances::Watch(const std::string& service,
                                                                 runtime::InstancesChanged onChange) {
  std::lock_guard<std::mutex> lock(mutex_);
  InstancesChange now;
  auto known = services_.find(service);
  if (known != services_.end()) {
    for (const auto& each : known->second.order) {
      now.added.push_back(each.second);
    }
  }
  onChange(now);
  // Watch ids are never reused, so ending a watch a second time erases nothing.
  const std::uint64_t id = ++lastWatchId_;
  watches_.emplace(id, WatchEntry{service, std::move(onChange)});
  return std::make_unique<OwnedWatch<OfferedInstances>>(shared_from_this(), id);
}

void OfferedInstances::EndWatch(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  watches_.erase(id);
}

std::size_t OfferedInstances::CountOf(const std::string& service) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto known = services_.find(service);
  return known != services_.end() ? known->second.index.size() : 0;
}

// Removes the first equal entry for each withdrawn instance, ignoring ones that are absent, then
// appends the added instances at the end.
void ApplyChange(std::vector<InstanceIdentifier>& list, const InstancesChange& change) {
  for (const InstanceIdentifier& gone : change.removed) {
    auto at = std::find(list.begin(), list.end(), gone);
    if (at != list.end()) {
      list.erase(at);
    }
  }
  list.insert(list.end(), change.added.begin(), change.added.end());
}

// Computes the set difference, then checks that applying it to before gives exactly after.
InstancesChange Difference(const std::vector<InstanceIdentifier>& before,
                           const std::vector<InstanceIdentifier>& after) {
  InstancesChange change;
  for (const InstanceIdentifier& each : before) {
    if (std::find(after.begin(), after.end(), each) == after.end()) {
      change.removed.push_back(each);
    }
  }
  for (const InstanceIdentifier& each : after) {
    if (std::find(before.begin(), before.end(), each) == before.end()) {
      change.added.push_back(each);
    }
  }
  // A new order of the same instances (or repeated ones, which a test
  // binding may announce): report all of them anew.
  std::vector<InstanceIdentifier> applied = before;
  ApplyChange(applied, change);
  if (applied != after) {
    // For example, before {A,B} and after {B,A} give an empty difference, but applying it leaves
    // {A,B}. The result then withdraws all of before and offers all of after.
    return InstancesChange{after, before};
  }
  return change;
}

}  // namespace internal
}  // namespace com
}  // namespace ara

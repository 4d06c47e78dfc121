/*
 * Decides which instances offered by other processes are kept, under a bound per service and one
 * in total. It works across two reader slots, 0 and 1, so that a refetch by a new reader can pick
 * up offers refused earlier. Entries are keyed by Handle and record the slots that hold them;
 * services_ and total_ count only entries whose `own` flag is false. A refetch follows
 * RefetchWanted, then BeginRefetch, which moves current_ to the other slot and keeps the old one
 * in previous_. It then ends with either AbortRefetch or, once PreviousCovered, EndPrevious. Each
 * public method takes mutex_; the ...Locked helpers expect it held.
 */
#include "offer_admission.h"

#include <algorithm>

#include "ara/core/printable.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using ara::core::Quoted;

// Services refused at their bound that are remembered by name; past that,
// any service counts as refused (a refetch then waits for room in all).
constexpr std::size_t kRefusedServicesKept = 64;

}  // namespace

// A known instance is admitted again only for the current slot or a slot that already holds it.
// Each admission stamps admitted[slot] with a rising counter, which Gone compares against a mark.
OfferAdmission::Verdict OfferAdmission::Admit(int slot, Handle instance, std::string_view service, std::string_view id,
                                              bool own) {
  Verdict verdict;
  std::lock_guard<std::mutex> lock(mutex_);
  auto known = entries_.find(instance);
  if (known != entries_.end()) {
    Entry& entry = known->second;
    if (slot == current_ || (entry.slots & Bit(slot)) != 0) {
      entry.slots |= Bit(slot);
      entry.admitted[slot] = ++admissions_;
      entry.disposed = false;
      verdict.admitted = true;
    }
    return verdict;
  }
  // A new instance is taken only on the current slot, and only own instances skip the bounds
  // below.
  if (slot != current_) {
    return verdict;  // the previous reader takes nothing new in; the current one is sent it too
  }
  if (!own) {
    auto counted = services_.find(service);
    // The per-service bound is checked before the total, so a full service is reported as such
    // even when the total is full too.
    if (counted != services_.end() && counted->second.count >= limits_.perService) {
      RefuseLocked(verdict);
      // Up to 64 service names are remembered; past that, refusedAnyService_ makes RoomLocked
      // accept room in any service.
      if (refusedServices_.size() < kRefusedServicesKept) {
        refusedServices_.emplace(service);
      } else {
        refusedAnyService_ = true;
      }
      // Reported once. DropLocked clears the flag when the count falls to half the bound: with
      // perService 256, the report comes again only after the count reaches 128 or fewer and the
      // bound is hit again.
      if (!counted->second.reported) {
        counted->second.reported = true;
        verdict.report = "dds: service " + Quoted(service) + " offers more than " + std::to_string(limits_.perService) +
                         " instances; further ones such as " + Quoted(id) +
                         " are ignored (reported once until fewer than half of that are offered)";
      }
      return verdict;
    }
    if (total_ >= limits_.total) {
      RefuseLocked(verdict);
      refusedTotal_ = true;
      if (!totalReported_) {
        totalReported_ = true;
        verdict.report = "dds: other processes offer more than " + std::to_string(limits_.total) +
                         " instances in all; further ones such as service " + Quoted(service) + " instance " +
                         Quoted(id) + " are ignored (reported once until fewer than half of that are offered)";
      }
      return verdict;
    }
    // Counts rise only after both bounds pass, so refused offers are never counted.
    if (counted == services_.end()) {
      counted = services_.emplace(std::string(service), Service()).first;
    }
    ++counted->second.count;
    ++total_;
  }
  Entry entry;
  entry.service = std::string(service);
  entry.instance = std::string(id);
  entry.slots = Bit(slot);
  entry.admitted[slot] = ++admissions_;
  entry.own = own;
  entries_.emplace(instance, std::move(entry));
  verdict.admitted = true;
  return verdict;
}

// firstRefusal is true only for the first refusal since BeginRefetch cleared refused_.
void OfferAdmission::RefuseLocked(Verdict& verdict) {
  verdict.firstRefusal = !refused_;
  refused_ = true;
}

// Gone drops an entry only when its stamp is at most this mark. With mark 7, an instance admitted
// again as 8 survives a stale removal.
std::uint64_t OfferAdmission::Mark() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return admissions_;
}

void OfferAdmission::Gone(int slot, Handle instance, std::uint64_t mark) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto known = entries_.find(instance);
  if (known != entries_.end() && (known->second.slots & Bit(slot)) != 0 && known->second.admitted[slot] <= mark) {
    DropLocked(known, slot);
  }
}

// Only flags the entry; it stays counted until it is dropped.
void OfferAdmission::Disposed(int slot, Handle instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto known = entries_.find(instance);
  if (known != entries_.end() && (known->second.slots & Bit(slot)) != 0) {
    known->second.disposed = true;
  }
}

std::vector<OfferAdmission::Handle> OfferAdmission::Doubtful(int slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Handle> doubtful;
  for (const auto& each : entries_) {
    if (each.second.disposed && (each.second.slots & Bit(slot)) != 0) {
      doubtful.push_back(each.first);
    }
  }
  return doubtful;
}

// Clears the slot's bit and erases the entry only when no slot holds it any more, returning
// whether it did. Own entries were never counted, so nothing is decremented for them.
bool OfferAdmission::DropLocked(std::unordered_map<Handle, Entry>::iterator entry, int slot) {
  entry->second.slots &= ~Bit(slot);
  if (entry->second.slots != 0) {
    return false;
  }
  if (!entry->second.own) {
    auto counted = services_.find(entry->second.service);
    if (counted != services_.end()) {
      --counted->second.count;
      if (counted->second.count <= limits_.perService / 2) {
        counted->second.reported = false;
      }
      if (counted->second.count == 0) {
        services_.erase(counted);
      }
    }
    --total_;
    if (total_ <= limits_.total / 2) {
      totalReported_ = false;
    }
  }
  entries_.erase(entry);
  return true;
}

int OfferAdmission::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

// True while refused offers wait or a refetch is under way.
bool OfferAdmission::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_ || previous_ >= 0;
}

// There is no room while the total is full. If the total bound refused an offer, or a refused name
// was not remembered, any room counts; otherwise one remembered service must be below its bound or
// gone.
bool OfferAdmission::RoomLocked() const {
  if (total_ >= limits_.total) {
    return false;
  }
  if (refusedTotal_ || refusedAnyService_) {
    return true;
  }
  return std::any_of(refusedServices_.begin(), refusedServices_.end(), [this](const std::string& service) {
    auto counted = services_.find(service);
    return counted == services_.end() || counted->second.count < limits_.perService;
  });
}

bool OfferAdmission::RefetchWanted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_ && previous_ < 0 && RoomLocked();
}

int OfferAdmission::BeginRefetch() {
  std::lock_guard<std::mutex> lock(mutex_);
  previous_ = current_;
  // Switches between slots 0 and 1; the refusal records are cleared because the new reader sees
  // every offer again.
  current_ = 1 - current_;
  refused_ = false;
  refusedTotal_ = false;
  refusedAnyService_ = false;
  refusedServices_.clear();
  return current_;
}

void OfferAdmission::AbortRefetch() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (previous_ < 0) {
    return;
  }
  // What the new slot took in while its reader was being made went with it.
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    auto next = std::next(entry);
    if ((entry->second.slots & Bit(current_)) != 0) {
      DropLocked(entry, current_);
    }
    entry = next;
  }
  current_ = previous_;
  previous_ = -1;
  refused_ = true;  // the refused offers still wait
  // BeginRefetch cleared the refused names, so any service now counts as refused for RoomLocked.
  refusedAnyService_ = true;
}

bool OfferAdmission::HasPrevious() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return previous_ >= 0;
}

// The old slot may end once each instance it holds is also held by the current slot or is
// disposed.
bool OfferAdmission::PreviousCovered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return previous_ >= 0 && std::all_of(entries_.begin(), entries_.end(), [this](const auto& each) {
           const Entry& entry = each.second;
           return (entry.slots & Bit(previous_)) == 0 || (entry.slots & Bit(current_)) != 0 || entry.disposed;
         });
}

std::vector<OfferAdmission::Withdrawn> OfferAdmission::EndPrevious() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Withdrawn> withdrawn;
  if (previous_ < 0) {
    return withdrawn;
  }
  // Entries also held by the current slot survive, since DropLocked returns false for them. Erased
  // entries are returned as withdrawn unless they were disposed.
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    auto next = std::next(entry);
    if ((entry->second.slots & Bit(previous_)) != 0) {
      Withdrawn gone{entry->second.service, entry->second.instance};
      const bool alive = !entry->second.disposed;
      if (DropLocked(entry, previous_) && alive) {
        withdrawn.push_back(std::move(gone));
      }
    }
    entry = next;
  }
  previous_ = -1;
  return withdrawn;
}

// Counts only instances of other processes; own ones are never counted.
std::size_t OfferAdmission::CountOf(std::string_view service) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto counted = services_.find(service);
  return counted != services_.end() ? counted->second.count : 0;
}

std::size_t OfferAdmission::Total() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

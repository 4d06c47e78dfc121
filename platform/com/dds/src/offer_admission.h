// Which offers the "dds" binding's offer readers keep, and when a new reader
// is to fetch the offers they refused. Private to the binding (its tests
// include it).
#ifndef ARA_COM_DDS_SRC_OFFER_ADMISSION_H_
#define ARA_COM_DDS_SRC_OFFER_ADMISSION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ara {
namespace com {
namespace dds {

// A Cyclone reader keeps every alive instance it has taken in (about 1 KB
// each) until the instance is withdrawn, and its content filter is the one
// place where it asks before it takes one in. The offer readers' filters ask
// this object. It admits every instance this process offers and, of those that
// other processes offer, first come first served, at most `perService`
// instances of one service and `total` of all services. A refusal is reported
// once per service (or once for the total) until its count has fallen to half
// its bound.
//
// A reader never sees again what it refused, but a new reader does: every
// writer on the offer topic sends a new reader its standing offers (they are
// durable). So there are two reader slots. The current one takes in new
// instances. After a refetch (a new reader in the other slot, which becomes
// current) the previous one keeps only what it holds, until the current one
// holds that too, and then goes; meanwhile an instance counts once however
// many readers hold it.
//
// Instances leave a reader in Cyclone's hands alone (the take of a withdrawn
// instance, the end of its writers). The binding asks the reader whether one
// it saw withdrawn is gone, with a Mark taken before asking, so that an
// instance taken in again meanwhile stays counted. A disposed instance stays
// while a writer still has it registered and may go later without a word: it
// is asked about again while refused offers wait for room (Doubtful).
//
// Thread-safe: Admit runs in Cyclone's delivery under the reader's lock, the
// rest on the binding's threads. Its lock is a leaf.
class OfferAdmission {
 public:
  using Handle = std::uint64_t;  // Cyclone's instance handle: one per key in a process
  static constexpr int kSlots = 2;

  struct Limits {
    std::size_t perService;
    std::size_t total;
  };
  struct Verdict {
    bool admitted = false;
    bool firstRefusal = false;  // refused, the first time since the current reader came
    std::string report;         // what to log of a refusal, when not reported yet
  };
  struct Withdrawn {
    std::string service;
    std::string instance;
  };

  explicit OfferAdmission(Limits limits) : limits_(limits) {}

  // Whether the reader of `slot` may take in the sample of `instance`, whose
  // identifiers are `service` and `id`, written by this process (`own`) or
  // another. The current reader takes new instances in; either reader takes
  // what it holds, and the current one what the previous one holds.
  Verdict Admit(int slot, Handle instance, std::string_view service, std::string_view id, bool own);

  // The admissions so far, to pass to Gone.
  std::uint64_t Mark() const;
  // The reader of `slot` was found without `instance` after Mark returned
  // `mark`: it no longer counts there, unless it was admitted again since.
  void Gone(int slot, Handle instance, std::uint64_t mark);
  // The reader of `slot` was found still holding `instance` disposed.
  void Disposed(int slot, Handle instance);
  // The disposed instances the reader of `slot` may hold.
  std::vector<Handle> Doubtful(int slot) const;

  int Current() const;
  // Whether a reader is being replaced or refused offers wait: worth tending.
  bool Pending() const;
  // Whether refused offers wait and there is room for some now, while no
  // previous reader is left: a new reader is to fetch them.
  bool RefetchWanted() const;
  // The other slot is current from now on (before its reader is made, so
  // that the new reader takes in what it is sent while it is made). Returns it.
  int BeginRefetch();
  // Making the new reader failed: the previous slot is current again.
  void AbortRefetch();
  bool HasPrevious() const;
  // Whether the current reader holds every admitted instance that the
  // previous one holds (disposed ones aside): the previous one can go.
  bool PreviousCovered() const;
  // The previous reader is gone: forgets its slot. Returns the alive instances
  // that only it held, which are withdrawn now.
  std::vector<Withdrawn> EndPrevious();

  // Instances of other processes held, of `service` and of all.
  std::size_t CountOf(std::string_view service) const;
  std::size_t Total() const;

 private:
  struct Entry {
    std::string service;
    std::string instance;
    unsigned slots = 0;                   // a bit per slot whose reader holds it
    std::uint64_t admitted[kSlots] = {};  // the admission that last let it in, per slot
    bool own = false;                     // does not count
    bool disposed = false;
  };
  struct Service {
    std::size_t count = 0;
    bool reported = false;  // refusal reported, until the count falls to half
  };

  static unsigned Bit(int slot) { return 1U << static_cast<unsigned>(slot); }
  bool RoomLocked() const;
  void RefuseLocked(Verdict& verdict);
  // Drops `slot` from `entry`; erases it when no slot holds it. Returns whether it erased.
  bool DropLocked(std::unordered_map<Handle, Entry>::iterator entry, int slot);

  const Limits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<Handle, Entry> entries_;
  std::map<std::string, Service, std::less<>> services_;  // of other processes' instances held or reported
  std::size_t total_ = 0;
  bool totalReported_ = false;
  std::uint64_t admissions_ = 0;
  int current_ = 0;
  int previous_ = -1;
  // What was refused since the current reader came: the total, services
  // that were at their bound (a few at most; past that, any service).
  bool refused_ = false;
  bool refusedTotal_ = false;
  bool refusedAnyService_ = false;
  std::set<std::string, std::less<>> refusedServices_;
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_OFFER_ADMISSION_H_

// The subscriptions that one sent or received sample goes to. Private to
// ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_RECEIVER_LIST_H_
#define ARA_COM_INTERNAL_RECEIVER_LIST_H_

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ara/com/runtime/binding.h"

namespace ara {
namespace com {
namespace internal {

// A copy-on-write list: a sender takes the current list with one reference
// count and delivers outside the lock, so subscribing never waits for a
// delivery and a delivery never sees a half-changed list. Its lock is a leaf.
class ReceiverList {
 public:
  using Receivers = std::vector<std::shared_ptr<runtime::SampleReceiver>>;

  // Adding a receiver twice keeps one entry.
  void Add(std::shared_ptr<runtime::SampleReceiver> receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto next = list_ ? std::make_shared<Receivers>(*list_) : std::make_shared<Receivers>();
    if (std::find(next->begin(), next->end(), receiver) == next->end()) {
      next->push_back(std::move(receiver));
    }
    list_ = std::move(next);
  }

  // False when `receiver` was not in the list.
  bool Remove(const runtime::SampleReceiver& receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!list_) {
      return false;
    }
    auto next = std::make_shared<Receivers>(*list_);
    next->erase(std::remove_if(next->begin(), next->end(),
                               [&receiver](const std::shared_ptr<runtime::SampleReceiver>& each) {
                                 return each.get() == &receiver;
                               }),
                next->end());
    if (next->size() == list_->size()) {
      return false;
    }
    list_ = std::move(next);
    return true;
  }

  bool Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !list_ || list_->empty();
  }

  // Hands `sample` to every receiver of the list as it is now; no lock is
  // held while the receivers run.
  void Deliver(const runtime::Sample& sample) const {
    std::shared_ptr<const Receivers> current;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      current = list_;
    }
    if (current) {
      for (const std::shared_ptr<runtime::SampleReceiver>& receiver : *current) {
        receiver->Deliver(sample);
      }
    }
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Receivers> list_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_RECEIVER_LIST_H_

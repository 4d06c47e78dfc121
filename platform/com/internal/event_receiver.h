// EventReceiver: the consumer side of one subscription, independent of the
// binding: the bounded queue of received samples and the dispatch of the
// receive handler to the platform threads. Private to ara_com.
#ifndef ARA_COM_INTERNAL_EVENT_RECEIVER_H_
#define ARA_COM_INTERNAL_EVENT_RECEIVER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ara/com/runtime/binding.h"
#include "ara/com/types.h"
#include "executor.h"

namespace ara {
namespace com {
namespace internal {

class EventReceiver final : public runtime::SampleReceiver, public std::enable_shared_from_this<EventReceiver> {
 public:
  EventReceiver(Executor& executor, const runtime::PayloadType& payloadType);

  // Queues `sample` while subscribed, dropping the oldest beyond the maximum,
  // and schedules the handler. Samples of another payload type are dropped.
  void Deliver(runtime::Sample sample) override;

  void SetHandler(EventReceiveHandler handler);
  // Returns when no call of the handler runs any more on another thread.
  void UnsetHandler();

  // Starts (or re-sizes) the subscription; true when it was not subscribed.
  bool Start(std::size_t maxSampleCount);
  // Ends the subscription and drops the queued samples; true when it was
  // subscribed.
  bool Stop();
  bool Subscribed() const;
  const runtime::PayloadType& Type() const noexcept { return payloadType_; }

  // Removes at most `maxNumberOfSamples` queued samples, oldest first.
  std::vector<runtime::Sample> Take(std::size_t maxNumberOfSamples);

 private:
  // Under mutex_: marks a Run task scheduled; true when the caller must post
  // it (with PostRun, after unlocking).
  bool ScheduleLocked();
  void PostRun();
  void Run();

  Executor& executor_;
  const runtime::PayloadType& payloadType_;

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<runtime::Sample> queue_;
  std::size_t maxSampleCount_ = 0;
  bool subscribed_ = false;
  std::shared_ptr<const EventReceiveHandler> handler_;
  bool signalled_ = false;  // samples arrived since the handler last started
  bool scheduled_ = false;  // a Run task is queued or running
  bool running_ = false;    // the handler is running
  std::thread::id runner_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_EVENT_RECEIVER_H_

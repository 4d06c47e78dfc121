// The consumer side of one subscription: queue and receive-handler dispatch.
#include "event_receiver.h"

#include <algorithm>
#include <utility>

namespace ara {
namespace com {
namespace internal {

using runtime::PayloadType;
using runtime::Sample;

EventReceiver::EventReceiver(Executor& executor, const PayloadType& payloadType)
    : executor_(executor), payloadType_(payloadType) {}

void EventReceiver::Deliver(Sample sample) {
  if (sample.data == nullptr || sample.type == nullptr || sample.type->Id() != payloadType_.Id()) {
    return;  // a provider with another record under this event id: never hand it out as ours
  }
  Sample dropped;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!subscribed_) {
      return;
    }
    if (queue_.size() >= maxSampleCount_) {
      dropped = std::move(queue_.front());
      queue_.pop_front();
    }
    queue_.push_back(std::move(sample));
    signalled_ = true;
    if (!ScheduleLocked()) {
      return;
    }
  }
  // Posted after unlocking: a woken thread would otherwise first block on this
  // lock, which costs the sender and the handler a second wake.
  PostRun();
}

void EventReceiver::SetHandler(EventReceiveHandler handler) {
  std::shared_ptr<const EventReceiveHandler> replaced;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replaced = std::move(handler_);
    handler_ = handler ? std::make_shared<const EventReceiveHandler>(std::move(handler)) : nullptr;
    if (queue_.empty()) {
      return;
    }
    signalled_ = true;
    if (!ScheduleLocked()) {
      return;
    }
  }
  PostRun();
}

void EventReceiver::UnsetHandler() {
  std::shared_ptr<const EventReceiveHandler> unset;  // released outside the lock
  std::unique_lock<std::mutex> lock(mutex_);
  unset = std::move(handler_);
  if (running_ && runner_ != std::this_thread::get_id()) {
    idle_.wait(lock, [this] { return !running_; });
  }
  lock.unlock();
}

bool EventReceiver::Start(std::size_t maxSampleCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool started = !subscribed_;
  subscribed_ = true;
  maxSampleCount_ = maxSampleCount;
  while (queue_.size() > maxSampleCount_) {
    queue_.pop_front();
  }
  return started;
}

bool EventReceiver::Stop() {
  std::deque<Sample> dropped;  // released outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  const bool stopped = subscribed_;
  subscribed_ = false;
  dropped.swap(queue_);
  return stopped;
}

bool EventReceiver::Subscribed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subscribed_;
}

std::vector<Sample> EventReceiver::Take(std::size_t maxNumberOfSamples) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t count = std::min(maxNumberOfSamples, queue_.size());
  std::vector<Sample> taken;
  taken.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    taken.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  return taken;
}

bool EventReceiver::ScheduleLocked() {
  if (!handler_ || scheduled_) {
    return false;
  }
  scheduled_ = true;
  return true;
}

void EventReceiver::PostRun() {
  executor_.Post([self = shared_from_this()] { self->Run(); });
}

void EventReceiver::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (handler_ && signalled_) {
    signalled_ = false;
    std::shared_ptr<const EventReceiveHandler> handler = handler_;
    running_ = true;
    runner_ = std::this_thread::get_id();
    lock.unlock();
    (*handler)();
    handler.reset();
    lock.lock();
    running_ = false;
    idle_.notify_all();
  }
  // One call per task: samples that came meanwhile get a new task at the back
  // of the queue, so a busy subscription takes its turn with the others
  // instead of keeping a platform thread. scheduled_ stays set while that
  // task waits, so the handler still never runs twice at once.
  if (handler_ && signalled_) {
    lock.unlock();
    PostRun();
  } else {
    scheduled_ = false;
  }
}

}  // namespace internal
}  // namespace com
}  // namespace ara

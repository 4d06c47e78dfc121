// The platform's thread pool.
#include "executor.h"

#include <utility>

namespace ara {
namespace com {
namespace internal {
namespace {
thread_local bool onPlatformThread = false;
thread_local Executor::Batch* openBatch = nullptr;  // the outermost batch of this thread
}  // namespace

Executor::Executor(std::size_t threads) {
  workers_.reserve(threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
    threads_.emplace_back([this, &worker] { Work(worker); });
  }
}

Executor::~Executor() { Stop(); }

void Executor::Stop() {
  std::deque<std::function<void()>> dropped;  // released outside the lock
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    threads.swap(threads_);
  }
  for (const std::unique_ptr<Worker>& worker : workers_) {
    worker->wake.notify_all();
  }
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // the process exits from a task of ours: it cannot wait for itself
    } else {
      thread.join();
    }
  }
}

void Executor::Post(std::function<void()> task) {
  if (openBatch != nullptr) {
    openBatch->held_.push_back(Batch::Held{this, std::move(task)});
    return;
  }
  Worker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
    tasks_.push_back(std::move(task));
    wake = ClaimWakeLocked();
  }
  if (wake != nullptr) {
    wake->wake.notify_one();
  }
}

void Executor::PostHeld(std::vector<Batch::Held>& held, std::size_t begin, std::size_t end) {
  Worker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
    for (std::size_t i = begin; i < end; ++i) {
      tasks_.push_back(std::move(held[i].task));
    }
    wake = ClaimWakeLocked();
  }
  if (wake != nullptr) {
    wake->wake.notify_one();
  }
}

Executor::Batch::Batch() : outermost_(openBatch == nullptr) {
  if (outermost_) {
    openBatch = this;
  }
}

Executor::Batch::~Batch() {
  if (!outermost_) {
    return;
  }
  openBatch = nullptr;
  // Always handed over, also when unwinding: a receiver that scheduled a task
  // waits for it to run before it schedules another.
  for (std::size_t begin = 0; begin < held_.size();) {
    Executor* executor = held_[begin].executor;
    std::size_t end = begin + 1;
    while (end < held_.size() && held_[end].executor == executor) {
      ++end;
    }
    executor->PostHeld(held_, begin, end);
    begin = end;
  }
}

Executor::Worker* Executor::ClaimWakeLocked() {
  // A busy thread takes the queued tasks when it is done, and a thread being
  // woken wakes the next one in turn; so a wake is needed only when neither
  // is under way. Busy threads may block in a handler, which is why an idle
  // one is woken all the same. The last thread to go idle is likely still
  // running, or its processor awake: waking it is fastest.
  if (tasks_.empty() || waking_ != 0 || idle_.empty()) {
    return nullptr;
  }
  Worker* worker = idle_.back();
  idle_.pop_back();
  worker->woken = true;
  ++waking_;
  return worker;
}

bool Executor::OnPlatformThread() noexcept { return onPlatformThread; }

void Executor::Work(Worker& self) {
  onPlatformThread = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stopping_ && tasks_.empty()) {
      idle_.push_back(&self);
      self.wake.wait(lock, [&] { return self.woken || stopping_; });
      if (self.woken) {
        self.woken = false;
        --waking_;
      }
    }
    if (stopping_) {
      return;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    Worker* next = ClaimWakeLocked();  // pass the wake on while tasks remain
    lock.unlock();
    if (next != nullptr) {
      next->wake.notify_one();
    }
    // An exception from a user handler is not caught: like one from any
    // thread function, it ends the process loudly.
    task();
    task = nullptr;  // release captured state outside the lock
    lock.lock();
  }
}

}  // namespace internal
}  // namespace com
}  // namespace ara

// The platform's thread pool.
#include "executor.h"

#include <utility>

namespace ara {
namespace com {
namespace runtime {
namespace {
thread_local bool onPlatformThread = false;
}  // namespace

Executor::Executor(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { Work(); });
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
  wake_.notify_all();
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // the process exits from a task of ours: it cannot wait for itself
    } else {
      thread.join();
    }
  }
}

void Executor::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool Executor::OnPlatformThread() noexcept { return onPlatformThread; }

void Executor::Work() {
  onPlatformThread = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) {
      return;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    // An exception from a user handler is not caught: like one from any
    // thread function, it ends the process loudly.
    task();
    task = nullptr;  // release captured state outside the lock
    lock.lock();
  }
}

}  // namespace runtime
}  // namespace com
}  // namespace ara

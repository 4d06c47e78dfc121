// Executor: a pool of platform threads, which run find-service handlers and
// receive handlers. Private to ara_com.
#ifndef ARA_COM_INTERNAL_EXECUTOR_H_
#define ARA_COM_INTERNAL_EXECUTOR_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ara {
namespace com {
namespace internal {

// A fixed pool of threads taking tasks first in, first out. The runtime keeps
// one for receive handlers and one for find-service handlers for the whole
// process; tasks serialise themselves where needed (one handler of an event or
// a search never runs twice at once).
class Executor {
 public:
  explicit Executor(std::size_t threads);
  // Stop().
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues `task`; dropped once the executor has stopped. Wakes a thread only
  // when one is idle and no other wake is under way: a woken thread wakes the
  // next one while tasks remain, so a burst of posts costs the caller one
  // wake, not one per task. The thread woken is the one idle for the shortest
  // time, the likeliest to wake fast.
  void Post(std::function<void()> task);

  // Finishes the running tasks, drops the queued ones and joins the threads
  // (a thread of this executor calling it is left to end on its own). Later
  // calls do nothing.
  void Stop();

  // True on a thread of any Executor.
  static bool OnPlatformThread() noexcept;

  // While one lives on a thread, that thread's posts (to any executor) are
  // held back and handed over together when it ends: one lock and at most one
  // wake per executor for, say, the receive handlers of every subscriber of
  // one sent sample. Nested batches join the outermost one. Nothing done
  // inside a batch may wait for a task posted inside it.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    struct Held {
      Executor* executor;
      std::function<void()> task;
    };
    friend class Executor;
    bool outermost_;
    std::vector<Held> held_;
  };

 private:
  // One thread's own wake-up, so that a wake reaches the thread chosen.
  struct Worker {
    std::condition_variable wake;
    bool woken = false;  // chosen by ClaimWakeLocked, not yet running
  };

  // Queues the tasks of held_[begin, end), all for this executor.
  void PostHeld(std::vector<Batch::Held>& held, std::size_t begin, std::size_t end);
  void Work(Worker& self);
  // Under mutex_: when queued tasks need an idle thread woken, takes it off
  // the idle list and returns it (the caller notifies it after unlocking).
  Worker* ClaimWakeLocked();

  // A leaf lock: held for queue operations only, never while taking another
  // lock or running a task.
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::vector<Worker*> idle_;  // waiting threads, the latest to wait last
  std::size_t waking_ = 0;     // threads chosen and notified, not yet running
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_EXECUTOR_H_

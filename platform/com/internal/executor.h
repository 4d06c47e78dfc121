// Executor: a pool of platform threads, which run find-service handlers and
// receive handlers. Private to ara_com.
#ifndef ARA_COM_INTERNAL_EXECUTOR_H_
#define ARA_COM_INTERNAL_EXECUTOR_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ara {
namespace com {
namespace runtime {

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

  // Queues `task`; dropped once the executor has stopped.
  void Post(std::function<void()> task);

  // Finishes the running tasks, drops the queued ones and joins the threads
  // (a thread of this executor calling it is left to end on its own). Later
  // calls do nothing.
  void Stop();

  // True on a thread of any Executor.
  static bool OnPlatformThread() noexcept;

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_EXECUTOR_H_

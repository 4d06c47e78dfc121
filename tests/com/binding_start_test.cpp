// A binding that takes long to start (a DDS domain being created) holds up
// only the users of that binding: other bindings, searches on them and the
// other users' calls go on, and concurrent first uses start it once. Run with
// ARA_COM_CONFIG naming the file that CMakeLists.txt writes ("/test/SlowStart"
// instance 1 on "slow", instance 2 on "quick").
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "com_test_support.h"
#include "test_support/files.h"

namespace {

using ara::com::InstanceIdentifier;
using ara::com::MethodCallProcessingMode;
using ara::com::runtime::ProxyAdapter;
using ara::com::runtime::SkeletonAdapter;
using ara::core::InstanceSpecifier;

const ara::com::ServiceIdentifierType kSlowStart("/test/SlowStart");

pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The futex word that thread `tid` of this process sleeps on, as the kernel
// shows it; nothing while it runs or waits in any other way.
std::optional<std::uintptr_t> FutexWaitedOn(pid_t tid) {
  std::istringstream call(test_support::ReadFile("/proc/self/task/" + std::to_string(tid) + "/syscall"));
  long number = -1;
  std::string word;
  if (!(call >> number >> word) || number != SYS_futex) {
    return std::nullopt;
  }
  return static_cast<std::uintptr_t>(std::stoull(word, nullptr, 16));
}

// An in-process binding whose Start waits until the test opens the gate.
class GatedStartBinding final : public comtest::InProcessDelegate {
 public:
  ara::core::Result<void> Start(const ara::com::runtime::BindingSettings&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++starts_;
    starter_ = ThreadId();
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return {};
  }

  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int Starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }
  // The thread that called Start last.
  pid_t Starter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starter_;
  }
  // Whether `address` lies in this object, e.g. the gate's own lock.
  bool Holds(std::uintptr_t address) const {
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    return address >= self && address < self + sizeof(*this);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int starts_ = 0;
  pid_t starter_ = 0;
  bool open_ = false;
};

// Threads that use the slow binding; whatever the test's outcome, the gate is
// opened and every thread joined before the binding goes.
struct Users {
  explicit Users(std::shared_ptr<GatedStartBinding> gated) : binding(std::move(gated)) {}
  ~Users() {
    binding->Open();
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  // Runs `use` on a thread of its own; keeps the threads' ids and counts the
  // calls finished.
  void Run(std::function<void()> use) {
    threads.emplace_back([this, use = std::move(use)] {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ids.push_back(ThreadId());
      }
      use();
      ++finished;
    });
  }
  std::vector<pid_t> Ids() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ids;
  }

  std::shared_ptr<GatedStartBinding> binding;
  std::vector<std::thread> threads;
  mutable std::mutex mutex;
  std::vector<pid_t> ids;
  std::atomic<int> finished{0};
};

void MakeSkeleton(const ara::com::ServiceIdentifierType& service, const char* instance) {
  SkeletonAdapter adapter(service, InstanceIdentifier(instance), MethodCallProcessingMode::kEvent);
}

TEST(BindingStart, WhileOneBindingStartsOtherBindingsAndSearchesGoOn) {
  auto slow = std::make_shared<GatedStartBinding>();
  ara::com::runtime::RegisterBinding("slow", slow);
  ara::com::runtime::RegisterBinding("quick", ara::com::runtime::MakeInProcessBinding());
  Users users(slow);
  users.Run([] { MakeSkeleton(kSlowStart, "1"); });
  ASSERT_TRUE(comtest::WaitUntil([&] { return slow->Starts() == 1; }, comtest::kDeadline));

  struct Case {
    const char* name;
    std::function<void()> use;
  };
  const Case cases[] = {
      {"an instance on another binding", [] { MakeSkeleton(kSlowStart, "2"); }},
      {"a search on another binding",
       [] {
         comtest::FindRecorder recorder;
         const auto service = comtest::UniqueService();
         comtest::Provider provider(service, "1");
         const auto handle = ProxyAdapter::StartFindService(recorder.Handler(), service, InstanceSpecifier("test/Any"));
         ProxyAdapter::StopFindService(handle);
         EXPECT_EQ(recorder.Last(), std::vector<std::string>{"1"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> done{false};
    std::thread other([&] {
      c.use();
      done = true;
    });

    const bool wentOn = comtest::WaitUntil([&] { return done.load(); }, comtest::kDeadline);
    const int slowUsersDone = users.finished.load();

    if (!wentOn) slow->Open();  // lets a blocked call end, so the thread can be joined
    other.join();
    EXPECT_TRUE(wentOn) << "held up by the start of another binding";
    EXPECT_EQ(slowUsersDone, 0) << "the slow binding's user went on before its start ended";
  }
}

TEST(BindingStart, ConcurrentFirstUsesOfOneBindingStartItOnceAndWaitForThatStart) {
  auto slow = std::make_shared<GatedStartBinding>();
  ara::com::runtime::RegisterBinding("slow", slow);
  constexpr int kUsers = 4;
  {
    Users users(slow);
    for (int i = 0; i < kUsers; ++i) {
      users.Run([] { MakeSkeleton(kSlowStart, "1"); });
    }
    // One user is in Start; the others sleep on one lock that is not the gate's: the runtime's wait for the start,
    // where a user that did not wait would have gone on.
    const auto othersWaitOnOneLock = [&] {
      const auto ids = users.Ids();
      std::set<std::uintptr_t> words;
      for (const pid_t id : ids) {
        if (id == slow->Starter()) {
          continue;
        }
        const auto word = FutexWaitedOn(id);
        if (!word) {
          return false;
        }
        words.insert(*word);
      }
      return ids.size() == static_cast<std::size_t>(kUsers) && words.size() == 1U && !slow->Holds(*words.begin());
    };
    ASSERT_TRUE(comtest::WaitUntil([&] { return slow->Starts() == 1 && othersWaitOnOneLock(); }, comtest::kDeadline));

    EXPECT_EQ(users.finished.load(), 0) << "a user went on before the start ended";
    slow->Open();
    EXPECT_TRUE(comtest::WaitUntil([&] { return users.finished.load() == kUsers; }, comtest::kDeadline));
  }
  EXPECT_EQ(slow->Starts(), 1);
}

}  // namespace

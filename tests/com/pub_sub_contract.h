// The publish/subscribe and discovery contract, written once and run over
// every binding: discovery_contract_<binding>_test.cpp and
// event_contract_<binding>_test.cpp instantiate its two suites with a
// platform type whose object sets the binding up for one test.
#ifndef TESTS_COM_PUB_SUB_CONTRACT_H_
#define TESTS_COM_PUB_SUB_CONTRACT_H_

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "com_test_support.h"

namespace contract {

using ara::com::FindServiceHandle;
using ara::com::HandleType;
using ara::com::ServiceHandleContainer;
using ara::com::runtime::ProxyAdapter;
using ara::core::InstanceSpecifier;
using comtest::Consumer;
using comtest::FindRecorder;
using comtest::Provider;
using comtest::WaitUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh platform object and its own service from comtest::UniqueService.
template <typename Platform>
class PubSubContract : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before the other members and destroyed after them; every
  // Provider, Consumer and search in a test body runs while it exists.
  Platform platform_;
  const ara::com::ServiceIdentifierType service_ = comtest::UniqueService();
  // Used by every search below; SearchWithoutConfiguredSpecifierAcceptsEveryInstance expects a
  // search on it to report every instance.
  const InstanceSpecifier anyPort_{"test/any/Port"};
};

// Two suites of one fixture, discovery and events, so that each binding's
// instantiation compiles as two translation units of half the size.
template <typename Platform>
class DiscoveryContract : public PubSubContract<Platform> {};
template <typename Platform>
class EventContract : public PubSubContract<Platform> {};
// These declare suites whose tests are registered at the end of this header; each binding's test
// files instantiate them with their platform type.
TYPED_TEST_SUITE_P(DiscoveryContract);
TYPED_TEST_SUITE_P(EventContract);

// A blocking gate for handlers: the handler waits until the test opens it.
class Gate {
 public:
  // Counts the entry and notifies before blocking, so AwaitEntered sees it; it then blocks until
  // Open. A gate once opened stays open, and later calls pass straight through.
  void Enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Waits until `count` calls have entered, at most the deadline.
  bool AwaitEntered(int count = 1) {
    // Returns false if fewer than count calls have entered when comtest::kDeadline runs out;
    // entered_ is never reset, so it counts every call since construction.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, comtest::kDeadline, [this, count] { return entered_ >= count; });
  }
  // Sets open_ under the mutex, so a caller about to wait in Enter cannot miss it; notify_all
  // releases every caller already blocked.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

// The provider offers before the search starts, and the reports are read right after the call
// returns, with no wait, so the handler must already have run with ["1"].
TYPED_TEST_P(DiscoveryContract, FindHandlerHasRunBeforeStartFindServiceReturns) {
  Provider provider(this->service_, "1");
  FindRecorder recorder;

  const FindServiceHandle handle = ProxyAdapter::StartFindService(recorder.Handler(), this->service_, this->anyPort_);

  EXPECT_THAT(recorder.Reports(), ElementsAre(ElementsAre("1")));
  ProxyAdapter::StopFindService(handle);
}

TYPED_TEST_P(DiscoveryContract, FindHandlerRunsOnPlatformThread) {
  Provider provider(this->service_, "1");
  std::thread::id handlerThread;
  const FindServiceHandle handle =
      ProxyAdapter::StartFindService([&](ServiceHandleContainer<HandleType>,
                                         FindServiceHandle) { handlerThread = std::this_thread::get_id(); },
                                     this->service_, this->anyPort_);

  // A default id would mean the handler never ran before the call returned; an id equal to this
  // thread's would mean it ran on the caller's thread.
  EXPECT_NE(handlerThread, std::thread::id());
  EXPECT_NE(handlerThread, std::this_thread::get_id());
  ProxyAdapter::StopFindService(handle);
}

// No provider exists yet, so a report right away would break the zero count. Each later wait
// checks the whole list of the last report, not a delta.
TYPED_TEST_P(DiscoveryContract, FindHandlerReportsEveryChangeOfTheOfferedInstances) {
  FindRecorder recorder;
  const FindServiceHandle handle = ProxyAdapter::StartFindService(recorder.Handler(), this->service_, this->anyPort_);
  EXPECT_EQ(recorder.Count(), 0u) << "nothing offered, nothing to report";

  auto first = std::make_unique<Provider>(this->service_, "1");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Last() == std::vector<std::string>{"1"}; }));
  Provider second(this->service_, "2");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Last() == std::vector<std::string>{"1", "2"}; }));
  // Destroying the first provider withdraws "1", so the next report must hold only "2".
  first.reset();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Last() == std::vector<std::string>{"2"}; }));

  ProxyAdapter::StopFindService(handle);
}

TYPED_TEST_P(DiscoveryContract, NoFindHandlerCallAfterStopFindServiceReturned) {
  FindRecorder stopped;
  FindRecorder witness;
  const FindServiceHandle handle = ProxyAdapter::StartFindService(stopped.Handler(), this->service_, this->anyPort_);
  const FindServiceHandle witnessHandle =
      ProxyAdapter::StartFindService(witness.Handler(), this->service_, this->anyPort_);

  // Only the first search is stopped before the offer; the witness, still running, shows that the
  // offer was reported before the stopped search's count is checked.
  ProxyAdapter::StopFindService(handle);
  Provider provider(this->service_, "1");

  ASSERT_TRUE(WaitUntil([&] { return witness.Count() == 1; })) << "the change was reported to running searches";
  EXPECT_EQ(stopped.Count(), 0u);
  ProxyAdapter::StopFindService(witnessHandle);
}

TYPED_TEST_P(DiscoveryContract, StopFindServiceWaitsForTheRunningHandlerCall) {
  Gate gate;
  std::atomic<bool> finished{false};
  // The handler blocks in the gate, so StopFindService is called while a handler call is under
  // way.
  const FindServiceHandle handle = ProxyAdapter::StartFindService(
      [&](ServiceHandleContainer<HandleType>, FindServiceHandle) {
        gate.Enter();
        finished = true;
      },
      this->service_, this->anyPort_);
  Provider provider(this->service_, "1");
  ASSERT_TRUE(gate.AwaitEntered());

  // A plain bool is enough here: it is written on the stopper thread and read only after join.
  bool finishedWhenStopReturned = false;
  std::thread stopper([&] {
    ProxyAdapter::StopFindService(handle);
    finishedWhenStopReturned = finished;
  });
  // Opening the gate lets the handler finish; finished is true when StopFindService returns only
  // if the stop waited for that call.
  gate.Open();
  stopper.join();

  EXPECT_TRUE(finishedWhenStopReturned);
}

TYPED_TEST_P(DiscoveryContract, StopFindServiceFromInsideTheHandlerEndsTheSearch) {
  Provider first(this->service_, "1");
  std::atomic<int> calls{0};
  FindRecorder witness;

  // The returned handle is not kept: the handler stops its own search with the handle it is
  // passed, during the first report with "1".
  ProxyAdapter::StartFindService(
      [&](ServiceHandleContainer<HandleType>, FindServiceHandle self) {
        ++calls;
        ProxyAdapter::StopFindService(self);
      },
      this->service_, this->anyPort_);
  const FindServiceHandle witnessHandle =
      ProxyAdapter::StartFindService(witness.Handler(), this->service_, this->anyPort_);
  Provider second(this->service_, "2");

  // Once the witness has seen "2", that offer has been reported, so a stopped search would have
  // been called a second time by now.
  ASSERT_TRUE(WaitUntil([&] { return witness.Last() == std::vector<std::string>{"1", "2"}; }));
  EXPECT_EQ(calls.load(), 1);
  ProxyAdapter::StopFindService(witnessHandle);
}

// Offers and withdraws one instance in a loop on a thread of its own (a
// skeleton is used by one thread), counting the changes.
class Flapper {
 public:
  Flapper(ara::com::ServiceIdentifierType service, std::string instance)
      : service_(std::move(service)), instance_(std::move(instance)) {}
  ~Flapper() { Stop(); }

  // Returns once the instance has changed for the first time.
  bool Start() {
    thread_ = std::thread([this] {
      Provider provider(service_, instance_);
      // Each pass withdraws and offers the instance again and counts the pair as one change.
      while (running_) {
        provider.adapter.StopOfferService();
        provider.adapter.OfferService();
        ++changes_;
      }
    });
    return WaitUntil([&] { return changes_ > 0; });
  }
  // Safe to call twice, and the destructor calls it: a second call finds the thread no longer
  // joinable.
  void Stop() {
    running_ = false;
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  int Changes() const { return changes_; }
  // Waits until the instance has changed after `seen` changes, or the flapping ended.
  void AwaitChangeAfter(int seen) const {
    WaitUntil([&] { return changes_ > seen || !running_; });
  }

 private:
  const ara::com::ServiceIdentifierType service_;
  const std::string instance_;
  std::atomic<bool> running_{true};
  std::atomic<int> changes_{0};
  std::thread thread_;
};

// Runs StartFindService on a thread of its own, so that a test ends even when
// the call never returns in time.
class BackgroundSearch {
 public:
  // The thread is started in the member initializer; thread_ is declared after handle_ and
  // returned_, so both exist before the thread writes them.
  BackgroundSearch(const ara::com::ServiceIdentifierType& service, const InstanceSpecifier& specifier,
                   ara::com::FindServiceHandler<HandleType> handler)
      : thread_([this, service, specifier, handler] {
          handle_ = ProxyAdapter::StartFindService(handler, service, specifier);
          returned_ = true;
        }) {}
  // Joins first, which waits for StartFindService to return however long it takes, then stops the
  // search with the handle it returned; the tests make a stalled call return before this runs.
  ~BackgroundSearch() {
    thread_.join();
    ProxyAdapter::StopFindService(handle_);
  }
  bool AwaitReturn() const {
    return WaitUntil([&] { return returned_.load(); });
  }

 private:
  FindServiceHandle handle_;
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

// The slow handler returns only after the flapper changes again, so a new report is always pending
// for it; a search on another service must still return and get its own report.
TYPED_TEST_P(DiscoveryContract, AnInstanceChangingFasterThanAHandlerCallDoesNotHoldUpOtherSearches) {
  // The flapping search's handler is slower than the changes: there is a new
  // report pending for it after each of its calls.
  const auto flapping = comtest::UniqueService();
  Flapper flapper(flapping, "1");
  std::atomic<int> slowCalls{0};
  const FindServiceHandle slow = ProxyAdapter::StartFindService(
      [&](ServiceHandleContainer<HandleType>, FindServiceHandle) {
        ++slowCalls;
        flapper.AwaitChangeAfter(flapper.Changes());
      },
      flapping, this->anyPort_);
  ASSERT_TRUE(flapper.Start());
  ASSERT_TRUE(WaitUntil([&] { return slowCalls > 0; }));
  Provider provider(this->service_, "7");
  FindRecorder recorder;

  bool returned = false;
  {
    BackgroundSearch sut(this->service_, this->anyPort_, recorder.Handler());
    returned = sut.AwaitReturn();
    // Counted after the other search returned, so the slow search is shown to keep getting calls
    // alongside it.
    const int callsSoFar = slowCalls;
    EXPECT_TRUE(WaitUntil([&] { return slowCalls > callsSoFar; })) << "the flapping search is still served";
    ProxyAdapter::StopFindService(slow);  // lets a stalled StartFindService return, so the test ends
  }

  EXPECT_TRUE(returned) << "StartFindService waited for another search's reports";
  // Reports are full lists, so one of them holds only "7", the instance of the test's own service.
  EXPECT_THAT(recorder.Reports(), ::testing::Contains(ElementsAre("7")));
}

// The flapper offers and withdraws instance "2" of the searched service itself, and the handler
// blocks until the next change, so reports keep coming; StartFindService must return after its
// first report rather than wait for them to stop.
TYPED_TEST_P(DiscoveryContract, StartFindServiceReturnsWhileItsOwnInstancesKeepChanging) {
  // One instance is always there, so the first report is never empty.
  Provider steady(this->service_, "1");
  Flapper flapper(this->service_, "2");
  ASSERT_TRUE(flapper.Start());
  std::atomic<int> calls{0};

  bool returned = false;
  {
    BackgroundSearch sut(this->service_, this->anyPort_, [&](ServiceHandleContainer<HandleType>, FindServiceHandle) {
      ++calls;
      flapper.AwaitChangeAfter(flapper.Changes());
    });
    returned = sut.AwaitReturn();
    // Stopping the flapper also clears running_, so a handler blocked in AwaitChangeAfter returns.
    flapper.Stop();  // lets a stalled StartFindService return, so the test ends
  }

  EXPECT_TRUE(returned) << "StartFindService waited for the reports that kept coming";
  EXPECT_GE(calls.load(), 1);
}

TYPED_TEST_P(DiscoveryContract, SearchWithoutConfiguredSpecifierAcceptsEveryInstance) {
  Provider one(this->service_, "1");
  Provider three(this->service_, "3");
  FindRecorder recorder;

  const FindServiceHandle handle = ProxyAdapter::StartFindService(recorder.Handler(), this->service_, this->anyPort_);

  // Both providers offer before the search starts, so its first report already holds both, in the
  // order "1", "3".
  EXPECT_THAT(recorder.Last(), ElementsAre("1", "3"));
  ProxyAdapter::StopFindService(handle);
}

TYPED_TEST_P(EventContract, SubscriptionKeepsTheNewestSamplesInArrivalOrder) {
  struct Case {
    std::size_t maxSampleCount;
    int sent;
    std::vector<std::int32_t> kept;
  };
  // Each case sends 0 to 4 before taking anything; with a count of 3 the oldest two go and 2, 3, 4
  // remain, and with 5 or 10 nothing goes.
  const Case cases[] = {
      {1, 5, {4}},
      {3, 5, {2, 3, 4}},
      {10, 5, {0, 1, 2, 3, 4}},
      {5, 5, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("maxSampleCount " + std::to_string(c.maxSampleCount));
    // A fresh service per case, so samples of one case never reach the next.
    const auto service = comtest::UniqueService();
    Provider provider(service, "1");
    Consumer sut(service, "1");
    ASSERT_TRUE(sut.small.Subscribe(c.maxSampleCount).HasValue());

    for (int i = 0; i < c.sent; ++i) {
      provider.Send(i);
    }
    sut.TakeAll();

    EXPECT_EQ(sut.Received(), c.kept);
  }
}

// Trace: under a count of 2, 0 gives way and 1 and 2 are kept; subscribing with 5 keeps them, and
// 3 to 5 join them; subscribing with 3 keeps the newest three.
TYPED_TEST_P(EventContract, SubscribingAgainChangesHowManySamplesAreKeptAndKeepsThoseKept) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  ASSERT_TRUE(sut.small.Subscribe(2).HasValue());
  for (int i = 0; i < 3; ++i) {
    provider.Send(i);  // 1 and 2 are kept
  }

  ASSERT_TRUE(sut.small.Subscribe(5).HasValue());
  for (int i = 3; i < 6; ++i) {
    provider.Send(i);
  }
  ASSERT_TRUE(sut.small.Subscribe(3).HasValue());
  sut.TakeAll();

  EXPECT_TRUE(sut.small.IsSubscribed());
  EXPECT_THAT(sut.Received(), ElementsAre(3, 4, 5)) << "kept 1 to 5 under the count of 5, then the newest 3";
}

TYPED_TEST_P(EventContract, GetNewSamplesHandsAtMostTheAskedNumber) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  // A count of 10 keeps all five samples, so what each call hands out depends only on its own
  // limit.
  sut.small.Subscribe(10);
  for (int i = 0; i < 5; ++i) {
    provider.Send(i);
  }
  std::vector<std::int32_t> taken;

  // Limited to 2, this hands out 0 and 1 and returns 2; the call after it, with no limit, hands
  // out the remaining three.
  auto first = sut.small.GetNewSamples([&](auto sample) { taken.push_back(sample->value); }, 2);
  auto rest = sut.small.GetNewSamples([&](auto sample) { taken.push_back(sample->value); });

  ASSERT_TRUE(first.HasValue());
  ASSERT_TRUE(rest.HasValue());
  EXPECT_EQ(first.Value(), 2u);
  EXPECT_EQ(rest.Value(), 3u);
  EXPECT_THAT(taken, ElementsAre(0, 1, 2, 3, 4));
}

TYPED_TEST_P(EventContract, ReceiveHandlerGetsEverySampleInOrder) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  // The handler is set before anything is sent; samples are sent one at a time and compared in
  // order once all have arrived.
  sut.ReceiveWithHandler(200);
  std::vector<std::int32_t> sent;

  for (int i = 0; i < 200; ++i) {
    provider.Send(i);
    sent.push_back(i);
  }

  ASSERT_TRUE(WaitUntil([&] { return sut.Received().size() == sent.size(); }));
  EXPECT_EQ(sut.Received(), sent);
}

TYPED_TEST_P(EventContract, SubscriptionSurvivesAProviderRestart) {
  auto provider = std::make_unique<Provider>(this->service_, "1");
  Consumer sut(this->service_, "1");
  sut.ReceiveWithHandler(10);
  provider->Send(1);
  ASSERT_TRUE(WaitUntil([&] { return sut.Received().size() == 1; }));

  // The consumer is not subscribed again; it receives 2 from the provider made anew with the same
  // service and instance, and stays subscribed.
  provider.reset();
  provider = std::make_unique<Provider>(this->service_, "1");
  provider->Send(2);

  ASSERT_TRUE(WaitUntil([&] { return sut.Received().size() == 2; }));
  EXPECT_THAT(sut.Received(), ElementsAre(1, 2));
  EXPECT_TRUE(sut.small.IsSubscribed());
}

TYPED_TEST_P(EventContract, NoReceiveHandlerCallAfterUnsetReceiveHandlerReturned) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  // The witness has its own handler, so its count shows that later samples were still being
  // delivered.
  Consumer witness(this->service_, "1");
  witness.ReceiveWithHandler(100);
  Gate gate;
  std::atomic<int> calls{0};
  std::atomic<bool> inHandler{false};
  sut.small.SetReceiveHandler([&] {
    inHandler = true;
    ++calls;
    gate.Enter();
    sut.TakeAll();
    inHandler = false;
  });
  sut.small.Subscribe(100);
  provider.Send(0);
  ASSERT_TRUE(gate.AwaitEntered());

  bool inHandlerWhenUnsetReturned = true;
  // inHandler is read right after UnsetReceiveHandler returns, while the handler may still be
  // blocked in the gate; it is false only if the unset waited for the handler call to finish.
  std::thread unsetter([&] {
    sut.small.UnsetReceiveHandler();
    inHandlerWhenUnsetReturned = inHandler;
  });
  gate.Open();
  unsetter.join();
  const int callsWhenUnset = calls;
  for (int i = 1; i <= 20; ++i) {
    provider.Send(i);
  }

  // Samples 0 to 20 make 21.
  ASSERT_TRUE(WaitUntil([&] { return witness.Received().size() == 21; })) << "later samples were delivered";
  EXPECT_FALSE(inHandlerWhenUnsetReturned);
  EXPECT_EQ(calls.load(), callsWhenUnset);
}

TYPED_TEST_P(EventContract, NoReceiveHandlerCallAfterTheProxyEventIsGone) {
  Provider provider(this->service_, "1");
  Consumer witness(this->service_, "1");
  witness.ReceiveWithHandler(1000);
  auto sut = std::make_unique<Consumer>(this->service_, "1");
  std::atomic<int> calls{0};
  // The handler reads the consumer: a call after its destruction would be a
  // use after free that the sanitizers report.
  sut->small.SetReceiveHandler([&calls, consumer = sut.get()] {
    ++calls;
    consumer->TakeAll();
  });
  sut->small.Subscribe(10);
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    // Sends without pause until stopped, so deliveries are still under way when the consumer is
    // destroyed.
    for (int i = 0; sending; ++i) {
      provider.Send(i);
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));

  sut.reset();
  const int callsWhenGone = calls;
  const std::size_t witnessed = witness.Received().size();
  // The witness getting more than 10 further samples shows that deliveries went on after the
  // destruction, while the call count stayed put.
  ASSERT_TRUE(WaitUntil([&] { return witness.Received().size() > witnessed + 10; }));
  sending = false;
  sender.join();

  EXPECT_EQ(calls.load(), callsWhenGone);
}

TYPED_TEST_P(EventContract, ReceiveHandlerNeverRunsTwiceAtOnce) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<int> taken{0};
  // running counts handler calls under way; the highest value it reaches is kept in mostAtOnce.
  sut.small.SetReceiveHandler([&] {
    const int now = ++running;
    mostAtOnce = std::max(mostAtOnce.load(), now);
    sut.small.GetNewSamples([&](auto) { ++taken; });
    --running;
  });
  sut.small.Subscribe(10000);
  constexpr int kSenders = 4;
  constexpr int kEach = 250;

  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    // One skeleton per thread: a skeleton is used by one thread.
    senders.emplace_back([&, s] {
      Provider own(this->service_, "1");
      for (int i = 0; i < kEach; ++i) {
        own.Send(s * kEach + i);
      }
    });
  }
  for (auto& sender : senders) {
    sender.join();
  }

  // The check waits until all 1000 have been taken, so the handler has had every chance to overlap
  // with itself.
  ASSERT_TRUE(WaitUntil([&] { return taken == kSenders * kEach; }));
  EXPECT_EQ(mostAtOnce.load(), 1);
}

TYPED_TEST_P(EventContract, BusySubscriptionsTakeTurnsWithTheOthers) {
  // More subscriptions than the platform has threads for receive handlers,
  // each sending itself the next sample from its handler: there is always a
  // sample waiting for every one of them.
  constexpr int kBusy = 8;
  std::atomic<bool> busy{true};
  // The vectors are declared after busy, so busy outlives every handler; busyConsumers is
  // destroyed first, so consumers whose handlers send on a provider go before that provider.
  std::vector<std::unique_ptr<Provider>> busyProviders;
  std::vector<std::unique_ptr<Consumer>> busyConsumers;
  for (int i = 0; i < kBusy; ++i) {
    const auto service = comtest::UniqueService();
    Provider* provider = busyProviders.emplace_back(std::make_unique<Provider>(service, "1")).get();
    Consumer* consumer = busyConsumers.emplace_back(std::make_unique<Consumer>(service, "1")).get();
    // Each handler takes its sample and, while busy is set, sends its own subscription a new one,
    // so a sample is always waiting for each of the eight.
    consumer->small.SetReceiveHandler([&busy, provider, consumer] {
      consumer->small.GetNewSamples([](auto) {});
      if (busy) {
        provider->Send(0);
      }
    });
    consumer->small.Subscribe(1);
    // The first sample starts each chain; after it the handlers feed themselves.
    provider->Send(0);
  }
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  sut.ReceiveWithHandler(1);

  provider.Send(1);
  const bool received = WaitUntil([&] { return sut.Received().size() == 1; });
  // Stops the chains whatever the outcome, so the busy handlers quiet down before the test ends.
  busy = false;

  EXPECT_TRUE(received) << "busy subscriptions kept every platform thread";
}

TYPED_TEST_P(EventContract, BlockedReceiveHandlersDoNotStopDiscovery) {
  // As many blocked receive handlers as the platform has threads for them.
  constexpr int kBlocked = 4;
  Provider provider(this->service_, "1");
  Gate gate;
  std::vector<std::unique_ptr<Consumer>> blocked;
  for (int i = 0; i < kBlocked; ++i) {
    // Every consumer subscribes to the same instance, so the one sample sent below reaches all
    // four and blocks each handler in the gate.
    Consumer* consumer = blocked.emplace_back(std::make_unique<Consumer>(this->service_, "1")).get();
    consumer->small.SetReceiveHandler([&gate, consumer] {
      gate.Enter();
      consumer->TakeAll();
    });
    consumer->small.Subscribe(1);
  }
  provider.Send(0);
  // All four handlers are in the gate before the search starts, so the search runs while every one
  // of them is blocked.
  ASSERT_TRUE(gate.AwaitEntered(kBlocked));
  const auto searched = comtest::UniqueService();
  Provider offered(searched, "7");
  FindRecorder recorder;
  std::atomic<bool> returned{false};
  FindServiceHandle handle;

  // On a thread of its own, so that the test ends (and the gate opens) even
  // when the search never reports.
  std::thread searcher([&] {
    handle = ProxyAdapter::StartFindService(recorder.Handler(), searched, this->anyPort_);
    returned = true;
  });
  const bool returnedWhileBlocked = WaitUntil([&] { return returned.load(); });
  // Copied before the gate opens, so only reports made while the handlers were blocked are
  // checked.
  const auto reportsWhileBlocked = recorder.Reports();
  gate.Open();
  searcher.join();
  // The handle is read only after join, when the search thread has written it.
  ProxyAdapter::StopFindService(handle);

  EXPECT_TRUE(returnedWhileBlocked);
  EXPECT_THAT(reportsWhileBlocked, ElementsAre(ElementsAre("7")));
}

TYPED_TEST_P(EventContract, EverySubscriberSharesTheOneSentRecord) {
  Provider provider(this->service_, "1");
  Consumer first(this->service_, "1");
  Consumer second(this->service_, "1");
  first.small.Subscribe(1);
  second.small.Subscribe(1);
  const comtest::Small* seenByFirst = nullptr;
  const comtest::Small* seenBySecond = nullptr;
  // Keeping the first consumer's pointer past its callback shows the shared record stays alive
  // after the second consumer has also taken it.
  ara::com::SamplePtr<const comtest::Small> keptByFirst;

  provider.Send(7);
  first.small.GetNewSamples([&](ara::com::SamplePtr<const comtest::Small> sample) {
    seenByFirst = sample.Get();
    keptByFirst = std::move(sample);
  });
  second.small.GetNewSamples([&](ara::com::SamplePtr<const comtest::Small> sample) { seenBySecond = sample.Get(); });

  ASSERT_NE(seenByFirst, nullptr);
  // The same address for both consumers means one record was delivered, not a copy for each.
  EXPECT_EQ(seenByFirst, seenBySecond);
  EXPECT_EQ(keptByFirst->value, 7);
}

TYPED_TEST_P(EventContract, SendIsRefusedWhileTheInstanceIsNotOffered) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  sut.small.Subscribe(10);
  // The instance is withdrawn after the subscription, so Send must fail with kServiceNotOffered
  // and nothing reaches the consumer.
  provider.adapter.StopOfferService();

  auto result = provider.small.Send(provider.small.Allocate());
  sut.TakeAll();

  ASSERT_FALSE(result.HasValue());
  EXPECT_EQ(result.Error(), ara::com::ComErrc::kServiceNotOffered);
  EXPECT_THAT(sut.Received(), IsEmpty());
}

TYPED_TEST_P(EventContract, AnEmptySampleIsIgnored) {
  Provider provider(this->service_, "1");
  Consumer sut(this->service_, "1");
  sut.small.Subscribe(10);

  // A default-constructed pointer holds no sample; the send still succeeds but delivers nothing.
  auto result = provider.small.Send(ara::com::SampleAllocateePtr<comtest::Small>());
  sut.TakeAll();

  EXPECT_TRUE(result.HasValue());
  EXPECT_THAT(sut.Received(), IsEmpty());
}

TYPED_TEST_P(EventContract, AllocateGivesADefaultRecord) {
  Provider provider(this->service_, "1");

  auto sample = provider.list.Allocate();

  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->kind, 0);
  EXPECT_TRUE(sample->items.empty());
  EXPECT_EQ(sample->scale, 0.0);
}

TYPED_TEST_P(EventContract, InitializeRefusesASecondRecordTypeOnOneEventId) {
  Provider provider(this->service_, "1");
  // Built on the provider's own skeleton with the id of its Small event but the WithList type, so
  // initializing it must fail with kWrongPayloadType.
  ara::com::runtime::SkeletonEvent<comtest::WithList> clash(provider.adapter.GetSkeleton(), comtest::kSmallEventId,
                                                            this->service_, ara::com::InstanceIdentifier("1"));

  auto result = clash.Initialize();

  ASSERT_FALSE(result.HasValue());
  EXPECT_EQ(result.Error(), ara::com::ComErrc::kWrongPayloadType);
}

TYPED_TEST_P(EventContract, SamplesOfAnotherRecordTypeAreNotHandedOut) {
  Provider provider(this->service_, "1");
  Consumer consumer(this->service_, "1");
  // A proxy event of type Small on the id of the WithList event; the WithList sample sent on that
  // id must be counted as none handed out, and the callback must never run.
  ara::com::runtime::ProxyEvent<comtest::Small> sut(consumer.adapter.GetProxy(), comtest::kListEventId,
                                                    consumer.adapter.GetHandle(),
                                                    consumer.adapter.GetServiceInterfaceInfo());
  sut.Subscribe(10);

  provider.list.Send(provider.list.Allocate());
  auto taken = sut.GetNewSamples([](auto) { ADD_FAILURE() << "a WithList handed out as Small"; });

  ASSERT_TRUE(taken.HasValue());
  EXPECT_EQ(taken.Value(), 0u);
}

TYPED_TEST_P(EventContract, EventOperationsWithoutSubscriptionAreHarmless) {
  Consumer sut(this->service_, "1");

  sut.small.UnsetReceiveHandler();
  sut.small.Unsubscribe();
  auto taken = sut.small.GetNewSamples([](auto) {});
  // A count of 0 is refused with kMaxSamplesExceeded, and the consumer stays unsubscribed.
  auto refused = sut.small.Subscribe(0);

  EXPECT_FALSE(sut.small.IsSubscribed());
  ASSERT_FALSE(taken.HasValue());
  EXPECT_EQ(taken.Error(), ara::com::ComErrc::kNotSubscribed);
  ASSERT_FALSE(refused.HasValue());
  EXPECT_EQ(refused.Error(), ara::com::ComErrc::kMaxSamplesExceeded);
}

TYPED_TEST_P(EventContract, ConcurrentSendsSubscriptionsAndSearchesAreSafe) {
  Provider provider(this->service_, "1");
  Consumer steady(this->service_, "1");
  steady.ReceiveWithHandler(5);
  std::atomic<bool> running{true};
  std::vector<std::thread> threads;
  // Two more senders on the same instance, each with its own Provider, since a skeleton is used by
  // one thread.
  for (int s = 0; s < 2; ++s) {
    threads.emplace_back([&] {
      Provider own(this->service_, "1");
      for (int i = 0; running; ++i) {
        own.Send(i);
      }
    });
  }
  // Three threads keep making consumers, subscribing, unsubscribing and subscribing again, each
  // destroyed at the end of its pass.
  for (int c = 0; c < 3; ++c) {
    threads.emplace_back([&] {
      while (running) {
        Consumer churn(this->service_, "1");
        churn.ReceiveWithHandler(3);
        churn.small.Unsubscribe();
        churn.small.Subscribe(2);
      }
    });
  }
  // One thread keeps searching while it offers and withdraws instance "2" of the same service.
  threads.emplace_back([&] {
    while (running) {
      FindRecorder recorder;
      auto handle = ProxyAdapter::StartFindService(recorder.Handler(), this->service_, this->anyPort_);
      Provider extra(this->service_, "2");
      ProxyAdapter::StopFindService(handle);
    }
  });

  const std::size_t before = steady.Received().size();
  // The steady consumer must keep receiving through all of this; running is cleared afterwards, so
  // every thread ends and is joined even when the wait fails.
  EXPECT_TRUE(WaitUntil([&] { return steady.Received().size() > before + 500; }));
  running = false;
  for (auto& thread : threads) {
    thread.join();
  }
}

// Must name every test defined with TYPED_TEST_P for this suite above; gtest reports a test that
// is defined but not listed.
REGISTER_TYPED_TEST_SUITE_P(DiscoveryContract, FindHandlerHasRunBeforeStartFindServiceReturns,
                            FindHandlerRunsOnPlatformThread, FindHandlerReportsEveryChangeOfTheOfferedInstances,
                            NoFindHandlerCallAfterStopFindServiceReturned, StopFindServiceWaitsForTheRunningHandlerCall,
                            StopFindServiceFromInsideTheHandlerEndsTheSearch,
                            AnInstanceChangingFasterThanAHandlerCallDoesNotHoldUpOtherSearches,
                            StartFindServiceReturnsWhileItsOwnInstancesKeepChanging,
                            SearchWithoutConfiguredSpecifierAcceptsEveryInstance);
// The event suite's tests, listed in the order they are defined above.
REGISTER_TYPED_TEST_SUITE_P(EventContract, SubscriptionKeepsTheNewestSamplesInArrivalOrder,
                            SubscribingAgainChangesHowManySamplesAreKeptAndKeepsThoseKept,
                            GetNewSamplesHandsAtMostTheAskedNumber, ReceiveHandlerGetsEverySampleInOrder,
                            SubscriptionSurvivesAProviderRestart, NoReceiveHandlerCallAfterUnsetReceiveHandlerReturned,
                            NoReceiveHandlerCallAfterTheProxyEventIsGone, ReceiveHandlerNeverRunsTwiceAtOnce,
                            BusySubscriptionsTakeTurnsWithTheOthers, BlockedReceiveHandlersDoNotStopDiscovery,
                            EverySubscriberSharesTheOneSentRecord, SendIsRefusedWhileTheInstanceIsNotOffered,
                            AnEmptySampleIsIgnored, AllocateGivesADefaultRecord,
                            InitializeRefusesASecondRecordTypeOnOneEventId, SamplesOfAnotherRecordTypeAreNotHandedOut,
                            EventOperationsWithoutSubscriptionAreHarmless,
                            ConcurrentSendsSubscriptionsAndSearchesAreSafe);

}  // namespace contract

#endif  // TESTS_COM_PUB_SUB_CONTRACT_H_

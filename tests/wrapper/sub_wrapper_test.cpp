// Tests of the generic subscriber on the platform's test binding: binding
// rules, event call order, sample hand-over, Destroy and log records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ap-cm-wrapper/sub/SubWrapper.h"
#include "ara/com/runtime/binding.h"
#include "ara/com/testing/test_binding.h"
#include "ara/log/logging.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"
#include "wrapper_test_support.h"

namespace {

using tavrin::ap::sample::DPCService;
using tavrin::ap::sample::proxy::DPCServiceProxy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VedEvent = tavrin::ap::sample::proxy::events::VED4DPCEvent;

// Port path passed to the subscriber; Init's search uses it as given.
const std::string kPort = "dpc_sm/dpc_sm/VED2SMRPort";
const std::string& kService = wrapper_test::ServiceText();
const std::string kEventId = "55898";  // VED4DPCEvent

// Keeps the longitudinal velocity of every sample handed over, in order.
class RecordingSink final : public SubDataWrapper<dpc::VED4DPC> {
 public:
  // The mutex keeps the test thread's reads in Velocities from racing with appends made as samples
  // are handed over.
  void Process(ara::com::SamplePtr<const dpc::VED4DPC>* ptr) override {
    std::lock_guard<std::mutex> lock(mutex_);
    velocities_.push_back(ptr->Get()->LongitudinalVelocity);
  }
  // Returns a copy taken under the lock, so callers can iterate without holding it.
  std::vector<float> Velocities() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return velocities_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<float> velocities_;
};

// Journal of the receive-handler calls: "call" at each call's look-up of the
// event, then one entry per sample handed over. Holds the hand-over of a
// sample with velocity 0 until Open, so that what is sent meanwhile is
// pending together at the next call; whoever holds it opens it before the
// subscriber is destroyed, whatever the test's outcome.
class ReceiveJournal final : public SubDataWrapper<dpc::VED4DPC> {
 public:
  // A null sample is logged as "empty". A velocity of 0 blocks here until Open; wait releases the
  // lock while blocked, so NoteCall, Held and Entries still work in the meantime.
  void Process(ara::com::SamplePtr<const dpc::VED4DPC>* ptr) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const dpc::VED4DPC* sample = ptr->Get();
    // The int cast makes 1.0F read "1", which is the form the expectations use.
    entries_.push_back(sample != nullptr ? std::to_string(static_cast<int>(sample->LongitudinalVelocity)) : "empty");
    if (sample != nullptr && sample->LongitudinalVelocity == 0.0F) {
      // Set under the lock before blocking, so once Held returns true, this hand-over is blocked
      // or about to block.
      held_ = true;
      opened_.wait(lock, [this] { return open_; });
    }
  }
  void NoteCall() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back("call");
  }
  bool Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // The flag is set under the lock and the waiter's predicate checks it, so an Open that comes
  // before the wait is not missed. open_ is never reset, so after Open no later zero sample
  // blocks.
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  std::vector<std::string> Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // Clears only the entries; held_ and open_ keep their values.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  std::vector<std::string> entries_;
  bool held_ = false;
  bool open_ = false;
};

// A subscriber on VED4DPCEvent whose find-service handler the test calls
// directly, so that every report is handled before the call returns.
// `onGetEvent` runs at every look-up of the event: once per receive-handler
// call, and at the binding and Destroy.
class TestSubscriber final : public SubWrapper<DPCServiceProxy, VedEvent, dpc::VED4DPC> {
 public:
  // Fixes the port to kPort and the instance text to "1", and passes maxSampleCount on to the
  // subscription.
  TestSubscriber(SubDataWrapper<dpc::VED4DPC>& sink, ara::log::Logger& log, uint32_t maxSampleCount = 10U,
                 std::function<void()> onGetEvent = nullptr)
      : SubWrapper(sink, kPort, log, "1", maxSampleCount), onGetEvent_(std::move(onGetEvent)) {}
  // As every subscriber's most derived class does.
  ~TestSubscriber() override { DestroyUnlessDone(); }

  // The receive handler's work, for a call that the platform would not make.
  using SubWrapper::Callback;

  // Builds one handle per id, in the given order, and hands them straight to the availability
  // callback on this thread, so any binding is done by the time Report returns.
  void Report(const std::vector<std::string>& instanceIds) {
    ara::com::ServiceHandleContainer<DPCServiceProxy::HandleType> handles;
    for (const auto& id : instanceIds) {
      handles.emplace_back(DPCService::ServiceIdentifier, ara::com::InstanceIdentifier(id));
    }
    ServiceAvailabilityCallback(std::move(handles), ara::com::FindServiceHandle());
  }
  // Bound means a proxy has been created; the Destroy test below shows it stays non-null after
  // Destroy.
  bool IsBound() const { return _proxy != nullptr; }

 private:
  // Dereferences _proxy, so it is only called once bound; the hook runs first so every look-up is
  // noted.
  VedEvent& GetEvent() override {
    if (onGetEvent_) {
      onGetEvent_();
    }
    return _proxy->VED4DPCEvent;
  }

  const std::function<void()> onGetEvent_;
};

// rfind with position 0 only matches at the start, so this keeps the calls that begin with prefix;
// "ProxyAdapter(" matches "ProxyAdapter(" + kService + ", 1)".
std::vector<std::string> CallsMatching(const ara::com::testing::TestBinding& platform, const std::string& prefix) {
  std::vector<std::string> result;
  for (const auto& call : platform.Calls()) {
    if (call.rfind(prefix, 0) == 0) {
      result.push_back(call);
    }
  }
  return result;
}

class SubWrapperTest : public ::testing::Test {
 protected:
  ara::com::testing::TestBinding platform;
  ara::log::testing::ScopedLogCapture capture;
  RecordingSink sink;
};

TEST_F(SubWrapperTest, ConstructorLogsCreatedRecordAndCallsNoPlatformOperation) {
  TestSubscriber sut(sink, wrapper_test::TestLog());

  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAre("info|SubWrapper|Proxy for: " + kPort + " created"));
  ASSERT_EQ(capture.Sink().Size(), 1U);
  EXPECT_THAT(capture.Sink().Records()[0].file, ::testing::EndsWith("SubWrapper.h"));
  EXPECT_THAT(platform.Calls(), IsEmpty());
  EXPECT_FALSE(sut.IsBound());
}

TEST_F(SubWrapperTest, InitSearchesByPortPathAndLogsTwoRecords) {
  TestSubscriber sut(sink, wrapper_test::TestLog());
  capture.Sink().Clear();

  sut.Init();

  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()),
              ElementsAre("info|Init|Initializing Proxy for: " + kPort, "info|Init|Searching for services..."));
  // The search is started by service and port path only; no instance id appears in it.
  EXPECT_THAT(platform.Calls(), ElementsAre("StartFindService(" + kService + ", " + kPort + ")"));
  // Ends the search before the subscriber goes out of scope.
  sut.Destroy();
}

TEST_F(SubWrapperTest, BindsOnlyToAnIdentifierTextEqualToOne) {
  struct Case {
    std::vector<std::string> reported;
    bool binds;
  };
  // Only the exact text "1" binds: "10", "01", surrounding spaces, a newline or an empty id do
  // not. A report binds if any of its handles matches, as {"2", "1"} shows.
  const std::vector<Case> cases = {
      {{"1"}, true},   {{"2", "1"}, true}, {{}, false},     {{"2"}, false}, {{"10"}, false},
      {{"01"}, false}, {{" 1"}, false},    {{"1 "}, false}, {{""}, false},  {{"1\n"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reported));
    platform.ClearCalls();
    capture.Sink().Clear();
    {
      TestSubscriber sut(sink, wrapper_test::TestLog());
      // Cleared again after construction, so a binding case counts exactly one record, the
      // proxy-created one.
      capture.Sink().Clear();

      sut.Report(c.reported);

      EXPECT_EQ(sut.IsBound(), c.binds);
      EXPECT_EQ(platform.CountCalls("ProxyAdapter(" + kService + ", 1)"), c.binds ? 1U : 0U);
      EXPECT_EQ(CallsMatching(platform, "ProxyAdapter(").size(), c.binds ? 1U : 0U);
      EXPECT_EQ(capture.Sink().Size(), c.binds ? 1U : 0U);
    }
  }
}

TEST_F(SubWrapperTest, FirstMatchingHandleWinsAndLaterReportsChangeNothing) {
  TestSubscriber sut(sink, wrapper_test::TestLog());
  capture.Sink().Clear();

  // The duplicate "1" still yields one proxy: the first match binds, and the rest of the report is
  // ignored.
  sut.Report({"2", "1", "1"});
  const auto callsAfterBinding = platform.Calls();
  sut.Report({"1"});
  sut.Report({});
  sut.Report({"2"});
  sut.Report({"3", "1"});

  EXPECT_TRUE(sut.IsBound());
  EXPECT_EQ(CallsMatching(platform, "ProxyAdapter(").size(), 1U);
  EXPECT_EQ(platform.CountCalls("Subscribe(" + kEventId + ", 10)"), 1U);
  // Once bound, later reports add no platform call at all, whether or not they contain "1".
  EXPECT_EQ(platform.Calls(), callsAfterBinding);
  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()),
              ElementsAre("info|ServiceAvailabilityCallback|Created Proxy for: " + kPort));
}

TEST_F(SubWrapperTest, BindingSetsReceiveHandlerBeforeSubscribingWithConfiguredCount) {
  TestSubscriber sut(sink, wrapper_test::TestLog());

  sut.Report({"1"});

  // Prefix "S" selects the handler and subscribe calls; the handler must be set before
  // subscribing, and the subscription uses the count of 10.
  EXPECT_THAT(CallsMatching(platform, "S"),
              ElementsAre("SetReceiveHandler(" + kEventId + ")", "Subscribe(" + kEventId + ", 10)"));
}

TEST_F(SubWrapperTest, InstanceOneFoundByTheSearchIsBound) {
  // Instances are queued on the binding before Init, so the search itself reports "7" and "1" and
  // binds to "1".
  platform.ReportInstances(DPCService::ServiceIdentifier, {"7", "1"});
  TestSubscriber sut(sink, wrapper_test::TestLog());

  sut.Init();

  // The search's report arrives asynchronously, so the test waits for the resulting Subscribe
  // call.
  ASSERT_TRUE(platform.WaitForCall("Subscribe(" + kEventId + ", 10)"));
  EXPECT_EQ(platform.CountCalls("ProxyAdapter(" + kService + ", 1)"), 1U);
  sut.Destroy();
}

TEST_F(SubWrapperTest, SamplesReachTheSinkInDeliveryOrder) {
  // The provider offers instance "1" before the report, so the bound proxy receives what it sends.
  tavrin::ap::sample::skeleton::DPCServiceSkeleton provider(ara::com::InstanceIdentifier("1"),
                                                            ara::com::MethodCallProcessingMode::kEvent);
  provider.OfferService();
  TestSubscriber sut(sink, wrapper_test::TestLog());
  sut.Report({"1"});
  ASSERT_TRUE(sut.IsBound());

  for (float velocity : {1.0F, 2.0F, 3.0F}) {
    dpc::VED4DPC sample;
    sample.LongitudinalVelocity = velocity;
    provider.VED4DPCEvent.Send(sample);
  }

  ASSERT_TRUE(wrapper_test::WaitUntil([&] { return sink.Velocities().size() >= 3U; }));
  EXPECT_THAT(sink.Velocities(), ElementsAre(1.0F, 2.0F, 3.0F));
  sut.Destroy();
}

// A subscriber bound to an offered instance "1", with a journal of its
// receive-handler calls in place of a plain sink.
class SubWrapperReceiveTest : public SubWrapperTest {
 protected:
  // Offering before Report lets the binding connect to a live provider.
  void SetUp() override {
    provider.OfferService();
    sut.Report({"1"});
    ASSERT_TRUE(sut.IsBound());
    // Clearing the journal drops the "call" entries that binding's own GetEvent look-ups added.
    journal.Clear();  // the binding's own look-ups
  }
  // A held hand-over ends first: Destroy waits for the receive handler.
  void TearDown() override {
    // Without this, a hand-over still held would block Destroy forever.
    journal.Open();
    sut.Destroy();
  }

  void Send(float velocity) {
    dpc::VED4DPC sample;
    sample.LongitudinalVelocity = velocity;
    provider.VED4DPCEvent.Send(sample);
  }

  // sut is declared last, so it is built after, and destroyed before, the journal it refers to and
  // the provider.
  tavrin::ap::sample::skeleton::DPCServiceSkeleton provider{ara::com::InstanceIdentifier("1"),
                                                            ara::com::MethodCallProcessingMode::kEvent};
  ReceiveJournal journal;
  // The hook adds a "call" entry at each event look-up.
  TestSubscriber sut{journal, wrapper_test::TestLog(), 10U, [this] { journal.NoteCall(); }};
};

TEST_F(SubWrapperReceiveTest, OneReceiveCallHandsOverEveryPendingSampleInDeliveryOrder) {
  // The first call holds its only sample while three more arrive.
  Send(0.0F);
  // The first receive call is now blocked on the 0 sample, so the next three sends pile up as
  // pending.
  ASSERT_TRUE(wrapper_test::WaitUntil([&] { return journal.Held(); }));
  for (float velocity : {1.0F, 2.0F, 3.0F}) {
    Send(velocity);
  }
  journal.Open();

  EXPECT_TRUE(wrapper_test::WaitUntil([&] { return journal.Entries().size() >= 6U; }));
  // Trace: the call for 0, then a single further call that hands over 1, 2 and 3, for six entries
  // in all.
  EXPECT_THAT(journal.Entries(), ElementsAre("call", "0", "call", "1", "2", "3"));
}

TEST_F(SubWrapperReceiveTest, ReceiveCallWithNothingPendingHandsOverNothing) {
  Send(4.0F);
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    const auto entries = journal.Entries();
    return !entries.empty() && entries.back() == "4";
  }));
  journal.Clear();

  // A direct call with nothing pending makes the look-up but hands over no sample, because 4 was
  // already handed over.
  sut.Callback();

  EXPECT_THAT(journal.Entries(), ElementsAre("call"));
}

TEST_F(SubWrapperTest, DestroyBeforeBindingOnlyEndsTheSearch) {
  TestSubscriber sut(sink, wrapper_test::TestLog());
  sut.Init();
  platform.ClearCalls();
  capture.Sink().Clear();

  sut.Destroy();

  // Before any binding, Destroy makes only the stop-search call, and it logs its start and end.
  EXPECT_THAT(platform.Calls(), ElementsAre("StopFindService"));
  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()),
              ElementsAre("info|Destroy|Destroying Proxy for: " + kPort, "info|Destroy|Destroyed Proxy for: " + kPort));
}

TEST_F(SubWrapperTest, DestroyAfterBindingUnsubscribesThenEndsTheSearch) {
  TestSubscriber sut(sink, wrapper_test::TestLog());
  sut.Init();
  sut.Report({"1"});
  platform.ClearCalls();

  sut.Destroy();

  // Expected order: check the subscription, drop the handler, unsubscribe, and only then stop the
  // search.
  EXPECT_THAT(platform.Calls(), ElementsAre("IsSubscribed(" + kEventId + ")", "UnsetReceiveHandler(" + kEventId + ")",
                                            "Unsubscribe(" + kEventId + ")", "StopFindService"));
  // Destroy leaves the proxy in place.
  EXPECT_TRUE(sut.IsBound());
}

TEST_F(SubWrapperTest, DestroySkipsUnsubscribingAnEventThatIsNotSubscribed) {
  // The platform refuses a subscription that could keep no sample.
  TestSubscriber sut(sink, wrapper_test::TestLog(), 0U);
  sut.Report({"1"});
  platform.ClearCalls();

  sut.Destroy();

  EXPECT_THAT(platform.Calls(), ElementsAre("IsSubscribed(" + kEventId + ")", "StopFindService"));
}

// Reports the instance "1" to the subscriber when the search is being stopped,
// as a report handled concurrently with Destroy does, and keeps every call.
class LateReport final : public ara::com::runtime::CallObserver {
 public:
  explicit LateReport(TestSubscriber& subscriber) : subscriber_(subscriber) {}
  // Records every call. On the first StopFindService, it reports "1" after releasing the lock,
  // because the report's own platform calls come back into OnCall and would otherwise need the
  // lock again; reported_ limits this to one report.
  void OnCall(const std::string& call) override {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(call);
      report = call == "StopFindService" && !reported_;
      reported_ = reported_ || report;
    }
    if (report) {
      subscriber_.Report({"1"});
    }
  }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  TestSubscriber& subscriber_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  bool reported_ = false;
};

// On the in-process binding, with no test binding in the way of the observer.
TEST(SubWrapperLateReportTest, DestroyUnsubscribesWhatAReportBoundWhileTheSearchWasStopping) {
  // No TestBinding is built here, so calls go to the in-process binding, where the observer sees
  // them.
  ara::log::testing::ScopedLogCapture capture;
  RecordingSink sink;
  TestSubscriber sut(sink, wrapper_test::TestLog());
  sut.Init();
  auto observer = std::make_shared<LateReport>(sut);
  ara::com::runtime::SetCallObserver(observer);

  sut.Destroy();
  // Detached before the test ends, so later platform calls no longer reach the observer, which
  // refers to sut.
  ara::com::runtime::SetCallObserver(nullptr);

  ASSERT_TRUE(sut.IsBound());
  EXPECT_THAT(observer->Calls(),
              ::testing::IsSupersetOf({"Subscribe(" + kEventId + ", 10)", "UnsetReceiveHandler(" + kEventId + ")",
                                       "Unsubscribe(" + kEventId + ")"}));
  const auto calls = observer->Calls();
  // The search for Unsubscribe starts at the late Subscribe, so only an unsubscribe made after
  // that subscription passes.
  const auto subscribed = std::find(calls.begin(), calls.end(), "Subscribe(" + kEventId + ", 10)");
  EXPECT_NE(std::find(subscribed, calls.end(), "Unsubscribe(" + kEventId + ")"), calls.end())
      << "the late subscription is left in place";
}

}  // namespace

// The test binding itself: its call log, its injected faults and its
// announced instances, as the generated-code and wrapper tests rely on them.
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/testing/test_binding.h"
#include "com_test_support.h"

namespace {

using ara::com::InstanceIdentifier;
using ara::com::MethodCallProcessingMode;
using ara::com::runtime::ProxyAdapter;
using ara::com::runtime::SkeletonAdapter;
using ara::core::InstanceSpecifier;
using comtest::FindRecorder;
using comtest::WaitUntil;
using ::testing::ElementsAre;

// Each test gets a fresh TestBinding in `sut_`, and it must stay the only one:
// OnlyOneMayExistAtATime shows that building a second one while this one lives throws
// std::logic_error. Tests that need the binding to come and go, such as TestBindingLifetime, do
// not use this fixture.
class TestBindingTest : public ::testing::Test {
 protected:
  ara::com::testing::TestBinding sut_;
  const ara::com::ServiceIdentifierType service_ = comtest::UniqueService();
  // Built from `service_`, so it must stay declared after it: members are initialised in
  // declaration order. It is the text the binding writes into log entries such as
  // "SkeletonAdapter(<service>, 3, kEvent)".
  const std::string serviceText_{service_.toString()};
};

// Takes the E2E error callbacks given to RegisterE2EErrorHandler as a member pointer plus object.
// Each delivered report is kept, so a test can check both how often the handler was reached and
// with what arguments.
struct Skeleton {
  void E2EErrorHandler(ara::com::e2e::E2EErrorCode code, ara::com::e2e::DataID id,
                       ara::com::e2e::MessageCounter counter) {
    reports.push_back({code, id, counter});
  }
  struct Report {
    ara::com::e2e::E2EErrorCode code;
    ara::com::e2e::DataID id;
    ara::com::e2e::MessageCounter counter;
  };
  std::vector<Report> reports;
};

// Expects one log entry per adapter or event call, in call order. At the closing brace the locals
// are destroyed in reverse order, so ~SkeletonEvent(44931) comes before ~SkeletonEvent(2052), and
// ~SkeletonAdapter comes last.
TEST_F(TestBindingTest, LogsTheSkeletonCallsInOrder) {
  {
    SkeletonAdapter adapter(service_, InstanceIdentifier("3"), MethodCallProcessingMode::kEvent);
    ara::com::runtime::SkeletonEvent<comtest::Small> first(adapter.GetSkeleton(), 2052, service_,
                                                           InstanceIdentifier("3"));
    ara::com::runtime::SkeletonEvent<comtest::WithList> second(adapter.GetSkeleton(), 44931, service_,
                                                               InstanceIdentifier("3"));
    // The value read back feeds the setter. The expected "SetMethodThreadNumber(1, 1024)" means
    // the binding answers 1 when no answer was set.
    adapter.SetMethodThreadNumber(adapter.GetMethodThreadNumber(0), 1024);
    first.Initialize();
    second.Initialize();
    Skeleton skeleton;
    adapter.RegisterE2EErrorHandler(&Skeleton::E2EErrorHandler, skeleton);
    adapter.OfferService();
    // Allocate and Send both log the id 2052. The second event never sends, so "Allocate(44931)"
    // must not appear.
    first.Send(first.Allocate());
    adapter.StopOfferService();
  }

  // Checked after the block has closed, so that the destructor entries are already in the log.
  EXPECT_THAT(sut_.Calls(),
              ElementsAre("SkeletonAdapter(" + serviceText_ + ", 3, kEvent)", "SkeletonEvent(2052)",
                          "SkeletonEvent(44931)", "GetMethodThreadNumber(0)", "SetMethodThreadNumber(1, 1024)",
                          "Initialize(2052)", "Initialize(44931)", "RegisterE2EErrorHandler", "OfferService",
                          "Allocate(2052)", "Send(2052)", "StopOfferService", "~SkeletonEvent(44931)",
                          "~SkeletonEvent(2052)", "~SkeletonAdapter"));
}

TEST_F(TestBindingTest, LogsTheProxyCallsInOrder) {
  const InstanceSpecifier specifier("test/Port");
  // Started before the scope and stopped after it, so the find entries bracket the whole proxy
  // lifetime in the log.
  const auto handle = ProxyAdapter::StartFindService([](auto, auto) {}, service_, specifier);
  {
    ProxyAdapter adapter(service_, ara::com::HandleType(service_, InstanceIdentifier("1")));
    ara::com::runtime::ProxyEvent<comtest::Small> event(adapter.GetProxy(), 2052, adapter.GetHandle(),
                                                        adapter.GetServiceInterfaceInfo());
    event.SetReceiveHandler([] {});
    event.Subscribe(10);
    // IsSubscribed is logged as well. The expected log needs it to answer true after
    // Subscribe(10); otherwise the last two calls would be missing.
    if (event.IsSubscribed()) {
      event.UnsetReceiveHandler();
      event.Unsubscribe();
    }
  }
  ProxyAdapter::StopFindService(handle);

  EXPECT_THAT(sut_.Calls(),
              ElementsAre("StartFindService(" + serviceText_ + ", test/Port)", "ProxyAdapter(" + serviceText_ + ", 1)",
                          "ProxyEvent(2052)", "SetReceiveHandler(2052)", "Subscribe(2052, 10)", "IsSubscribed(2052)",
                          "UnsetReceiveHandler(2052)", "Unsubscribe(2052)", "~ProxyEvent(2052)", "~ProxyAdapter",
                          "StopFindService"));
}

TEST_F(TestBindingTest, RefusesTheMethodThreadNumberWhenAsked) {
  SkeletonAdapter adapter(service_, InstanceIdentifier("3"), MethodCallProcessingMode::kEvent);
  // Sets what GetMethodThreadNumber returns. Before the refusal below is set, the setter still
  // succeeds with the same arguments.
  sut_.SetMethodThreadNumberAnswer(4);
  EXPECT_EQ(adapter.GetMethodThreadNumber(0), 4);
  EXPECT_TRUE(adapter.SetMethodThreadNumber(4, 1024));

  sut_.RefuseSetMethodThreadNumber();

  EXPECT_FALSE(adapter.SetMethodThreadNumber(4, 1024));
}

TEST_F(TestBindingTest, FailsInitializeOfTheChosenEventOnly) {
  // Injected before the adapter and its events exist, and keyed by event id. Only event 44931
  // fails, and its error keeps both the code and the support data 17.
  sut_.FailInitialize(44931, ara::com::MakeErrorCode(ara::com::ComErrc::kNetworkBindingFailure, 17));
  SkeletonAdapter adapter(service_, InstanceIdentifier("3"), MethodCallProcessingMode::kEvent);
  ara::com::runtime::SkeletonEvent<comtest::Small> healthy(adapter.GetSkeleton(), 2052, service_,
                                                           InstanceIdentifier("3"));
  ara::com::runtime::SkeletonEvent<comtest::WithList> failing(adapter.GetSkeleton(), 44931, service_,
                                                              InstanceIdentifier("3"));

  auto good = healthy.Initialize();
  auto bad = failing.Initialize();

  EXPECT_TRUE(good.HasValue());
  ASSERT_FALSE(bad.HasValue());
  EXPECT_EQ(bad.Error(), ara::com::ComErrc::kNetworkBindingFailure);
  EXPECT_EQ(bad.Error().SupportData(), 17);
}

TEST_F(TestBindingTest, RaisesEndToEndErrorsThroughTheRegisteredHandler) {
  Skeleton skeleton;
  // Held in a unique_ptr so that reset() can destroy the adapter mid-test, which shows that the
  // handler stops being reached once its adapter is gone.
  auto adapter = std::make_unique<SkeletonAdapter>(service_, InstanceIdentifier("3"), MethodCallProcessingMode::kEvent);
  adapter->RegisterE2EErrorHandler(&Skeleton::E2EErrorHandler, skeleton);
  const InstanceIdentifier other("4");

  // The count is how many handlers were reached: 1 here, for the adapter of instance "3". For
  // instance "4" nothing is registered, so the count is 0. After reset() it is 0 again, so
  // `reports` holds exactly one entry.
  const std::size_t called = sut_.RaiseE2EError(ara::com::e2e::E2EErrorCode::kWrongSequence, {7, 8}, 42);
  const std::size_t calledForOther = sut_.RaiseE2EError(ara::com::e2e::E2EErrorCode::kError, {1}, 1, &other);
  adapter.reset();
  const std::size_t calledAfterDestruction = sut_.RaiseE2EError(ara::com::e2e::E2EErrorCode::kError, {1}, 1);

  EXPECT_EQ(called, 1u);
  EXPECT_EQ(calledForOther, 0u);
  EXPECT_EQ(calledAfterDestruction, 0u);
  ASSERT_EQ(skeleton.reports.size(), 1u);
  EXPECT_EQ(skeleton.reports[0].code, ara::com::e2e::E2EErrorCode::kWrongSequence);
  EXPECT_THAT(skeleton.reports[0].id, ElementsAre(7u, 8u));
  EXPECT_EQ(skeleton.reports[0].counter, 42u);
}

TEST_F(TestBindingTest, ReportsAnnouncedInstancesInPlaceOfTheOfferedOnes) {
  // The offered instance "5" is reported right away: the assertion right after StartFindService
  // does not wait.
  comtest::Provider offered(service_, "5");
  FindRecorder recorder;
  const auto handle = ProxyAdapter::StartFindService(recorder.Handler(), service_, InstanceSpecifier("test/Port"));
  ASSERT_THAT(recorder.Last(), ElementsAre("5"));

  // Announced instances replace the offered ones as given, keeping order and duplicates. They
  // arrive asynchronously, hence WaitUntil. Clearing them brings "5" back.
  sut_.ReportInstances(service_, {"2", "1", "1"});
  ASSERT_TRUE(WaitUntil([&] { return recorder.Last() == std::vector<std::string>{"2", "1", "1"}; }));
  sut_.ClearReportedInstances(service_);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Last() == std::vector<std::string>{"5"}; }));

  ProxyAdapter::StopFindService(handle);
}

TEST_F(TestBindingTest, WaitsForACallMadeOnAnotherThread) {
  comtest::Provider provider(service_, "1");
  comtest::Consumer consumer(service_, "1");
  consumer.small.Subscribe(1);
  // The receive handler unsubscribes from the platform thread.
  consumer.small.SetReceiveHandler([&] { consumer.small.Unsubscribe(); });

  provider.Send(1);

  // Unsubscribe happens in the receive handler on another thread, so the test waits for the log
  // entry instead of reading the log at once. CountCalls then shows that Subscribe was logged
  // exactly once.
  EXPECT_TRUE(sut_.WaitForCall("Unsubscribe(2052)"));
  EXPECT_EQ(sut_.CountCalls("Subscribe(2052, 1)"), 1u);
}

TEST_F(TestBindingTest, OnlyOneMayExistAtATime) {
  EXPECT_THROW(ara::com::testing::TestBinding second, std::logic_error);
}

// No fixture here: this test owns its binding. Provider "early" exists only while the binding
// does; once it is reset, a find reports only "2", the provider made after it.
TEST(TestBindingLifetime, ConfiguredBindingsServeAgainAfterItIsGone) {
  const auto service = comtest::UniqueService();
  auto binding = std::make_unique<ara::com::testing::TestBinding>();
  comtest::Provider early(service, "1");
  binding.reset();

  comtest::Provider late(service, "2");
  FindRecorder recorder;
  const auto handle = ProxyAdapter::StartFindService(recorder.Handler(), service, InstanceSpecifier("test/Port"));

  EXPECT_THAT(recorder.Last(), ElementsAre("2")) << "instances of the test binding are not seen any more";
  ProxyAdapter::StopFindService(handle);
}

}  // namespace

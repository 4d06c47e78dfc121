// Tests of the generic publisher on the platform's test binding: the error
// before Init, the skeleton it creates, a failed Init, one filled sample per
// Publish, and its log records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ap-cm-wrapper/pub/PubWrapper.h"
#include "ara/com/com_error_domain.h"
#include "ara/com/testing/test_binding.h"
#include "ara/log/logging.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"
#include "wrapper_test_support.h"

namespace {

using tavrin::ap::sample::skeleton::DPCServiceSkeleton;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using DecisionEvent = tavrin::ap::sample::skeleton::events::SM4DecisionEvent;

// The service's text form, as the test binding writes it inside its recorded calls.
const std::string& kService = wrapper_test::ServiceText();

// Fills each sample with an increasing drive mode and checks what it is
// handed: a sample at its defaults, just allocated and not yet sent.
class CheckingSource final : public PubDataWrapper<dpc::SM4Decision> {
 public:
  explicit CheckingSource(const ara::com::testing::TestBinding& platform) : platform_(platform) {}

  // The checks pin the call order. The platform's last call must be this publish's allocation, and
  // the sends so far must number one less than the calls; on the third call, for example, two
  // sends must already be recorded.
  void GetData(ara::com::SampleAllocateePtr<dpc::SM4Decision>& data) override {
    ++calls;
    // An ASSERT here returns only from GetData, not from the test.
    ASSERT_TRUE(data);
    EXPECT_EQ(wrapper_test::RecordText(*data), wrapper_test::RecordText(dpc::SM4Decision{}));
    const auto log = platform_.Calls();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Allocate(2052)");
    EXPECT_EQ(platform_.CountCalls("Send(2052)"), static_cast<size_t>(calls - 1));
    // Gives the first sample drive mode 1, the second 2, and so on, so the consumer can tell which
    // publish a sample came from.
    data->sm_drvmd = static_cast<uint8_t>(calls);
  }

  // Public, so that tests can check how many times Publish asked for data.
  int calls = 0;

 private:
  // Held by reference, so the binding must outlive the source; in the fixture, platform is
  // declared before source for that reason.
  const ara::com::testing::TestBinding& platform_;
};

class TestPublisher final : public PubWrapper<DPCServiceSkeleton, DecisionEvent, dpc::SM4Decision> {
 public:
  TestPublisher(PubDataWrapper<dpc::SM4Decision>& source, const std::string& name, ara::log::Logger& log)
      : PubWrapper(source, name, log) {}

 private:
  // _skeleton stays null until Init succeeds, as the constructor and failed-Init tests check, so
  // this accessor only works after a successful Init.
  DecisionEvent& GetEvent() override { return _skeleton->SM4DecisionEvent; }
};

// Members are built in declaration order: the binding first, then the log capture, then the source
// that refers to the binding.
class PubWrapperTest : public ::testing::Test {
 protected:
  ara::com::testing::TestBinding platform;
  ara::log::testing::ScopedLogCapture capture;
  CheckingSource source{platform};
};

TEST_F(PubWrapperTest, ConstructorLogsCreatedRecordButMakesNoSkeleton) {
  TestPublisher sut(source, "port/P", wrapper_test::TestLog());

  // Exactly one record is expected, and its file must be PubWrapper.h.
  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAre("info|PubWrapper|Skeleton for: port/P created"));
  ASSERT_EQ(capture.Sink().Size(), 1U);
  EXPECT_THAT(capture.Sink().Records()[0].file, ::testing::EndsWith("PubWrapper.h"));
  EXPECT_THAT(platform.Calls(), IsEmpty());
  EXPECT_EQ(sut._skeleton, nullptr);
}

TEST_F(PubWrapperTest, PublishBeforeInitLogsAnErrorEachTimeAndSendsNothing) {
  TestPublisher sut(source, "port/P", wrapper_test::TestLog());
  // Dropping the constructor's record leaves only the records written by Publish.
  capture.Sink().Clear();

  sut.Publish();
  sut.Publish();

  const std::string error = "error|Publish|Skeleton must be initialized before it is used @ port/P";
  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAre(error, error));
  EXPECT_THAT(platform.Calls(), IsEmpty());
  // Publish never asked the source for data, because no sample was allocated.
  EXPECT_EQ(source.calls, 0);
}

TEST_F(PubWrapperTest, InitOffersInstanceThreeInEventModeWhateverTheName) {
  for (const std::string name : {"dpc_sm/dpc_sm/SM2DecisionPPort", "other"}) {
    SCOPED_TRACE(name);
    // One binding serves both iterations, so its call log is cleared each time.
    platform.ClearCalls();
    TestPublisher sut(source, name, wrapper_test::TestLog());
    capture.Sink().Clear();

    sut.Init();

    const auto calls = platform.Calls();
    ASSERT_FALSE(calls.empty());
    // The skeleton is created for instance "3" in event mode whatever the name; the name only
    // shows up in the log records.
    EXPECT_EQ(calls.front(), "SkeletonAdapter(" + kService + ", 3, kEvent)");
    EXPECT_EQ(calls.back(), "OfferService");
    EXPECT_EQ(platform.CountCalls("OfferService"), 1U);
    EXPECT_THAT(wrapper_test::Summaries(capture.Sink()),
                ElementsAre("info|Init|Initializing skeleton for: " + name,
                            "info|Init|Skeleton for: " + name + " initialized"));
  }
}

// One binding per case, so no fixture: the injected fault lasts as long as the binding.
TEST(PubWrapperInitFailureTest, FailedInitThrowsLeavesNoSkeletonAndPublishOnlyLogsTheError) {
  // Each failure case injects its fault into a fresh binding, so no fault carries over to the next
  // case.
  for (const auto& failure : wrapper_test::SkeletonFailures()) {
    SCOPED_TRACE(failure.name);
    ara::com::testing::TestBinding platform;
    failure.inject(platform);
    ara::log::testing::ScopedLogCapture capture;
    CheckingSource source{platform};
    TestPublisher sut(source, "port/P", wrapper_test::TestLog());
    capture.Sink().Clear();

    // Init must throw the injected error; if it returns normally, that counts as a failure.
    try {
      sut.Init();
      ADD_FAILURE() << "Init returned";
    } catch (const ara::com::ComException& error) {
      EXPECT_EQ(error.Error(), failure.error);
    }
    EXPECT_EQ(sut._skeleton, nullptr);
    EXPECT_EQ(platform.CountCalls("OfferService"), 0U);
    // Cleared so that only Publish's own platform calls, expected to be none, remain.
    platform.ClearCalls();

    sut.Publish();

    // There is no "initialized" record after the throw, only the start of Init, followed by
    // Publish's error.
    EXPECT_THAT(wrapper_test::Summaries(capture.Sink()),
                ElementsAre("info|Init|Initializing skeleton for: port/P",
                            "error|Publish|Skeleton must be initialized before it is used @ port/P"));
    EXPECT_THAT(platform.Calls(), IsEmpty());
    EXPECT_EQ(source.calls, 0);
  }
}

TEST_F(PubWrapperTest, EachPublishSendsOneSampleFilledBetweenAllocateAndSend) {
  TestPublisher sut(source, "port/P", wrapper_test::TestLog());
  sut.Init();
  // A consumer of instance "3" sees what is sent.
  tavrin::ap::sample::proxy::DPCServiceProxy consumer(
      ara::com::HandleType(tavrin::ap::sample::DPCService::ServiceIdentifier, ara::com::InstanceIdentifier("3")));
  // The consumer subscribes before the call log is cleared, so only the publisher's calls are
  // compared below.
  consumer.SM4DecisionEvent.Subscribe(10U);
  platform.ClearCalls();

  sut.Publish();
  sut.Publish();
  sut.Publish();

  EXPECT_EQ(source.calls, 3);
  // Strict alternation of allocate and send: each sample is filled between its own allocation and
  // its send.
  EXPECT_THAT(platform.Calls(), ElementsAre("Allocate(2052)", "Send(2052)", "Allocate(2052)", "Send(2052)",
                                            "Allocate(2052)", "Send(2052)"));
  std::vector<int> received;
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    consumer.SM4DecisionEvent.GetNewSamples(
        [&](ara::com::SamplePtr<const dpc::SM4Decision> sample) { received.push_back(sample->sm_drvmd); });
    return received.size() >= 3U;
  }));
  // Drive modes 1, 2 and 3 show that each send carried the sample the source filled for it.
  EXPECT_THAT(received, ElementsAre(1, 2, 3));
}

TEST_F(PubWrapperTest, DestructorLogsNothingAndSendsNothing) {
  {
    TestPublisher sut(source, "port/P", wrapper_test::TestLog());
    sut.Init();
    platform.ClearCalls();
    // Clearing here leaves only what the destructor does.
    capture.Sink().Clear();
  }

  EXPECT_THAT(capture.Sink().Texts(), IsEmpty());
  EXPECT_EQ(platform.CountCalls("Send(2052)"), 0U);
  EXPECT_EQ(platform.CountCalls("Allocate(2052)"), 0U);
}

}  // namespace

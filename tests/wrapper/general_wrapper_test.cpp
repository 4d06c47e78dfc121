// Tests of GeneralWrapper and the fifteen ports on the platform's test
// binding: creation and start-up order, a start-up that throws, wiring of
// each port to its event, and the stop order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "SM_GeneralWrapper.h"
#include "ara/com/com_error_domain.h"
#include "ara/com/testing/test_binding.h"
#include "ara/log/logging.h"
#include "wrapper_test_support.h"

namespace {

using ::testing::ElementsAreArray;

const std::string& kService = wrapper_test::ServiceText();
const std::vector<std::string>& kReceivePorts = wrapper_test::ReceivePorts();

template <typename Record, typename Port>
std::string ReadPort(Port& port) {
  Record data;
  port.s.GetData(data);
  return wrapper_test::RecordText(data);
}

class GeneralWrapperTest : public ::testing::Test {
 protected:
  ara::com::testing::TestBinding platform;
  ara::log::testing::ScopedLogCapture capture;
};

TEST_F(GeneralWrapperTest, CreatesAllPortsBeforeStartingThemInPortTableOrder) {
  GeneralWrapper sut(wrapper_test::TestLog());

  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAreArray(wrapper_test::PortStartUpRecords()));
  std::vector<std::string> searches;
  for (const auto& call : platform.Calls()) {
    if (call.rfind("StartFindService(", 0) == 0) {
      searches.push_back(call);
    }
  }
  std::vector<std::string> expectedSearches;
  for (const auto& port : kReceivePorts) {
    expectedSearches.push_back("StartFindService(" + kService + ", " + port + ")");
  }
  EXPECT_THAT(searches, ElementsAreArray(expectedSearches));
  ASSERT_FALSE(platform.Calls().empty());
  EXPECT_EQ(platform.Calls().front(), "SkeletonAdapter(" + kService + ", 3, kEvent)");
  EXPECT_EQ(platform.CountCalls("OfferService"), 1U);
}

// The send port starts first, so a skeleton that cannot be built stops the
// construction before any receive port has a search that could outlive it.
// One binding per case, so no fixture: the injected fault lasts as long as the binding.
TEST(GeneralWrapperFailureTest, SkeletonFailureLeavesTheConstructorBeforeAnyReceivePortStarts) {
  for (const auto& failure : wrapper_test::SkeletonFailures()) {
    SCOPED_TRACE(failure.name);
    ara::com::testing::TestBinding platform;
    failure.inject(platform);
    ara::log::testing::ScopedLogCapture capture;

    try {
      GeneralWrapper sut(wrapper_test::TestLog());
      ADD_FAILURE() << "construction succeeded";
    } catch (const ara::com::ComException& error) {
      EXPECT_EQ(error.Error(), failure.error);
    }

    // The fifteen "created" records and the send port's first Init record;
    // the ports' destructors log nothing.
    auto expected = wrapper_test::PortStartUpRecords();
    expected.resize(kReceivePorts.size() + 2U);
    EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAreArray(expected));
    const auto calls = platform.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("StartFindService(", 0) == 0; }),
              0);
    EXPECT_EQ(platform.CountCalls("SkeletonAdapter(" + kService + ", 3, kEvent)"), 1U);
    EXPECT_EQ(platform.CountCalls("OfferService"), 0U);
    EXPECT_EQ(platform.CountCalls("Allocate(2052)"), 0U);
    EXPECT_EQ(platform.CountCalls("Send(2052)"), 0U);
  }
}

TEST_F(GeneralWrapperTest, DestructorStopsTheReceivePortsInPortTableOrder) {
  {
    GeneralWrapper sut(wrapper_test::TestLog());
    capture.Sink().Clear();
    platform.ClearCalls();
  }

  std::vector<std::string> expected;
  for (const auto& port : kReceivePorts) {
    expected.push_back("info|Destroy|Destroying Proxy for: " + port);
    expected.push_back("info|Destroy|Destroyed Proxy for: " + port);
  }
  EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAreArray(expected));
  EXPECT_EQ(platform.CountCalls("StopFindService"), kReceivePorts.size());
}

TEST_F(GeneralWrapperTest, EachReceivePortDeliversTheLatestMessageOfItsOwnEvent) {
  tavrin::ap::sample::skeleton::DPCServiceSkeleton provider(ara::com::InstanceIdentifier("1"),
                                                            ara::com::MethodCallProcessingMode::kEvent);
  provider.OfferService();
  GeneralWrapper sut(wrapper_test::TestLog());
  for (const auto& port : kReceivePorts) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(wrapper_test::WaitUntil([&] {
      const auto texts = capture.Sink().Texts();
      return std::find(texts.begin(), texts.end(), "Created Proxy for: " + port) != texts.end();
    }));
  }

  struct Row {
    std::string port;
    std::string sent;
    std::function<void()> send;
    std::function<std::string()> read;
  };
  unsigned seed = 1U;
  std::vector<Row> rows;
  auto add = [&](const std::string& port, auto& event, auto& receivePort) {
    using Record = typename std::decay_t<decltype(event)>::SampleType;
    const Record message = wrapper_test::FilledRecord<Record>(seed++);
    rows.push_back({port, wrapper_test::RecordText(message), [&event, message] { event.Send(message); },
                    [&receivePort] { return ReadPort<Record>(receivePort); }});
  };
  add(kReceivePorts[0], provider.Decision4SMEvent, sut._DM2SM_SubWrapper);
  add(kReceivePorts[1], provider.VED4DPCEvent, sut._VED2SM_SubWrapper);
  add(kReceivePorts[2], provider.ObjectTrimEvent, sut._DM2SMObjectTrim_SubWrapper);
  add(kReceivePorts[3], provider.LaneInfoEvent, sut._EM2SMLaneInfo_SubWrapper);
  add(kReceivePorts[4], provider.LeftLineEvent, sut._EM2SMLeftLine_SubWrapper);
  add(kReceivePorts[5], provider.LeftRoadEdgeEvent, sut._EM2SMLeftRoadEdge_SubWrapper);
  add(kReceivePorts[6], provider.ODDInfoEvent, sut._ODDInfo_SubWrapper);
  add(kReceivePorts[7], provider.RMEgoLftLnegeometryEvent, sut._EM2SMRMEgoLftLnegeometry_SubWrapper);
  add(kReceivePorts[8], provider.RMEgoRgtLnegeometryEvent, sut._EM2SMRMEgoRgtLnegeometry_SubWrapper);
  add(kReceivePorts[9], provider.RMRdEdgeLftgeometryEvent, sut._EM2SMRMRdEdgeLftgeometry_SubWrapper);
  add(kReceivePorts[10], provider.RMRdEdgeRgtgeometryEvent, sut._EM2SMRMRdEdgeRgtgeometry_SubWrapper);
  add(kReceivePorts[11], provider.RMSMMessageEvent, sut._EM2SMRMSMMessage_SubWrapper);
  add(kReceivePorts[12], provider.RightLineEvent, sut._EM2SMRightLine_SubWrapper);
  add(kReceivePorts[13], provider.RightRoadEdgeEvent, sut._EM2SMRightRoadEdge_SubWrapper);

  for (const auto& row : rows) {
    row.send();
  }

  for (const auto& row : rows) {
    SCOPED_TRACE(row.port);
    EXPECT_TRUE(wrapper_test::WaitUntil([&] { return row.read() == row.sent; }));
  }
}

TEST_F(GeneralWrapperTest, PublishSendsTheLastSetDataOnInstanceThree) {
  GeneralWrapper sut(wrapper_test::TestLog());
  tavrin::ap::sample::proxy::DPCServiceProxy consumer(
      ara::com::HandleType(tavrin::ap::sample::DPCService::ServiceIdentifier, ara::com::InstanceIdentifier("3")));
  consumer.SM4DecisionEvent.Subscribe(10U);
  const auto message = wrapper_test::FilledRecord<dpc::SM4Decision>(4U);

  sut._SM2Decision_PubWrapper.s.SetData(message);
  sut._SM2Decision_PubWrapper.Publish();

  std::string received;
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    consumer.SM4DecisionEvent.GetNewSamples(
        [&](ara::com::SamplePtr<const dpc::SM4Decision> sample) { received = wrapper_test::RecordText(*sample); });
    return !received.empty();
  }));
  EXPECT_EQ(received, wrapper_test::RecordText(message));
}

}  // namespace

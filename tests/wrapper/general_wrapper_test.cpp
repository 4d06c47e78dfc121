// Tests of GeneralWrapper and the fifteen ports on the platform's test
// binding: creation and start-up order, a start-up that throws, wiring of
// each port to its event, the stop order, and a receive port that stops
// itself when it is destroyed unstopped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "SM_GeneralWrapper.h"
#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/binding.h"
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

// What destroying a proxy of DPCService calls.
std::vector<std::string> ProxyDestructionCalls() {
  ara::com::testing::TestBinding platform;
  auto proxy = std::make_unique<tavrin::ap::sample::proxy::DPCServiceProxy>(
      ara::com::HandleType(tavrin::ap::sample::DPCService::ServiceIdentifier, ara::com::InstanceIdentifier("1")));
  platform.ClearCalls();
  proxy.reset();
  return platform.Calls();
}

// A receive port destroyed without Destroy, as the ports started already are
// when GeneralWrapper's constructor throws, does what Destroy would have done,
// once; a port never started or stopped already does nothing more. One
// binding per case, so that instances reported in one stay out of the others.
TEST(ReceivePortDestructionTest, DestroysAPortStillSearchingOrSubscribedAndNothingElse) {
  const std::string& port = kReceivePorts[1];
  const std::string event = "55898";  // VED4DPCEvent
  const std::vector<std::string> destroyRecords = {"info|Destroy|Destroying Proxy for: " + port,
                                                   "info|Destroy|Destroyed Proxy for: " + port};
  struct Case {
    const char* name;
    bool offered;  // instance "1" is there when the search starts: the port binds
    bool init;
    bool destroy;  // the owner calls Destroy before destroying it
    std::vector<std::string> calls;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"never started", false, false, false, {}, {}},
      {"searching", false, true, false, {"StopFindService"}, destroyRecords},
      {"subscribed",
       true,
       true,
       false,
       {"IsSubscribed(" + event + ")", "UnsetReceiveHandler(" + event + ")", "Unsubscribe(" + event + ")",
        "StopFindService"},
       destroyRecords},
      {"stopped by its owner", true, true, true, {}, {}},
  };
  const auto proxyGone = ProxyDestructionCalls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ara::com::testing::TestBinding platform;
    ara::log::testing::ScopedLogCapture capture;
    if (c.offered) {
      platform.ReportInstances(tavrin::ap::sample::DPCService::ServiceIdentifier, {"1"});
    }
    auto sut = std::make_unique<SM_VED2SM_SubWrapper>(port, wrapper_test::TestLog(), "1", 10U);
    if (c.init) {
      sut->Init();
    }
    if (c.offered) {
      ASSERT_TRUE(platform.WaitForCall("Subscribe(" + event + ", 10)"));
    }
    if (c.destroy) {
      sut->Destroy();
    }
    platform.ClearCalls();
    capture.Sink().Clear();

    sut.reset();

    // A bound port's proxy goes after the port's own calls.
    std::vector<std::string> expected = c.calls;
    if (c.offered) {
      expected.insert(expected.end(), proxyGone.begin(), proxyGone.end());
    }
    EXPECT_THAT(platform.Calls(), ElementsAreArray(expected));
    EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ElementsAreArray(c.records));
  }
}

// Counts every platform call made while it is installed.
class CallCounter final : public ara::com::runtime::CallObserver {
 public:
  void OnCall(const std::string& call) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[call];
  }
  int Count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
};

// Offers and withdraws instance "1" without pause, sending a VED4DPC sample
// with velocity 1 while it is offered, on a thread of its own until destroyed.
class OfferChurn {
 public:
  OfferChurn()
      : thread_([this] {
          tavrin::ap::sample::skeleton::DPCServiceSkeleton skeleton(ara::com::InstanceIdentifier("1"),
                                                                    ara::com::MethodCallProcessingMode::kEvent);
          dpc::VED4DPC sample;
          sample.LongitudinalVelocity = 1.0F;
          while (running_) {
            skeleton.OfferService();
            skeleton.VED4DPCEvent.Send(sample);
            skeleton.StopOfferService();
            ++rounds_;
          }
        }) {}
  ~OfferChurn() {
    running_ = false;
    thread_.join();
  }
  OfferChurn(const OfferChurn&) = delete;
  OfferChurn& operator=(const OfferChurn&) = delete;

  // Offers withdrawn so far.
  int Rounds() const { return rounds_.load(); }

 private:
  std::atomic<bool> running_{true};
  std::atomic<int> rounds_{0};
  std::thread thread_;  // last: starts once the flags exist
};

// Receive ports made and destroyed, without Destroy, while their instance is
// offered and withdrawn without pause: every port stops its search and
// subscription before any part of it goes, so no report or sample reaches a
// destroyed port (the sanitizer builds see one that does) and no search
// outlives its port. Each port goes once its instance has changed since its
// search started, half of them only once they have also received a sample.
// On the in-process binding, which leaves the call observer to the test.
TEST(ReceivePortDestructionTest, PortsDestroyedWhileTheirSearchesReportStopThemBeforeTheyGo) {
  constexpr int kPorts = 100;
  const std::string event = "55898";            // VED4DPCEvent
  ara::log::testing::ScopedLogCapture capture;  // keeps the ports' records off the console
  auto counter = std::make_shared<CallCounter>();
  ara::com::runtime::SetCallObserver(counter);
  int changedMeanwhile = 0;
  int received = 0;
  {
    OfferChurn churn;
    for (int i = 0; i < kPorts; ++i) {
      auto port = std::make_unique<SM_VED2SM_SubWrapper>(kReceivePorts[1], wrapper_test::TestLog(), "1", 10U);
      port->Init();
      // Witnesses that the port lived while its search was told of changes, and that it was in use.
      const int roundsSinceInit = churn.Rounds();
      changedMeanwhile += wrapper_test::WaitUntil([&] { return churn.Rounds() > roundsSinceInit; }) ? 1 : 0;
      if (i % 2 == 0) {
        received += wrapper_test::WaitUntil([&] {
          dpc::VED4DPC data;
          port->s.GetData(data);
          return data.LongitudinalVelocity == 1.0F;
        })
                        ? 1
                        : 0;
      }
      port.reset();
    }
  }
  ara::com::runtime::SetCallObserver(nullptr);

  EXPECT_EQ(changedMeanwhile, kPorts) << "ports whose instance never changed while they lived";
  EXPECT_EQ(received, kPorts / 2) << "ports that never received a sample";
  EXPECT_EQ(counter->Count("StartFindService(" + kService + ", " + kReceivePorts[1] + ")"), kPorts);
  EXPECT_EQ(counter->Count("StopFindService"), kPorts);
  const int subscribed = counter->Count("Subscribe(" + event + ", 10)");
  EXPECT_GE(subscribed, kPorts / 2);
  // Each subscribed port unsubscribes, and then its proxy's destructor does once more.
  EXPECT_EQ(counter->Count("Unsubscribe(" + event + ")"), subscribed + counter->Count("~ProxyAdapter"));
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

// The generated proxy and skeleton of DPCService against the platform's test
// binding: construction, initialisation and destruction orders, failures,
// offering, discovery and the event table.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "ara/com/testing/test_binding.h"
#include "tavrin/ap/sample/dpcservice_proxy.h"
#include "tavrin/ap/sample/dpcservice_skeleton.h"
#include "test_support/wait_until.h"

namespace {

using ara::com::MethodCallProcessingMode;
using tavrin::ap::sample::DPCService;
using tavrin::ap::sample::proxy::DPCServiceProxy;
using tavrin::ap::sample::skeleton::DPCServiceSkeleton;
namespace proxy_events = tavrin::ap::sample::proxy::events;
namespace skeleton_events = tavrin::ap::sample::skeleton::events;

// The event table of the interface, in declaration order: event, entity id, payload.
#define DPC_TEST_EVENTS(X)                                               \
  X(TargetsInfoEvent, 16631, dpc::TargetsInfo)                           \
  X(TargetInfoEvent, 28852, dpc::TargetInfo)                             \
  X(RoadEdgeInfoEvent, 3862, dpc::RoadEdgeInfo)                          \
  X(LaneMarkerInfoEvent, 51141, dpc::LaneMarkerInfo)                     \
  X(RoadInfoEvent, 56244, dpc::RoadInfo)                                 \
  X(RMHeaderEvent, 10987, dpc::RMHeader)                                 \
  X(IndexEvent, 46526, dpc::Index)                                       \
  X(CarPositionEvent, 37925, dpc::CarPosition)                           \
  X(LaneEvent, 41942, dpc::Lane)                                         \
  X(LaneMarkerEvent, 53518, dpc::LaneMarker)                             \
  X(ObjectEvent, 35544, dpc::Object)                                     \
  X(RoadEdgeEvent, 62920, dpc::RoadEdge)                                 \
  X(NeighborLaneEvent, 58173, dpc::NeighborLane)                         \
  X(CorridorEvent, 5591, dpc::Corridor)                                  \
  X(SamplingPointEvent, 16127, dpc::SamplingPoint)                       \
  X(LineColorEvent, 62077, dpc::LineColor)                               \
  X(LineTypeEvent, 18174, dpc::LineType)                                 \
  X(ObjectLocationEvent, 29095, dpc::ObjectLocation)                     \
  X(SLPointEvent, 33687, dpc::SLPoint)                                   \
  X(LaneControlEvent, 8773, dpc::LaneControl)                            \
  X(LaneBoundryEvent, 32933, dpc::LaneBoundary)                          \
  X(LineGeometryEvent, 1163, dpc::LineGeometry)                          \
  X(RoadEdgeSegmentEvent, 64294, dpc::RoadEdgeSegment)                   \
  X(LaneInfoEvent, 58013, dpc::LaneInfo)                                 \
  X(LeftLineEvent, 28186, dpc::LeftLine)                                 \
  X(RightLineEvent, 10371, dpc::RightLine)                               \
  X(RightRoadEdgeEvent, 35493, dpc::RightRoadEdge)                       \
  X(LeftRoadEdgeEvent, 5664, dpc::LeftRoadEdge)                          \
  X(ODDInfoEvent, 30927, dpc::ODDInfo)                                   \
  X(RMEgoLftLnegeometryEvent, 10719, dpc::RMEgoLftLnegeometry)           \
  X(RMEgoRgtLnegeometryEvent, 64259, dpc::RMEgoRgtLnegeometry)           \
  X(RMRdEdgeLftgeometryEvent, 36597, dpc::RMRdEdgeLftgeometry)           \
  X(RMRdEdgeRgtgeometryEvent, 35832, dpc::RMRdEdgeRgtgeometry)           \
  X(PositionEvent, 18038, dpc::position)                                 \
  X(AttributeEvent, 36926, dpc::attribute)                               \
  X(LinePointEvent, 45027, dpc::line_point)                              \
  X(LineEvent, 45904, dpc::line)                                         \
  X(SpeedLimitEvent, 28595, dpc::speed_limit)                            \
  X(TrafficObjectEvent, 6716, dpc::traffic_object)                       \
  X(SLAMRoadModelEvent, 5227, dpc::slam_road_model)                      \
  X(SM4DecisionEvent, 2052, dpc::SM4Decision)                            \
  X(Decision4SMEvent, 44931, dpc::Decision4SM)                           \
  X(ObjectTrimEvent, 57390, dpc::ObjectTrim)                             \
  X(RMSMMessageEvent, 52585, dpc::RMSMMessage)                           \
  X(VED4DPCEvent, 55898, dpc::VED4DPC)                                   \
  X(Decision4LongEvent, 22274, dpc::Decision4Long)                       \
  X(Decision4LatEvent, 4690, dpc::Decision4Lat)                          \
  X(CAN4VEDEvent, 13368, CAN4VED)                                        \
  X(AdjacentExtendLaneStructEvent, 49460, dpc::AdjacentExtendLaneStruct) \
  X(SMAStructEvent, 18332, dpc::SMAStruct)                               \
  X(WPExtendLaneStructEvent, 10669, dpc::WPExtendLaneStruct)             \
  X(RemindWayPointStructEvent, 56635, dpc::RemindWayPointStruct)         \
  X(ControlWayPointStructEvent, 61573, dpc::ControlWayPointStruct)       \
  X(MsgHeaderEvent, 27525, dpc::MsgHeader)                               \
  X(TransitLaneStructEvent, 7649, dpc::TransitLaneStruct)                \
  X(ControlWayPointsEvent, 33464, dpc::ControlWaypoints)                 \
  X(LidarObjectsEvent, 37259, LidarObjects)                              \
  X(CameraObjectsEvent, 42306, LidarObjects)                             \
  X(TRPCLat4CANEvent, 19089, TRPCLat4CAN)                                \
  X(TRPCLong4CANEvent, 41491, TRPCLong4CAN)                              \
  X(RoadEdgeSLAMEvent, 19157, dpc::road_edge)

// Both sides declare each event with the table's id, payload and member name.
#define DPC_TEST_CHECK_EVENT(name, id, payload)                                                                       \
  static_assert(proxy_events::DPCService##name##Id == id##U, #name " id, proxy side");                                \
  static_assert(skeleton_events::DPCService##name##Id == id##U, #name " id, skeleton side");                          \
  static_assert(std::is_same<const ara::com::runtime::EntityId, decltype(proxy_events::DPCService##name##Id)>::value, \
                #name " id type");                                                                                    \
  static_assert(std::is_same<proxy_events::name, ara::com::runtime::ProxyEvent<payload>>::value, #name);              \
  static_assert(std::is_same<skeleton_events::name, ara::com::runtime::SkeletonEvent<payload>>::value, #name);        \
  static_assert(std::is_same<decltype(DPCServiceProxy::name), proxy_events::name>::value, #name);                     \
  static_assert(std::is_same<decltype(DPCServiceSkeleton::name), skeleton_events::name>::value, #name);
// Expands the check once per table row, so each of the 61 events gets compile-time checks of its
// id on both sides, the id type, the proxy and skeleton event types and the declared member type;
// a wrong id or payload stops the build naming the event.
DPC_TEST_EVENTS(DPC_TEST_CHECK_EVENT)
#undef DPC_TEST_CHECK_EVENT

static_assert(proxy_events::DPCServiceSM4DecisionEventId == 2052U);
// Spot checks of single rows, among them the two events that share the LidarObjects payload and
// differ only by id.
static_assert(skeleton_events::DPCServiceSM4DecisionEventId == 2052U);
static_assert(proxy_events::DPCServiceLidarObjectsEventId == 37259U);
static_assert(proxy_events::DPCServiceCameraObjectsEventId == 42306U);
// Deleting a derived proxy or skeleton through a base pointer runs the derived destructor, and
// neither type can be copied.
static_assert(std::has_virtual_destructor<DPCServiceProxy>::value);
static_assert(std::has_virtual_destructor<DPCServiceSkeleton>::value);
static_assert(!std::is_copy_constructible<DPCServiceProxy>::value);
static_assert(!std::is_copy_constructible<DPCServiceSkeleton>::value);
static_assert(std::is_same<DPCServiceProxy::HandleType, ara::com::HandleType>::value);

// Each row expands to "<id>U,", so the braces list the 61 ids in table order, from 16631U to
// 19157U.
#define DPC_TEST_ID(name, id, payload) id##U,
const std::vector<std::uint32_t> kEventIds = {DPC_TEST_EVENTS(DPC_TEST_ID)};
#undef DPC_TEST_ID

// Service path as it appears in the binding's call log and in ServiceIdentifier.toString().
const std::string kService = "/tavrin/ap/Service/instance/DPCService";

// One call line per event, "<call>(<id>)", in table order or reversed.
std::vector<std::string> PerEvent(const std::string& call, bool reversed = false) {
  // PerEvent("Initialize") gives "Initialize(16631)", "Initialize(28852)" and so on; with reversed
  // set the list starts with the id 19157.
  std::vector<std::string> lines;
  for (const auto id : kEventIds) {
    lines.push_back(call + "(" + std::to_string(id) + ")");
  }
  if (reversed) {
    std::reverse(lines.begin(), lines.end());
  }
  return lines;
}

// Concatenates the parts in argument order to build one expected call log.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> matching;
  // rfind from position 0 can only match at the start, so this keeps calls that begin with prefix
  // and drops ones that merely contain it.
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching),
               [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
  return matching;
}

// 61 event destructors in reverse table order, then the adapter: 62 lines, which is why the
// failure tests take the last kEventIds.size() + 1 calls.
std::vector<std::string> SkeletonTeardown() { return Join({PerEvent("~SkeletonEvent", true), {"~SkeletonAdapter"}}); }

// Shows up in the adapter call as ", 3,".
const ara::com::InstanceIdentifier kProvidedInstance{"3"};

// After sorting, adjacent_find returns end only when no two neighbours are equal, that is when all
// ids are distinct.
TEST(ServiceTable, HoldsSixtyOneEventsWithDistinctIds) {
  EXPECT_EQ(kEventIds.size(), 61U);
  std::vector<std::uint32_t> sorted = kEventIds;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(DPCService::ServiceIdentifier.toString(), kService);
  EXPECT_EQ(DPCService::ServiceVersion.toString(), "1.1");
}

// threadCalls lists the calls expected between event construction and the first Initialize.
struct ModeCase {
  const char* name;
  MethodCallProcessingMode mode;
  std::vector<std::string> threadCalls;
};

// For each mode: the adapter with the mode's name, all events constructed in table order, thread
// calls in kEvent mode only, then each event initialised in table order.
TEST(Skeleton, ConstructsAllEventsThenSetsThreadsOnlyInEventModeThenInitialisesInOrder) {
  const std::vector<ModeCase> cases = {
      {"kPoll", MethodCallProcessingMode::kPoll, {}},
      {"kEvent", MethodCallProcessingMode::kEvent, {"GetMethodThreadNumber(0)", "SetMethodThreadNumber(4, 1024)"}},
      {"kEventSingleThread", MethodCallProcessingMode::kEventSingleThread, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ara::com::testing::TestBinding platform;
    // This answer is what reappears as the first argument of SetMethodThreadNumber(4, 1024) in the
    // kEvent case.
    platform.SetMethodThreadNumberAnswer(4);

    const auto sut = std::make_unique<DPCServiceSkeleton>(kProvidedInstance, c.mode);

    EXPECT_EQ(platform.Calls(), Join({{"SkeletonAdapter(" + kService + ", 3, " + c.name + ")"},
                                      PerEvent("SkeletonEvent"),
                                      c.threadCalls,
                                      PerEvent("Initialize")}));
  }
}

// A refused thread setting throws kNetworkBindingFailure with support data 0 before any
// Initialize; nothing is withdrawn, and the events and adapter already built are destroyed in
// reverse.
TEST(Skeleton, RefusedThreadSettingThrowsBindingFailureBeforeAnyInitialise) {
  ara::com::testing::TestBinding platform;
  platform.RefuseSetMethodThreadNumber();

  try {
    DPCServiceSkeleton sut(kProvidedInstance, MethodCallProcessingMode::kEvent);
    ADD_FAILURE() << "construction succeeded";
  } catch (const ara::com::ComException& error) {
    EXPECT_EQ(error.Error(), ara::com::MakeErrorCode(ara::com::ComErrc::kNetworkBindingFailure, 0));
    // Pins the numeric value of the error code as well as the code itself.
    EXPECT_EQ(error.Error().Value(), 3);
    EXPECT_EQ(error.Error().SupportData(), 0);
  }

  const auto calls = platform.Calls();
  EXPECT_EQ(CallsStartingWith(calls, "Initialize"), std::vector<std::string>{});
  EXPECT_EQ(CallsStartingWith(calls, "StopOfferService"), std::vector<std::string>{});
  // The teardown is the last 62 calls, whatever came before.
  const std::vector<std::string> tail(calls.end() - static_cast<std::ptrdiff_t>(kEventIds.size() + 1), calls.end());
  EXPECT_EQ(tail, SkeletonTeardown());
}

TEST(Skeleton, FailedInitialiseStopsAtThatEventAndThrowsItsExactCode) {
  struct FailCase {
    std::size_t position;  // 1-based, in table order
    ara::com::ComErrc code;
    std::int32_t supportData;
  };
  // Position 41 selects kEventIds[40], id 2052: 41 Initialize calls are logged, the 41st failing,
  // and the exception carries exactly that code with its support data, negative values included.
  const std::vector<FailCase> cases = {
      {1, ara::com::ComErrc::kWrongPayloadType, 0},
      {2, ara::com::ComErrc::kNetworkBindingFailure, 17},
      {41, ara::com::ComErrc::kInvalidConfiguration, -5},
      {61, ara::com::ComErrc::kServiceNotAvailable, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.position));
    ara::com::testing::TestBinding platform;
    const auto failing = ara::com::MakeErrorCode(c.code, c.supportData);
    platform.FailInitialize(kEventIds[c.position - 1], failing);

    try {
      DPCServiceSkeleton sut(kProvidedInstance, MethodCallProcessingMode::kPoll);
      ADD_FAILURE() << "construction succeeded";
    } catch (const ara::com::ComException& error) {
      EXPECT_EQ(error.Error(), failing);
      EXPECT_EQ(error.Error().SupportData(), c.supportData);
    }

    const auto calls = platform.Calls();
    auto attempted = PerEvent("Initialize");
    // Keeps the first position calls, the failing one last; no later event is initialised.
    attempted.resize(c.position);
    EXPECT_EQ(CallsStartingWith(calls, "Initialize"), attempted);
    // The destructor body does not run: no withdrawal, only member destruction.
    EXPECT_EQ(platform.CountCalls("StopOfferService"), 0U);
    const std::vector<std::string> tail(calls.end() - static_cast<std::ptrdiff_t>(kEventIds.size() + 1), calls.end());
    EXPECT_EQ(tail, SkeletonTeardown());
  }
}

// A second offer is not refused: every call registers the E2E error handler again and then offers.
TEST(Skeleton, EachOfferRegistersTheErrorHandlerAndOffersAgain) {
  ara::com::testing::TestBinding platform;
  DPCServiceSkeleton sut(kProvidedInstance, MethodCallProcessingMode::kEvent);
  platform.ClearCalls();

  sut.OfferService();
  sut.OfferService();

  EXPECT_EQ(platform.Calls(), (std::vector<std::string>{"RegisterE2EErrorHandler", "OfferService",
                                                        "RegisterE2EErrorHandler", "OfferService"}));
}

// A skeleton that was never offered still calls StopOfferService once on destruction, before the
// events and adapter are torn down.
TEST(Skeleton, NeverOfferedSkeletonStopsTheOfferOnceThenReleasesEventsInReverse) {
  ara::com::testing::TestBinding platform;
  auto sut = std::make_unique<DPCServiceSkeleton>(kProvidedInstance, MethodCallProcessingMode::kEvent);
  platform.ClearCalls();

  sut.reset();

  EXPECT_EQ(platform.Calls(), Join({{"StopOfferService"}, SkeletonTeardown()}));
}

// Records each E2E report; the mutex guards reports between the handler and the test reading it.
class ReportingSkeleton : public DPCServiceSkeleton {
 public:
  using DPCServiceSkeleton::DPCServiceSkeleton;

  void E2EErrorHandler(ara::com::e2e::E2EErrorCode code, ara::com::e2e::DataID dataId,
                       ara::com::e2e::MessageCounter counter) override {
    std::lock_guard<std::mutex> lock(mutex);
    // kWrongSequence with data id {7, 8} and counter 42 yields "2/2/42": the enum's integer value,
    // the data id's length, the counter.
    reports.push_back(std::to_string(static_cast<int>(code)) + "/" + std::to_string(dataId.size()) + "/" +
                      std::to_string(counter));
  }

  std::mutex mutex;
  std::vector<std::string> reports;
};

TEST(Skeleton, EndToEndErrorsReachTheOverrideOfADerivedSkeleton) {
  ara::com::testing::TestBinding platform;
  ReportingSkeleton sut(kProvidedInstance, MethodCallProcessingMode::kEvent);
  sut.OfferService();

  // Returns how many handlers were called; 1 shows the offer registered the derived override.
  const auto called = platform.RaiseE2EError(ara::com::e2e::E2EErrorCode::kWrongSequence, {7U, 8U}, 42U);

  EXPECT_EQ(called, 1U);
  std::lock_guard<std::mutex> lock(sut.mutex);
  EXPECT_EQ(sut.reports, std::vector<std::string>{"2/2/42"});
}

TEST(Skeleton, BaseErrorHandlerIgnoresReports) {
  ara::com::testing::TestBinding platform;
  DPCServiceSkeleton sut(kProvidedInstance, MethodCallProcessingMode::kEvent);
  sut.OfferService();

  // The base handler takes the report without any visible effect; the binding still counts one
  // call.
  EXPECT_EQ(platform.RaiseE2EError(ara::com::e2e::E2EErrorCode::kError, {}, 0U), 1U);
}

// Builds a handle from the service's identifier and an instance string, as the binding receives it
// in "ProxyAdapter(<path>, <instance>)".
DPCServiceProxy::HandleType InstanceHandle(const char* instance) {
  return DPCServiceProxy::HandleType(DPCService::ServiceIdentifier, ara::com::InstanceIdentifier(instance));
}

// Construction logs the adapter and one ProxyEvent per table entry, and no Subscribe call.
TEST(Proxy, ConstructsEveryEventInTableOrderWithoutSubscribing) {
  ara::com::testing::TestBinding platform;

  const auto sut = std::make_shared<DPCServiceProxy>(InstanceHandle("1"));

  EXPECT_EQ(platform.Calls(), Join({{"ProxyAdapter(" + kService + ", 1)"}, PerEvent("ProxyEvent")}));
}

// Destruction unsets the handler and unsubscribes each event in table order, two calls per id,
// then destroys the events in reverse and the adapter last.
TEST(Proxy, DestructionUnbindsEveryEventInTableOrderThenReleasesThemInReverse) {
  ara::com::testing::TestBinding platform;
  auto sut = std::make_shared<DPCServiceProxy>(InstanceHandle("1"));
  platform.ClearCalls();

  sut.reset();

  std::vector<std::string> unbind;
  for (const auto id : kEventIds) {
    unbind.push_back("UnsetReceiveHandler(" + std::to_string(id) + ")");
    unbind.push_back("Unsubscribe(" + std::to_string(id) + ")");
  }
  EXPECT_EQ(platform.Calls(), Join({unbind, PerEvent("~ProxyEvent", true), {"~ProxyAdapter"}}));
}

// Collects what a search reports, for a test thread to wait on.
class FoundInstances {
 public:
  // Called from the search callback; stores each reported instance id as a string and the search
  // handle under the lock, then wakes every waiter.
  void Report(const ara::com::ServiceHandleContainer<DPCServiceProxy::HandleType>& handles,
              ara::com::FindServiceHandle search) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& handle : handles) {
      found_.emplace_back(handle.GetInstanceId().ToString());
    }
    searches_.push_back(search);
    changed_.notify_all();
  }

  // True once the instance has been reported, false if kDefaultDeadline passes first; the
  // predicate also covers a report that arrived before the wait began.
  bool WaitFor(const std::string& instance) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, test_support::kDefaultDeadline,
                             [&] { return std::find(found_.begin(), found_.end(), instance) != found_.end(); });
  }

  // Returns a copy taken under the lock, so the caller can iterate while reports keep arriving.
  std::vector<ara::com::FindServiceHandle> Searches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return searches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> found_;
  std::vector<ara::com::FindServiceHandle> searches_;
};

// Expects one StartFindService with the service path and the specifier string, one
// StopFindService, every report carrying the handle that StartFindService returned, and no logged
// call containing the version "1.1".
TEST(Proxy, FindServicePassesTheServiceIdentifierAndTheSpecifier) {
  ara::com::testing::TestBinding platform;
  platform.ReportInstances(DPCService::ServiceIdentifier, {"1"});
  FoundInstances found;

  const auto search =
      DPCServiceProxy::StartFindService([&found](ara::com::ServiceHandleContainer<DPCServiceProxy::HandleType> handles,
                                                 ara::com::FindServiceHandle handle) { found.Report(handles, handle); },
                                        ara::core::InstanceSpecifier("dpc_sm/dpc_sm/DM2SMRPort"));

  ASSERT_TRUE(found.WaitFor("1"));
  DPCServiceProxy::StopFindService(search);
  for (const auto& reported : found.Searches()) {
    EXPECT_EQ(reported, search);
  }
  const auto calls = platform.Calls();
  EXPECT_EQ(CallsStartingWith(calls, "StartFindService"),
            std::vector<std::string>{"StartFindService(" + kService + ", dpc_sm/dpc_sm/DM2SMRPort)"});
  EXPECT_EQ(platform.CountCalls("StopFindService"), 1U);
  for (const auto& call : calls) {
    EXPECT_EQ(call.find("1.1"), std::string::npos) << call;
  }
}

// Waits for and takes the samples of one proxy event.
template <typename Event>
class Inbox {
 public:
  // The receive handler drains all new samples under the lock, copying each into received_, and
  // then wakes WaitForOne.
  explicit Inbox(Event& event) : event_(event) {
    event_.SetReceiveHandler([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      event_.GetNewSamples([this](auto sample) { received_.push_back(*sample); });
      arrived_.notify_all();
    });
    EXPECT_TRUE(event_.Subscribe(10).HasValue());
  }

  // The handler captures this, so it is unset before the Inbox goes; inboxes are declared after
  // the proxy and therefore destroyed first, while event_ still refers to a live event.
  ~Inbox() { event_.UnsetReceiveHandler(); }

  // Returns a copy of all samples so far; on timeout the EXPECT fails and the caller's size check
  // reports the empty result.
  auto WaitForOne() {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(lock, test_support::kDefaultDeadline, [this] { return !received_.empty(); }));
    return received_;
  }

 private:
  Event& event_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<typename Event::SampleType> received_;
};

// CameraObjectsEvent and LidarObjectsEvent both carry LidarObjects; only their ids 42306 and 37259
// keep ID 42 on the camera inbox and ID 7 with its sensor on the lidar inbox, each receiving
// exactly one sample.
TEST(ProxyAndSkeleton, EventsSharingAPayloadStaySeparateByTheirIds) {
  ara::com::testing::TestBinding platform;
  DPCServiceSkeleton provider(ara::com::InstanceIdentifier("1"), MethodCallProcessingMode::kEvent);
  provider.OfferService();
  const auto sut = std::make_shared<DPCServiceProxy>(InstanceHandle("1"));
  Inbox<proxy_events::LidarObjectsEvent> lidar(sut->LidarObjectsEvent);
  Inbox<proxy_events::CameraObjectsEvent> camera(sut->CameraObjectsEvent);
  Inbox<proxy_events::SM4DecisionEvent> decision(sut->SM4DecisionEvent);

  auto camera_sample = provider.CameraObjectsEvent.Allocate();
  camera_sample->ID = 42;
  provider.CameraObjectsEvent.Send(std::move(camera_sample));
  auto lidar_sample = provider.LidarObjectsEvent.Allocate();
  lidar_sample->ID = 7;
  lidar_sample->measurements.sensor_id = "roof";
  provider.LidarObjectsEvent.Send(std::move(lidar_sample));
  auto decision_sample = provider.SM4DecisionEvent.Allocate();
  decision_sample->sm_lfcmfrtavlbhvr = 5;
  provider.SM4DecisionEvent.Send(std::move(decision_sample));

  const auto from_camera = camera.WaitForOne();
  const auto from_lidar = lidar.WaitForOne();
  const auto decisions = decision.WaitForOne();
  ASSERT_EQ(from_camera.size(), 1U);
  ASSERT_EQ(from_lidar.size(), 1U);
  ASSERT_EQ(decisions.size(), 1U);
  EXPECT_EQ(from_camera[0].ID, 42);
  EXPECT_EQ(from_lidar[0].ID, 7);
  EXPECT_EQ(from_lidar[0].measurements.sensor_id, "roof");
  EXPECT_EQ(decisions[0].sm_lfcmfrtavlbhvr, 5);
}

}  // namespace

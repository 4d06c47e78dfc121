// Values of the records: zero defaults, IsPlane as a constant of the type, member-wise
// copies that own their lists and strings, and the widths peers rely on.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "record_catalogue.h"

namespace dpc_test {
namespace {

// The port records of the application and the three plain records with padding.
static_assert(dpc::SM4Decision::IsPlane());
// Decision4SM is the one record here that ObjectTrim values are pushed into as a list
// (ba_obj_list2sm, used below), which is why it alone in the first group is expected not to be
// plane.
static_assert(!dpc::Decision4SM::IsPlane());
static_assert(dpc::ObjectTrim::IsPlane());
static_assert(dpc::VED4DPC::IsPlane());
static_assert(!dpc::LaneInfo::IsPlane());
static_assert(dpc::LineGeometry::IsPlane());
static_assert(dpc::ODDInfo::IsPlane());
static_assert(!dpc::LeftLine::IsPlane());
static_assert(!dpc::RightLine::IsPlane());
static_assert(!dpc::LeftRoadEdge::IsPlane());
static_assert(!dpc::RightRoadEdge::IsPlane());
static_assert(dpc::RMEgoLftLnegeometry::IsPlane());
static_assert(dpc::RMEgoRgtLnegeometry::IsPlane());
static_assert(dpc::RMRdEdgeLftgeometry::IsPlane());
static_assert(dpc::RMRdEdgeRgtgeometry::IsPlane());
static_assert(!dpc::RMSMMessage::IsPlane());
static_assert(dpc::RMHeader::IsPlane());
static_assert(dpc::traffic_object::IsPlane());
static_assert(dpc::MsgHeader::IsPlane());
static_assert(dpc::TransitLaneStruct::IsPlane());
// Since static_assert needs a constant expression, these lines also prove IsPlane is constexpr;
// this one adds that it returns exactly bool, not something convertible to it.
static_assert(std::is_same<decltype(dpc::SM4Decision::IsPlane()), bool>::value);

// Widths that differ between look-alike fields.
static_assert(std::is_same<decltype(dpc::SM4Decision::sm_lcpavlbhvr_crdrid), std::uint8_t>::value);
static_assert(std::is_same<decltype(dpc::SM4Decision::sm_lfcmfrtavlbhvr_crdrid), std::uint32_t>::value);
static_assert(std::is_same<decltype(dpc::SM4Decision::sm_lcavlbhvr_crdrid), std::uint32_t>::value);
// ODDInfo keeps its offsets as double while LaneInfo's same-named offsets are float, so changing
// either type breaks the build here instead of a peer's decoding.
static_assert(std::is_same<decltype(dpc::ODDInfo::start_offset), double>::value);
static_assert(std::is_same<decltype(dpc::ODDInfo::end_offset), double>::value);
static_assert(std::is_same<decltype(dpc::LaneInfo::start_offset), float>::value);
static_assert(std::is_same<decltype(dpc::LaneInfo::end_offset), float>::value);
// Of the four ba_trp_is_tgt_prsnt members only the slniv one is float; the other three are bool.
static_assert(std::is_same<decltype(dpc::Decision4Long::ba_trp_is_tgt_prsnt_slniv), float>::value);
static_assert(std::is_same<decltype(dpc::Decision4Long::ba_trp_is_tgt_prsnt_iv), bool>::value);
static_assert(std::is_same<decltype(dpc::Decision4Long::ba_trp_is_tgt_prsnt_iiv), bool>::value);
static_assert(std::is_same<decltype(dpc::Decision4Long::ba_trp_is_tgt_prsnt_flniv), bool>::value);
// Signed on purpose for this test: SignedAndEightBitCountsKeepTheirValues stores -3 in it.
static_assert(std::is_same<decltype(dpc::ObjectIntention::number_of_trajectory_points), std::int8_t>::value);
static_assert(std::is_same<decltype(LidarObjects::ID), std::int32_t>::value);
// The lower-case aliases name the standard types, and the capitalised ones are built on them.
static_assert(std::is_same<UInt8, ::uint8_t>::value && std::is_same<UInt16, ::uint16_t>::value);
// The global-namespace ::uint8_t and friends are compared, not the std:: ones, matching how the
// aliases are declared.
static_assert(std::is_same<UInt32, ::uint32_t>::value && std::is_same<UInt64, ::uint64_t>::value);
static_assert(std::is_same<Int8, ::int8_t>::value && std::is_same<Int32, ::int32_t>::value);
static_assert(std::is_same<String, ara::core::String>::value);

// Counts one call per top-level field of enumerate, so a Vector member adds one however long it
// is.
template <typename R>
std::size_t VisitCount(R& record) {
  std::size_t count = 0;
  auto counter = [&count](auto&) { ++count; };
  record.enumerate(counter);
  return count;
}

// The record is built on the heap because some are large (RMSMMessage alone walks 2653 scalars);
// make_unique value-initialises, so the walk sees what R's default construction leaves.
template <typename R>
ZeroWalker WalkDefault() {
  auto sut = std::make_unique<R>();
  ZeroWalker walker;
  // The walker returns by value with its scalar count and every fault, each fault carrying the
  // field path where it was found.
  walker(*sut);
  return walker;
}

// Faults are compared with an empty vector, so a failure prints every offending field path instead
// of a bare count.
TEST(RecordValues, EveryRecordDefaultsToZeroFalseAndEmpty) {
  ForEachRecord([](auto tag, const char* name) {
    using R = typename decltype(tag)::type;
    SCOPED_TRACE(name);
    const auto walker = WalkDefault<R>();
    EXPECT_EQ(walker.faults, std::vector<std::string>{});
  });
}

// The sum is 6 + 40 + 636 + 1525 + 408 + 20 + 18 = 2653 scalars, all reached through fixed arrays
// since default lists are empty.
TEST(RecordValues, DefaultRoadModelMessageIsZeroInAllItsNestedArrays) {
  const auto walker = WalkDefault<dpc::RMSMMessage>();
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
  // Header 6, four id arrays 40, 12 lane lines of 53, 25 lanes of 61, 8 road edges
  // of 51, two reserve arrays 20 and 18 trailing scalars.
  EXPECT_EQ(walker.scalars, 6U + 40U + 12U * 53U + 25U * 61U + 8U * 51U + 20U + 18U);
}

// Expected total is 1 + 9 + 4 + 2 + 2 + 1 + 3 + 27 = 49; the empty point_cloud and polygon_point
// lists add no scalars because ZeroWalker does not descend into vectors.
TEST(RecordValues, DefaultSensorObjectHasZeroMatricesAndEmptyTextAndLists) {
  const auto walker = WalkDefault<LidarObjects>();
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
  // ID, 3 points of 3, 4 doubles, 2 codes, time stamp, confidence, measurement id
  // and point, 27 covariance elements.
  EXPECT_EQ(walker.scalars, 1U + 9U + 4U + 2U + 2U + 1U + 3U + 27U);
}

// The expected total works out to 347 scalars.
TEST(RecordValues, DefaultTargetsHaveAllSamplingPointsZero) {
  const auto walker = WalkDefault<dpc::TargetsInfo>();
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
  EXPECT_EQ(walker.scalars, 2U + 9U * 13U + 2U * (7U + 25U * 4U) + 2U * 7U);
}

// Resizing the list to 3 leaves the count at 15, and RoadInfo with two lanes still yields 19,
// since only top-level members are enumerated.
TEST(RecordValues, ListCountsAsOneFieldWhateverItsLength) {
  dpc::Decision4SM sut;
  EXPECT_EQ(VisitCount(sut), 15U);
  sut.ba_obj_list2sm.resize(3);
  EXPECT_EQ(VisitCount(sut), 15U);
  EXPECT_FALSE(dpc::Decision4SM::IsPlane());

  dpc::RoadInfo road;
  road.lane_list.resize(2);
  EXPECT_EQ(VisitCount(road), 19U);
  dpc::Decision4Long longitudinal;
  EXPECT_EQ(VisitCount(longitudinal), 76U);
}

TEST(RecordValues, CopiedDecisionOwnsItsObjects) {
  dpc::Decision4SM source;
  source.ba_opt_action = 7;
  for (UInt32 id : {11U, 12U, 13U}) {
    dpc::ObjectTrim object;
    object.object_id = id;
    object.size_length = 4.5F;
    source.ba_obj_list2sm.push_back(object);
  }

  // Changing an element before clearing checks that the copy shares neither the ObjectTrim
  // elements nor the list itself with source.
  dpc::Decision4SM sut = source;
  sut.ba_obj_list2sm[1].object_id = 99;
  sut.ba_obj_list2sm.clear();

  ASSERT_EQ(source.ba_obj_list2sm.size(), 3U);
  EXPECT_EQ(source.ba_obj_list2sm[0].object_id, 11U);
  EXPECT_EQ(source.ba_obj_list2sm[1].object_id, 12U);
  EXPECT_EQ(source.ba_obj_list2sm[2].object_id, 13U);
  EXPECT_EQ(source.ba_obj_list2sm[2].size_length, 4.5F);

  // Copy assignment replaces every field, the list included.
  dpc::Decision4SM target;
  // Pre-sizing the target to 5 makes sure assignment shrinks the list to 3 instead of overwriting
  // only the first three.
  target.ba_obj_list2sm.resize(5);
  target = source;
  EXPECT_EQ(target.ba_opt_action, 7);
  ASSERT_EQ(target.ba_obj_list2sm.size(), 3U);
  EXPECT_EQ(target.ba_obj_list2sm[2].object_id, 13U);
}

TEST(RecordValues, CopiedLaneAndSensorObjectOwnTheirListsAndText) {
  dpc::Lane lane;
  lane.left_lane_marker_id_list = {1U, 2U};
  lane.corridor_list.resize(1);
  dpc::Lane lane_copy = lane;
  lane_copy.left_lane_marker_id_list.push_back(3U);
  lane_copy.corridor_list.clear();
  EXPECT_EQ(lane.left_lane_marker_id_list, (dpc::vector_uint32{1U, 2U}));
  EXPECT_EQ(lane.corridor_list.size(), 1U);

  LidarObjects sensor;
  sensor.measurements.sensor_id = "front-left lidar";
  sensor.point_cloud.resize(2);
  LidarObjects sensor_copy = sensor;
  // Writing through an index into the copy's text checks that the string buffer is not shared with
  // the source.
  sensor_copy.measurements.sensor_id[0] = 'F';
  sensor_copy.point_cloud[0].x = 1.0;
  sensor_copy.polygon_point.resize(4);
  EXPECT_EQ(sensor.measurements.sensor_id, "front-left lidar");
  EXPECT_EQ(sensor.point_cloud[0].x, 0.0);
  EXPECT_TRUE(sensor.polygon_point.empty());
}

TEST(RecordValues, SignedAndEightBitCountsKeepTheirValues) {
  dpc::ObjectIntention intention;
  intention.number_of_trajectory_points = -3;
  const dpc::ObjectIntention intention_copy = intention;
  EXPECT_EQ(intention_copy.number_of_trajectory_points, -3);

  dpc::RoadEdgeSegment segment;
  // Storing 2 and 255 in these flag-like fields shows they hold a full byte; a bool would read
  // back 1 and fail the comparison.
  segment.is_start_out_of_view = 2;
  segment.is_end_out_of_view = 255;
  const dpc::RoadEdgeSegment segment_copy = segment;
  EXPECT_EQ(segment_copy.is_start_out_of_view, 2);
  EXPECT_EQ(segment_copy.is_end_out_of_view, 255);

  dpc::SM4Decision decision;
  // 0x12345678 needs all 32 bits of its field, while 0xAB fits the one-byte field beside it.
  decision.sm_lfcmfrtavlbhvr_crdrid = 0x12345678U;
  decision.sm_lcpavlbhvr_crdrid = 0xABU;
  const dpc::SM4Decision decision_copy = decision;
  EXPECT_EQ(decision_copy.sm_lfcmfrtavlbhvr_crdrid, 0x12345678U);
  EXPECT_EQ(decision_copy.sm_lcpavlbhvr_crdrid, 0xABU);
}

}  // namespace
}  // namespace dpc_test

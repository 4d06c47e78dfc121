// Field order, names, types and places of the records, checked against hand-written
// tables (the service description's view is in record_description_test.cpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "record_catalogue.h"

namespace dpc_test {
namespace {

// Literals only, so that the long tables below stay cheap to compile.
struct FieldGolden {
  const char* name;
  // The type as TypeName<T>::Get() spells it for the field, e.g. "Array<UInt8,2>" or
  // "Vector<dpc::position>".
  const char* type;
  // The field's byte offset from the start of the record. It is the same in every object of the
  // type, so offsets taken from a probe can be matched against those of another object.
  std::size_t offset;
};

template <typename R, typename M>
FieldGolden Field(const R& probe, const char* name, const char* type, M R::*member) {
  // The offset is the address difference between the member, reached through the pointer to
  // member, and the record itself.
  const char* base = reinterpret_cast<const char*>(&probe);
  return {name, type, static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) - base)};
}

// Notes where each visited field lies in the record and what type it has.
struct OffsetRecorder {
  // The address of the record being enumerated; every visited field's offset is measured from it.
  const char* base;
  // One entry per visit, in visit order. A field visited twice appears twice.
  std::vector<std::pair<std::size_t, std::string>> seen;

  // The field is taken by reference, so its address is that of the member inside the record; a
  // parameter taken by value would give a copy's address and a meaningless offset.
  template <typename T>
  void operator()(T& field) {
    seen.emplace_back(static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - base), TypeName<T>::Get());
  }
};

struct RecordCase {
  std::string record;
  // The enumeration is deferred until the test runs it, so building the tables enumerates nothing.
  std::function<std::vector<std::pair<std::size_t, std::string>>()> visit;
  std::vector<FieldGolden> fields;
};

template <typename R>
RecordCase Case(const char* record, std::vector<FieldGolden> fields) {
  auto visit = [] {
    // A fresh default record is made on the heap for each run of the visit, separate from the
    // probe that the golden offsets came from.
    auto sut = std::make_unique<R>();
    OffsetRecorder recorder{reinterpret_cast<const char*>(sut.get()), {}};
    // The recorder is passed to enumerate, which calls it with each field it visits. The recorded
    // entries are exactly those calls, in their order.
    sut->enumerate(recorder);
    return recorder.seen;
  };
  return {record, visit, std::move(fields)};
}

// A record's golden fields; F names one field of it, found in one default record.
#define CASE(Record, ...)                     \
  [] {                                        \
    using R = Record;                         \
    const auto probe = std::make_unique<R>(); \
    return Case<R>(#Record, {__VA_ARGS__});   \
  }()
// F needs the `probe` and `R` that CASE's lambda defines, so it works only inside a CASE argument
// list. The field name is both stringized and used as the member.
#define F(name, type) Field(*probe, #name, type, &R::name)
// The eight fields of a lane-line or road-edge segment, named with their suffix.
#define SEGMENT(sfx)                                                                           \
  F(c0_##sfx, "Float"), F(c1_##sfx, "Float"), F(c2_##sfx, "Float"), F(c3_##sfx, "Float"),      \
      F(start_rnge_##sfx, "Float"), F(end_rnge_##sfx, "Float"), F(probability_##sfx, "Float"), \
      F(valid_##sfx, "Boolean")

std::vector<RecordCase> PortRecordCases() {
  // There are seventeen cases here, which is the count asserted by the port-record test.
  return {
      CASE(dpc::SM4Decision, F(sm_lfcmfrtavlbhvr, "UInt8"), F(sm_lfcmfrtavlbhvr_crdrid, "UInt32"),
           F(sm_lcavlbhvr, "UInt8"), F(sm_lcavlbhvr_crdrid, "UInt32"), F(sm_lcpavlbhvr, "UInt8"),
           F(sm_lcpavlbhvr_crdrid, "UInt8"), F(sm_lssavlbhvr, "UInt8"), F(sm_lgtavlbhvr, "UInt8"),
           F(sm_sftystp, "UInt8"), F(sm_latactvfunc, "UInt8"), F(sm_drvmd, "UInt8"), F(sm_nrp_lcavl, "UInt8"),
           F(sm_drvr_indctdrct, "UInt8"), F(sm_drvrsetspd, "Float"), F(sm_seltdistlvl, "UInt8"),
           F(sm_fdout_strgy_lat, "UInt8"), F(sm_fdin_strgy_lat, "UInt8"), F(sm_fdout_strgy_lgt, "UInt8"),
           F(sm_fdin_strgy_lgt, "UInt8"), F(sm_spdlmtid01, "UInt8"), F(sm_speedlimit01, "UInt8"),
           F(sm_controlwaypoint_offset01, "Float"), F(sm_spdlmtid02, "UInt8"), F(sm_speedlimit02, "UInt8"),
           F(sm_controlwaypoint_offset02, "Float")),
      CASE(dpc::Decision4SM, F(ba_elk_tgt_id, "UInt32"), F(ba_ldp_elk_md, "UInt8"), F(ba_elk_tgt_dngr_lvl, "UInt8"),
           F(ba_lc_end_pnt_x, "Float"), F(ba_lc_end_pnt_y, "Float"), F(ba_alc_abl_tgt_id, "UInt32"),
           F(ba_alc_abl_tgt_dngr_lvl, "UInt8"), F(ba_dyn_allw_max_spd, "Float"), F(ba_opt_corridor_id, "UInt32"),
           F(ba_opt_target_obj_id, "UInt32"), F(ba_opt_action, "UInt8"), F(ba_takeover_req, "UInt8"),
           F(ba_lane_change_abolition_avlbl, "Boolean"), F(ba_obj_list2sm, "Vector<dpc::ObjectTrim>"),
           F(ba_drcn_ind_req, "UInt8")),
      CASE(dpc::ObjectTrim, F(object_id, "UInt32"), F(object_exist_probability, "Float"), F(classification, "UInt8"),
           F(relative_center_x, "Float"), F(relative_center_y, "Float"), F(relative_position_x, "Float"),
           F(relative_position_y, "Float"), F(absolute_velocity_x, "Float"), F(absolute_velocity_y, "Float"),
           F(absolute_acceleration_x, "Float"), F(absolute_acceleration_y, "Float"), F(absolute_yawrate, "Float"),
           F(size_width, "Float"), F(size_length, "Float")),
      CASE(dpc::VED4DPC, F(LongitudinalVelocity, "Float"), F(LongitudinalAcceleration, "Float"),
           F(LateralVelocity, "Float"), F(LateralAcceleration, "Float"), F(MotionState, "UInt8"), F(Yawrate, "Float")),
      CASE(dpc::LaneInfo, F(lane_id, "UInt8"), F(max_speed, "Float"), F(min_speed, "Float"), F(start_offset, "Float"),
           F(end_offset, "Float"), F(lane_merge_distance, "Float"), F(lane_type, "UInt8"),
           F(reference_line, "Array<dpc::LineGeometry,4>"), F(odd_info, "Array<dpc::ODDInfo,5>")),
      CASE(dpc::LineGeometry, F(c0, "Float"), F(c1, "Float"), F(c2, "Float"), F(c3, "Float"), F(start_range, "Float"),
           F(end_range, "Float")),
      CASE(dpc::ODDInfo, F(valid, "Boolean"), F(lane_id, "UInt8"), F(type, "UInt8"), F(sub_type, "UInt8"),
           F(start_offset, "Double"), F(end_offset, "Double")),
      CASE(dpc::LeftLine, F(rm_egolftlne_id, "UInt32"), F(rm_egolftlne_geometry, "Array<dpc::RMEgoLftLnegeometry,6>"),
           F(rm_egolftlne_color, "UInt8"), F(rm_egolftlne_type, "UInt8"), F(rm_egolftlne_edoutview, "Boolean"),
           F(rm_lftlnesnsrsource, "UInt8")),
      CASE(dpc::RightLine, F(rm_egorgtlne_id, "UInt32"), F(rm_egorgtlne_geometry, "Array<dpc::RMEgoRgtLnegeometry,6>"),
           F(rm_egorgtlne_color, "UInt8"), F(rm_egorgtlne_type, "UInt8"), F(rm_egorgtlne_edoutview, "Boolean"),
           F(rm_rgtlnesnsrsource, "UInt8")),
      CASE(dpc::LeftRoadEdge, F(rm_rdedgelft_id, "UInt32"),
           F(rm_rdedgelft_geometry, "Array<dpc::RMRdEdgeLftgeometry,6>"), F(rm_rdedgelft_edoutview, "Boolean"),
           F(rm_lftrdedgesnsrsource, "UInt8")),
      CASE(dpc::RightRoadEdge, F(rm_rdedgergt_id, "UInt32"),
           F(rm_rdedgergt_geometry, "Array<dpc::RMRdEdgeRgtgeometry,6>"), F(rm_rdedgergt_edoutview, "Boolean"),
           F(rm_rgtrdedgesnsrsource, "UInt8")),
      CASE(dpc::RMEgoLftLnegeometry, SEGMENT(llne)),
      CASE(dpc::RMEgoRgtLnegeometry, SEGMENT(rlne)),
      CASE(dpc::RMRdEdgeLftgeometry, SEGMENT(lrdedge)),
      CASE(dpc::RMRdEdgeRgtgeometry, SEGMENT(rrdedge)),
      CASE(dpc::RMHeader, F(num_sequence, "UInt32"), F(timestamp, "UInt64"), F(data_version, "UInt32"),
           F(software_version, "UInt32"), F(status, "UInt32"), F(cyclecounter, "UInt16")),
      CASE(dpc::RMSMMessage, F(rm_header, "dpc::RMHeader"), F(rm_crrdr_id, "Array<UInt32,10>"),
           F(rm_featuretag, "Array<UInt8,10>"), F(rm_dsblrsn, "Array<UInt32,10>"), F(rm_ilc_target, "Array<UInt32,10>"),
           F(left_line, "Array<dpc::LeftLine,6>"), F(right_line, "Array<dpc::RightLine,6>"),
           F(left_lane, "Array<dpc::LaneInfo,12>"), F(ego_lane, "Array<dpc::LaneInfo,1>"),
           F(right_lane, "Array<dpc::LaneInfo,12>"), F(left_roadedge, "Array<dpc::LeftRoadEdge,4>"),
           F(right_roadedge, "Array<dpc::RightRoadEdge,4>"), F(float_reserve, "Array<Float,10>"),
           F(double_reserve, "Array<Double,10>"), F(rm_lne_crss, "UInt8"), F(rm_lanewidth, "Float"),
           F(control_way_point_target_road_type, "UInt8"), F(spd_lmt_id01, "UInt8"),
           F(control_way_point_speed_limit01, "UInt8"), F(control_way_point_offset01, "Float"),
           F(spd_lmt_id02, "UInt8"), F(control_way_point_speed_limit02, "UInt8"),
           F(control_way_point_offset02, "Float"), F(reminder_way_point_targe_road_type, "UInt8"),
           F(reminder_way_point_offset, "Float"), F(remain_distance_major_path, "Float"),
           F(remain_distance_major_path_type, "UInt8"), F(camr_line_mapping, "UInt8"), F(location_qulity, "UInt8"),
           F(enter_ramp_dist, "Float"), F(merge_main_road_dist, "Float"), F(inavlts, "UInt8")),
  };
}

// Records whose order around padding, matrices or nested records is easy to get wrong.
std::vector<RecordCase> TrickyRecordCases() {
  // Padding arrays are listed as fields, so enumerate must visit them in place. A nested record
  // such as flniv is expected as one visit of the whole at its own offset; visits of its inner
  // fields would add entries and fail the comparison.
  return {
      CASE(dpc::traffic_object, F(object_id, "UInt32"), F(object_type, "UInt8"), F(object_state, "UInt8"),
           F(padding, "Array<UInt8,2>"), F(start_offset, "Float"), F(end_offset, "Float")),
      CASE(dpc::road_edge, F(type, "UInt8"), F(side, "UInt8"), F(padding, "Array<UInt8,2>"), F(start_offset, "Float"),
           F(end_offset, "Float"), F(points, "Vector<dpc::position>")),
      CASE(dpc::MsgHeader, F(time_stamp, "UInt64"), F(cycle_counter, "UInt16"), F(padding, "Array<UInt8,2>")),
      CASE(dpc::TransitLaneStruct, F(transit_type, "UInt8"), F(transit_lane_id, "UInt8"), F(padding, "Array<UInt8,2>"),
           F(transit_lane_offset, "Float"), F(transit_connected_lane_id, "UInt8")),
      CASE(dpc::WPExtendLaneStruct, F(lane_id, "UInt8"), F(padding, "Array<UInt8,3>"),
           F(lane_latest_lc_point_offset_to_wp, "Float"), F(left_extend_lane, "Vector<dpc::AdjacentExtendLaneStruct>"),
           F(right_extend_lane, "Vector<dpc::AdjacentExtendLaneStruct>"), F(lane_priority, "UInt8"),
           F(is_emergency_lane, "UInt8"), F(current_extendlane_offset, "Float"),
           F(current_extendlane_endoffset, "Float"), F(sma_info, "Vector<dpc::SMAStruct>")),
      CASE(dpc::TargetsInfo, F(timestamp, "UInt64"), F(cyclecounter, "UInt16"), F(flniv, "dpc::TargetInfo"),
           F(flniiv, "dpc::TargetInfo"), F(flnriv, "dpc::TargetInfo"), F(iv, "dpc::TargetInfo"),
           F(slniv, "dpc::TargetInfo"), F(slniiv, "dpc::TargetInfo"), F(slnriv, "dpc::TargetInfo"),
           F(iiv, "dpc::TargetInfo"), F(riv, "dpc::TargetInfo"), F(left_lane_marker, "dpc::LaneMarkerInfo"),
           F(right_lane_marker, "dpc::LaneMarkerInfo"), F(left_road_edge, "dpc::RoadEdgeInfo"),
           F(right_road_edge, "dpc::RoadEdgeInfo")),
      CASE(dpc::ObjectIntention, F(intention_type, "UInt8"), F(intention_propability, "Float"),
           F(time_to_collision, "Float"), F(collision_probability, "Float"), F(target_lane, "UInt8"),
           F(time_to_lane, "Float"), F(number_of_trajectory_points, "Int8"),
           F(trajectory_point_list, "dpc::TrajectoryPoint")),
      CASE(LidarObjects, F(ID, "Int32"), F(position, "Point3D"), F(theta, "Double"), F(length, "Double"),
           F(width, "Double"), F(height, "Double"), F(velocity, "Point3D"), F(polygon_point, "Vector<Point3D>"),
           F(type, "UInt8"), F(subtype, "UInt8"), F(timestamp, "Double"), F(point_cloud, "Vector<Point3D>"),
           F(confidence, "Double"), F(measurements, "SensorMeasurement"), F(acceleration, "Point3D"),
           F(position_covariance, "Array<Array<UInt8,3>,3>"), F(velocity_covariance, "Array<Array<Double,3>,3>"),
           F(acceleration_covariance, "Array<Array<Double,3>,3>")),
      CASE(SensorMeasurement, F(sensor_id, "String"), F(id, "Int32"), F(position, "Point3D")),
  };
}
#undef SEGMENT
#undef F
#undef CASE

void ExpectVisitsMatchGolden(const RecordCase& c) {
  // SCOPED_TRACE names the record in any failure reported from this call, since both tests run
  // many cases in one loop.
  SCOPED_TRACE(c.record);
  std::vector<std::string> expected;
  std::map<std::size_t, std::string> name_at;
  for (const auto& f : c.fields) {
    // The expected list keeps the table's order, so the comparison checks order as well as names
    // and types.
    expected.push_back(std::string(f.name) + ":" + f.type);
    // The offset map turns each visited offset back into a name. If two golden fields shared an
    // offset, the later one's name would win.
    name_at[f.offset] = f.name;
  }
  std::vector<std::string> visited;
  for (const auto& [offset, type] : c.visit()) {
    const auto it = name_at.find(offset);
    // A visit at an offset where no golden field starts shows up as "?@" and the offset, e.g.
    // "?@3:UInt8". The type is the one the visit recorded, so a wrong type fails even at the right
    // offset.
    visited.push_back((it == name_at.end() ? "?@" + std::to_string(offset) : it->second) + ":" + type);
  }
  // Vector equality catches a missing visit, an extra or repeated one, a wrong order and a wrong
  // type all at once.
  EXPECT_EQ(visited, expected);
}

TEST(FieldOrder, PortRecordsVisitEachFieldOnceInDeclaredOrderWithDeclaredType) {
  const auto cases = PortRecordCases();
  // The size check fails if a case drops out of the table, which the per-case comparisons alone
  // would not notice.
  ASSERT_EQ(cases.size(), 17U);
  for (const auto& c : cases) {
    ExpectVisitsMatchGolden(c);
  }
}

TEST(FieldOrder, PaddingMatrixAndNestedRecordsVisitInDeclaredOrder) {
  // Each case is checked independently, so one failing record does not hide failures in the
  // others.
  for (const auto& c : TrickyRecordCases()) {
    ExpectVisitsMatchGolden(c);
  }
}

}  // namespace
}  // namespace dpc_test

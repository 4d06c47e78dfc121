// Test support: the list of every message record, a structural name for each field
// type ("UInt8", "Array<dpc::LineGeometry,4>", "Vector<dpc::ObjectTrim>", "dpc::RMHeader")
// and visitors that render or walk a record (through ara/core/record_walk.h).
#ifndef TESTS_TYPES_RECORD_CATALOGUE_H_
#define TESTS_TYPES_RECORD_CATALOGUE_H_

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "ara/core/array.h"
#include "ara/core/record_walk.h"
#include "ara/core/string.h"
#include "ara/core/vector.h"

#include "dpc/impl_type_adjacentextendlanestruct.h"
#include "dpc/impl_type_attribute.h"
#include "dpc/impl_type_carposition.h"
#include "dpc/impl_type_controlwaypoints.h"
#include "dpc/impl_type_controlwaypointstruct.h"
#include "dpc/impl_type_corridor.h"
#include "dpc/impl_type_decision4lat.h"
#include "dpc/impl_type_decision4long.h"
#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_index.h"
#include "dpc/impl_type_lane.h"
#include "dpc/impl_type_laneboundary.h"
#include "dpc/impl_type_lanecontrol.h"
#include "dpc/impl_type_laneinfo.h"
#include "dpc/impl_type_lanemarker.h"
#include "dpc/impl_type_lanemarkerinfo.h"
#include "dpc/impl_type_leftline.h"
#include "dpc/impl_type_leftroadedge.h"
#include "dpc/impl_type_line.h"
#include "dpc/impl_type_line_point.h"
#include "dpc/impl_type_linecolor.h"
#include "dpc/impl_type_linegeometry.h"
#include "dpc/impl_type_linetype.h"
#include "dpc/impl_type_longitudinalinfo.h"
#include "dpc/impl_type_msgheader.h"
#include "dpc/impl_type_neighborlane.h"
#include "dpc/impl_type_object.h"
#include "dpc/impl_type_objectintention.h"
#include "dpc/impl_type_objectlocation.h"
#include "dpc/impl_type_objecttrim.h"
#include "dpc/impl_type_oddinfo.h"
#include "dpc/impl_type_passage.h"
#include "dpc/impl_type_position.h"
#include "dpc/impl_type_remindwaypointstruct.h"
#include "dpc/impl_type_rightline.h"
#include "dpc/impl_type_rightroadedge.h"
#include "dpc/impl_type_rmegolftlnegeometry.h"
#include "dpc/impl_type_rmegorgtlnegeometry.h"
#include "dpc/impl_type_rmheader.h"
#include "dpc/impl_type_rmrdedgelftgeometry.h"
#include "dpc/impl_type_rmrdedgergtgeometry.h"
#include "dpc/impl_type_rmsmmessage.h"
#include "dpc/impl_type_road_edge.h"
#include "dpc/impl_type_roadedge.h"
#include "dpc/impl_type_roadedgeinfo.h"
#include "dpc/impl_type_roadedgesegment.h"
#include "dpc/impl_type_roadinfo.h"
#include "dpc/impl_type_samplingpoint.h"
#include "dpc/impl_type_slam_road_model.h"
#include "dpc/impl_type_slpoint.h"
#include "dpc/impl_type_sm4decision.h"
#include "dpc/impl_type_smastruct.h"
#include "dpc/impl_type_speed_limit.h"
#include "dpc/impl_type_targetinfo.h"
#include "dpc/impl_type_targetsinfo.h"
#include "dpc/impl_type_traffic_lane.h"
#include "dpc/impl_type_traffic_object.h"
#include "dpc/impl_type_trajectorypoint.h"
#include "dpc/impl_type_transitlanestruct.h"
#include "dpc/impl_type_ved4dpc.h"
#include "dpc/impl_type_wpextendlanestruct.h"
#include "impl_type_can4ved.h"
#include "impl_type_lidarobjects.h"
#include "impl_type_point3d.h"
#include "impl_type_sensormeasurement.h"
#include "impl_type_trpclat4can.h"
#include "impl_type_trpclong4can.h"

namespace dpc_test {

// Every record of the service, written out by hand: a record missing from the
// generated headers fails to compile here. Unformatted: the formatter does not
// settle on a list of invocations side by side.
// clang-format off
#define DPC_TEST_RECORDS(X)                                                                    \
    X(dpc::SM4Decision) X(dpc::Decision4SM) X(dpc::ObjectTrim) X(dpc::VED4DPC)                 \
    X(dpc::LaneInfo) X(dpc::LineGeometry) X(dpc::ODDInfo) X(dpc::LeftLine) X(dpc::RightLine)   \
    X(dpc::LeftRoadEdge) X(dpc::RightRoadEdge) X(dpc::RMEgoLftLnegeometry)                     \
    X(dpc::RMEgoRgtLnegeometry) X(dpc::RMRdEdgeLftgeometry) X(dpc::RMRdEdgeRgtgeometry)        \
    X(dpc::RMHeader) X(dpc::RMSMMessage)                                                       \
    X(dpc::RoadInfo) X(dpc::Index) X(dpc::CarPosition) X(dpc::Lane) X(dpc::NeighborLane)       \
    X(dpc::LaneControl) X(dpc::SamplingPoint) X(dpc::Corridor) X(dpc::ObjectLocation)          \
    X(dpc::SLPoint) X(dpc::LaneMarker) X(dpc::LaneBoundary) X(dpc::LineColor) X(dpc::LineType) \
    X(dpc::Object) X(dpc::ObjectIntention) X(dpc::TrajectoryPoint) X(dpc::RoadEdge)            \
    X(dpc::RoadEdgeSegment) X(dpc::Passage) X(dpc::LongitudinalInfo) X(dpc::slam_road_model)   \
    X(dpc::traffic_lane) X(dpc::speed_limit) X(dpc::traffic_object) X(dpc::road_edge)          \
    X(dpc::position) X(dpc::line) X(dpc::line_point) X(dpc::attribute)                         \
    X(dpc::TargetsInfo) X(dpc::TargetInfo) X(dpc::LaneMarkerInfo) X(dpc::RoadEdgeInfo)         \
    X(dpc::Decision4Long) X(dpc::Decision4Lat) X(dpc::ControlWaypoints) X(dpc::MsgHeader)      \
    X(dpc::ControlWayPointStruct) X(dpc::RemindWayPointStruct) X(dpc::WPExtendLaneStruct)      \
    X(dpc::AdjacentExtendLaneStruct) X(dpc::SMAStruct) X(dpc::TransitLaneStruct)               \
    X(CAN4VED) X(TRPCLat4CAN) X(TRPCLong4CAN) X(LidarObjects) X(Point3D) X(SensorMeasurement)
// clang-format on

constexpr std::size_t kRecordCount = 67;

// Structural name of a field type; scalars by their capitalised alias.
template <typename T>
struct TypeName;

#define DPC_TEST_NAMED(T, text)               \
  template <>                                 \
  struct TypeName<T> {                        \
    static std::string Get() { return text; } \
  };
DPC_TEST_NAMED(UInt8, "UInt8")
DPC_TEST_NAMED(UInt16, "UInt16")
DPC_TEST_NAMED(UInt32, "UInt32")
DPC_TEST_NAMED(UInt64, "UInt64")
DPC_TEST_NAMED(Int8, "Int8")
DPC_TEST_NAMED(Int32, "Int32")
DPC_TEST_NAMED(Float, "Float")
DPC_TEST_NAMED(Double, "Double")
DPC_TEST_NAMED(Boolean, "Boolean")
DPC_TEST_NAMED(String, "String")
#define DPC_TEST_RECORD_NAME(T) DPC_TEST_NAMED(T, #T)
DPC_TEST_RECORDS(DPC_TEST_RECORD_NAME)
#undef DPC_TEST_RECORD_NAME
#undef DPC_TEST_NAMED

template <typename T, std::size_t N>
struct TypeName<ara::core::Array<T, N>> {
  static std::string Get() { return "Array<" + TypeName<T>::Get() + "," + std::to_string(N) + ">"; }
};

template <typename T>
struct TypeName<ara::core::Vector<T>> {
  static std::string Get() { return "Vector<" + TypeName<T>::Get() + ">"; }
};

template <typename T>
struct Tag {
  using type = T;
};

// Calls fun(Tag<Record>{}, "qualified::Name") for every record.
template <typename Fun>
void ForEachRecord(Fun&& fun) {
#define DPC_TEST_CALL(T) fun(Tag<T>{}, #T);
  DPC_TEST_RECORDS(DPC_TEST_CALL)
#undef DPC_TEST_CALL
}

// Renders each visited field as its structural type name. The name is built
// through a pointer to its function, so that each record's walk stays a row
// of calls instead of inlined text building (which made compiling slow).
struct TypeRecorder {
  std::vector<std::string> types;

  template <typename T>
  void operator()(T&) {
    Note(&TypeName<T>::Get);
  }

  void Note(std::string (*name)()) { types.push_back(name()); }
};

template <typename R>
std::vector<std::string> FieldTypes(R& record) {
  TypeRecorder recorder;
  ara::core::record::ForEachField(record, recorder);
  return recorder.types;
}

// Walks a value down to its scalars and notes every scalar that is not zero or
// false and every list or string that is not empty.
class ZeroWalker : public ara::core::record::Visitor {
 public:
  std::size_t scalars = 0;
  std::vector<std::string> faults;

  template <typename T>
  void operator()(T& value) {
    ara::core::record::Walk(value, *this);
  }

  template <typename T>
  void Scalar(T& value) {
    ++scalars;
    if (value != T{}) {
      Fault("non-zero scalar");
    }
  }

  template <typename T>
  void Text(T& value) {
    if (!value.empty()) {
      Fault("non-empty string");
    }
  }

  // Fields are walked one by one to know each one's place.
  template <typename R, typename Descend>
  void Record(R& record, Descend&&) {
    std::size_t index = 0;
    ara::core::record::ForEachField(record, [this, &index](auto& field) {
      path_.push_back(std::to_string(index++));
      ara::core::record::Walk(field, *this);
      path_.pop_back();
    });
  }

  // A list of a default record is empty; an array is walked element by element.
  template <typename T, std::size_t N, typename Descend>
  void Sequence(ara::core::Array<T, N>&, Descend&& descend) {
    descend();
  }
  template <typename T, typename Descend>
  void Sequence(ara::core::Vector<T>& values, Descend&&) {
    if (!values.empty()) {
      Fault("non-empty list");
    }
  }

 private:
  std::vector<std::string> path_;

  void Fault(const char* what) {
    std::string at;
    for (const auto& step : path_) {
      at += "/" + step;
    }
    faults.push_back(std::string(what) + " at field path " + at);
  }
};

}  // namespace dpc_test

#endif  // TESTS_TYPES_RECORD_CATALOGUE_H_

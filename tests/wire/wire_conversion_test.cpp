// The generated wire types: every record registered under its scoped IDL name, and
// the conversions between the records and idlc's C structs, without Cyclone's
// serializer (wire_dds_test covers that). What a received sample may hold (lists
// longer than their buffer, odd boolean bytes) is the hand-written conversions'
// part: wire_conversions_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpc/impl_type_attribute.h"
#include "dpc/impl_type_carposition.h"
#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_sm4decision.h"
#include "impl_type_lidarobjects.h"
#include "impl_type_sensormeasurement.h"
#include "wire/dpcservice_wire_types.h"
#include "wire_test_support.h"

namespace wire_test {
namespace {

using ara::com::dds::FindWireType;
using ara::com::dds::WireType;

TEST(WireTypes, EveryRecordIsRegisteredUnderItsScopedIdlName) {
  const auto records = FilledRecords(0U);
  // The count pins the size of the catalogue, so adding or removing a record fails here until the
  // number is updated.
  EXPECT_EQ(records.size(), 67U);
  for (const auto& record : records) {
    SCOPED_TRACE(record.name);
    const WireType* sut = FindWireType(record.type);
    // ASSERT leaves the whole test, not just this iteration, so one missing wire type stops the
    // checks of every later record. The dereferences below need the non-null pointers.
    ASSERT_NE(sut, nullptr);
    ASSERT_NE(sut->descriptor, nullptr);
    EXPECT_EQ(sut->descriptor->m_typename, record.name);
    EXPECT_NE(sut->toWire, nullptr);
    EXPECT_NE(sut->releaseWire, nullptr);
    EXPECT_NE(sut->fromWire, nullptr);
  }
}

// Descriptors are compared by address with idlc's symbols and by size with the C struct. One
// record is inside the dpc module and one is at global scope, whose type name has no module
// prefix.
TEST(WireTypes, DescriptorsDescribeIdlcsStructsInAndOutsideTheDpcModule) {
  EXPECT_EQ(WireTypeOf<dpc::SM4Decision>().descriptor, &wire::dpc_SM4Decision_desc);
  EXPECT_EQ(WireTypeOf<dpc::SM4Decision>().descriptor->m_size, sizeof(wire::dpc_SM4Decision));
  EXPECT_EQ(WireTypeOf<LidarObjects>().descriptor, &wire::LidarObjects_desc);
  EXPECT_STREQ(WireTypeOf<LidarObjects>().descriptor->m_typename, "LidarObjects");
  // A record named like an IDL keyword keeps its name.
  EXPECT_STREQ(WireTypeOf<dpc::attribute>().descriptor->m_typename, "dpc::attribute");
}

TEST(WireConversion, EveryRecordComesBackEqualWithEmptyAndWithFilledLists) {
  // Length 0 leaves every list empty. Length 2 gives every list, nested ones included, two
  // elements. Every record is therefore converted twice.
  for (const std::size_t list_length : {0U, 2U}) {
    SCOPED_TRACE("list length " + std::to_string(list_length));
    for (const auto& sample : FilledRecords(list_length)) {
      SCOPED_TRACE(sample.name);
      const std::string original = RecordText(sample.type, sample.record.get());
      // Rules out a comparison that passes for nothing. A record still all default would come back
      // equal even if the conversion dropped every field.
      ASSERT_TRUE(!NonDefaultFields(sample.type, sample.record.get()).empty());

      EXPECT_EQ(TextThroughWire(sample), original);
    }
  }
}

TEST(WireConversion, ZeroedSampleWithNullStringsAndListsGivesTheDefaultRecord) {
  for (const auto& sample : FilledRecords(0U)) {
    SCOPED_TRACE(sample.name);
    const WireType* type = FindWireType(sample.type);
    ASSERT_NE(type, nullptr);
    // WireSample is zeroed, so its string pointers and list buffers are null. fromWire must read
    // each of them as empty, which leaves no non-default field in the record.
    WireSample zeroed(*type);

    const auto sut = type->fromWire(zeroed.get());

    EXPECT_EQ(NonDefaultFields(sample.type, sut.get()), std::vector<std::string>{});
  }
}

TEST(WireConversion, StringsAndListsOfScalarsPointIntoTheRecord) {
  dpc::CarPosition position;
  position.target_lane_id_list = {4U, 5U, 6U};
  wire::dpc_CarPosition position_wire{};
  // toWire copies neither the scalar list nor the string. The list buffer is the vector's data and
  // the char pointer is the string's c_str, with _release false. releaseWire must therefore leave
  // the record's list as it was.
  WireTypeOf<dpc::CarPosition>().toWire(&position, &position_wire);
  EXPECT_EQ(position_wire.target_lane_id_list._buffer, position.target_lane_id_list.data());
  EXPECT_EQ(position_wire.target_lane_id_list._length, 3U);
  EXPECT_FALSE(position_wire.target_lane_id_list._release);
  WireTypeOf<dpc::CarPosition>().releaseWire(&position_wire);
  EXPECT_EQ(position.target_lane_id_list, (dpc::vector_uint8{4U, 5U, 6U}));

  SensorMeasurement measurement;
  measurement.sensor_id = "front radar";
  wire::SensorMeasurement measurement_wire{};
  WireTypeOf<SensorMeasurement>().toWire(&measurement, &measurement_wire);
  EXPECT_EQ(measurement_wire.sensor_id, measurement.sensor_id.c_str());
  WireTypeOf<SensorMeasurement>().releaseWire(&measurement_wire);
}

TEST(WireConversion, ListOfRecordsIsConvertedIntoAnArrayThatReleaseFrees) {
  dpc::Decision4SM decision;
  decision.ba_obj_list2sm.resize(3);
  decision.ba_obj_list2sm[2].object_id = 77U;
  wire::dpc_Decision4SM sut{};
  const auto& type = WireTypeOf<dpc::Decision4SM>();

  // Unlike the scalar list above, the list of records gets a buffer of C structs, which
  // releaseWire frees, resetting buffer and length to null and zero.
  type.toWire(&decision, &sut);
  ASSERT_NE(sut.ba_obj_list2sm._buffer, nullptr);
  ASSERT_EQ(sut.ba_obj_list2sm._length, 3U);
  EXPECT_EQ(sut.ba_obj_list2sm._buffer[2].object_id, 77U);
  EXPECT_FALSE(sut.ba_obj_list2sm._release);

  type.releaseWire(&sut);
  EXPECT_EQ(sut.ba_obj_list2sm._buffer, nullptr);
  EXPECT_EQ(sut.ba_obj_list2sm._length, 0U);
}

TEST(WireConversion, MatricesKeepRowsAndColumns) {
  LidarObjects object;
  object.velocity_covariance[0][1] = 0.5;
  object.velocity_covariance[2][0] = 2.5;
  object.position_covariance[1][2] = 7U;
  wire::LidarObjects sut{};

  WireTypeOf<LidarObjects>().toWire(&object, &sut);

  EXPECT_EQ(sut.velocity_covariance[0][1], 0.5);
  EXPECT_EQ(sut.velocity_covariance[2][0], 2.5);
  // Cell [1][0] catches swapped rows and columns: a transposed copy would put the 0.5 set at
  // [0][1] there.
  EXPECT_EQ(sut.velocity_covariance[1][0], 0.0);
  EXPECT_EQ(sut.position_covariance[1][2], 7U);
  WireTypeOf<LidarObjects>().releaseWire(&sut);
}

}  // namespace
}  // namespace wire_test

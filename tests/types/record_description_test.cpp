// Every record against the service description the headers are generated from:
// the list of records, each record's field types, IsPlane and trivial copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "record_catalogue.h"
#include "service_description.h"

namespace dpc_test {
namespace {

// What the tests below compare with the description, taken from each record
// once: one instantiation per record keeps this file quick to compile.
struct RecordFacts {
  std::string name;
  std::vector<std::string> fieldTypes;
  bool isPlane;
  bool triviallyCopyable;
};

template <typename R>
RecordFacts FactsOf(const char* name) {
  auto sut = std::make_unique<R>();
  return {name, FieldTypes(*sut), R::IsPlane(), std::is_trivially_copyable<R>::value};
}

const std::vector<RecordFacts>& AllRecords() {
  static const std::vector<RecordFacts> all = [] {
    std::vector<RecordFacts> facts;
    ForEachRecord(
        [&facts](auto tag, const char* name) { facts.push_back(FactsOf<typename decltype(tag)::type>(name)); });
    return facts;
  }();
  return all;
}

TEST(FieldOrder, DescriptionHoldsEveryRecordAndEvent) {
  const Description description;
  std::vector<std::string> listed;
  for (const auto& record : AllRecords()) {
    listed.push_back(record.name);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed.size(), kRecordCount);
  EXPECT_EQ(description.RecordNames(), listed);
  EXPECT_EQ(description.EventCount(), 61U);
}

TEST(FieldOrder, EveryRecordVisitsTheFieldTypesOfTheDescription) {
  const Description description;
  for (const auto& record : AllRecords()) {
    SCOPED_TRACE(record.name);
    EXPECT_EQ(record.fieldTypes, description.FieldTypes(record.name));
  }
}

TEST(FieldOrder, IsPlaneIsTrueExactlyForScalarsAndScalarArrays) {
  const Description description;
  for (const auto& record : AllRecords()) {
    SCOPED_TRACE(record.name);
    EXPECT_EQ(record.isPlane, description.PlaneByRule(record.name));
  }
}

TEST(FieldOrder, RecordsWithoutListsOrStringsAreTriviallyCopyable) {
  const Description description;
  std::size_t owning = 0;
  for (const auto& record : AllRecords()) {
    SCOPED_TRACE(record.name);
    const bool owns = description.OwnsStorage(record.name);
    owning += owns ? 1 : 0;
    EXPECT_EQ(record.triviallyCopyable, !owns);
  }
  // Thirteen road-model, six waypoint and sensor records and Decision4SM.
  EXPECT_EQ(owning, 20U);
}

}  // namespace
}  // namespace dpc_test

// Every record of the service behind type-erased calls, so that the wire tests
// convert them through WireType without instantiating the record walkers again:
// filling (record_fill.cpp), rendering (record_text.cpp) and the zero check
// (record_zero.cpp) are each compiled once, in a translation unit of their own.
#ifndef TESTS_WIRE_RECORD_SAMPLES_H_
#define TESTS_WIRE_RECORD_SAMPLES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace wire_test {

struct RecordSample {
  std::string name;  // qualified C++ name, "dpc::SM4Decision"
  std::type_index type;
  std::shared_ptr<void> record;
};

// One sample of every record, its scalars filled with distinct non-zero values and
// its strings non-empty; empty lists, nested ones included, get `list_length`
// elements. Seeds differ from record to record.
std::vector<RecordSample> FilledRecords(std::size_t list_length);

// Every scalar of the record `record` of type `type`, in field order: two records
// are equal when their texts are.
std::string RecordText(std::type_index type, const void* record);

// The fields of the record that are not zero, false or empty; an empty list for a
// default record.
std::vector<std::string> NonDefaultFields(std::type_index type, const void* record);

}  // namespace wire_test

#endif  // TESTS_WIRE_RECORD_SAMPLES_H_

// RecordEntry: a per-record function picked by the record's runtime type.
#ifndef TESTS_WIRE_RECORD_TABLE_H_
#define TESTS_WIRE_RECORD_TABLE_H_

#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "record_catalogue.h"

namespace wire_test {

// The function `entry(Tag<Record>)` gives for the record type `type`; throws
// std::logic_error for a type that is no record of the service. The table is built
// once per call site (each lambda `entry` has a type of its own).
template <typename Fn, typename Entry>
Fn RecordEntry(std::type_index type, Entry entry) {
  static const auto* const table = [&entry] {
    auto* built = new std::map<std::type_index, Fn>();
    dpc_test::ForEachRecord(
        [built, &entry](auto tag, const char*) { built->emplace(typeid(typename decltype(tag)::type), entry(tag)); });
    return built;
  }();
  const auto found = table->find(type);
  if (found == table->end()) {
    throw std::logic_error(std::string("not a record of the service: ") + type.name());
  }
  return found->second;
}

}  // namespace wire_test

#endif  // TESTS_WIRE_RECORD_TABLE_H_

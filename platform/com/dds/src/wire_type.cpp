// The process-wide table of wire types.
#include "ara/com/dds/wire_type.h"

#include <map>
#include <mutex>

namespace ara {
namespace com {
namespace dds {
namespace {

struct Table {
  std::mutex mutex;
  // Entries are never removed, and node-based, so pointers to them stay valid.
  std::map<std::type_index, WireType> types;
};

// Never destroyed: registrations happen during static initialisation and
// lookups may still happen during exit.
Table& TheTable() {
  static Table* const table = new Table();
  return *table;
}

}  // namespace

void RegisterWireType(std::type_index record, const WireType& wire) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.types.insert_or_assign(record, wire);
}

const WireType* FindWireType(std::type_index record) noexcept {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.types.find(record);
  return found != table.types.end() ? &found->second : nullptr;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

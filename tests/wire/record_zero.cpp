// NonDefaultFields: the record catalogue's zero walker behind a type-erased call.
#include "record_samples.h"
#include "record_table.h"

namespace wire_test {
namespace {

template <typename Record>
std::vector<std::string> FaultsOf(const void* record) {
  Record copy = *static_cast<const Record*>(record);
  dpc_test::ZeroWalker walker;
  walker(copy);
  return walker.faults;
}

}  // namespace

std::vector<std::string> NonDefaultFields(std::type_index type, const void* record) {
  using Fn = std::vector<std::string> (*)(const void*);
  return RecordEntry<Fn>(type, [](auto tag) -> Fn { return &FaultsOf<typename decltype(tag)::type>; })(record);
}

}  // namespace wire_test

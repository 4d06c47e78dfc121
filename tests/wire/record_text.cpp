// RecordText: the record catalogue rendered with the wrapper tests' printer.
#include "record_samples.h"
#include "record_table.h"
#include "wrapper_test_support.h"

namespace wire_test {
namespace {

template <typename Record>
std::string TextOf(const void* record) {
  return wrapper_test::RecordText(*static_cast<const Record*>(record));
}

}  // namespace

std::string RecordText(std::type_index type, const void* record) {
  using Fn = std::string (*)(const void*);
  return RecordEntry<Fn>(type, [](auto tag) -> Fn { return &TextOf<typename decltype(tag)::type>; })(record);
}

}  // namespace wire_test

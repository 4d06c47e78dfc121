// FilledRecords: the record catalogue filled with the wrapper tests' filler.
#include <typeinfo>

#include "record_catalogue.h"
#include "record_samples.h"
#include "wrapper_test_support.h"

namespace wire_test {

std::vector<RecordSample> FilledRecords(std::size_t list_length) {
  std::vector<RecordSample> samples;
  // The seed starts at 1 and rises by one per record in catalogue order, so records are filled
  // from seeds 1, 2, 3 and so on. The void pointer keeps the deleter of the record's own type.
  unsigned seed = 1;
  dpc_test::ForEachRecord([&samples, &seed, list_length](auto tag, const char* name) {
    using Record = typename decltype(tag)::type;
    samples.push_back(RecordSample{name, typeid(Record),
                                   std::make_shared<Record>(wrapper_test::FilledRecord<Record>(seed++, list_length))});
  });
  return samples;
}

}  // namespace wire_test

// The service description, read independently of the generator: each type
// name resolved to the structural name TypeName of record_catalogue.h gives.
#ifndef TESTS_TYPES_SERVICE_DESCRIPTION_H_
#define TESTS_TYPES_SERVICE_DESCRIPTION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace dpc_test {

class Description {
 public:
  // Reads DPC_DESCRIPTION_PATH; throws when it is not valid JSON.
  Description();

  // Qualified names of every record, sorted.
  std::vector<std::string> RecordNames() const;
  std::size_t EventCount() const;
  // A record's field types in order, as structural names.
  std::vector<std::string> FieldTypes(const std::string& record) const;
  // Whether only scalars (no text) and arrays of them make up the record.
  bool PlaneByRule(const std::string& record) const;
  // Whether a value of the type holds a list or a text somewhere.
  bool OwnsStorage(const std::string& type) const;

 private:
  class Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace dpc_test

#endif  // TESTS_TYPES_SERVICE_DESCRIPTION_H_

// Helpers of the wire type tests: a zeroed C sample of a wire type, the wire type
// of a record, and a record taken to its C struct and back.
#ifndef TESTS_WIRE_WIRE_TEST_SUPPORT_H_
#define TESTS_WIRE_WIRE_TEST_SUPPORT_H_

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "ara/com/dds/wire_type.h"
#include "dds/ddsc/dds_public_impl.h"
#include "record_samples.h"

namespace wire_test {

// A zeroed C struct of the descriptor's size, as the binding hands it to toWire.
// Frees only the struct: what toWire lent or allocated is released by releaseWire.
class WireSample {
 public:
  explicit WireSample(const ara::com::dds::WireType& type) : sample_(dds_alloc(type.descriptor->m_size), &dds_free) {}
  void* get() const { return sample_.get(); }

 private:
  std::unique_ptr<void, void (*)(void*)> sample_;
};

template <typename Record>
const ara::com::dds::WireType& WireTypeOf() {
  const ara::com::dds::WireType* type = ara::com::dds::FindWireType(typeid(Record));
  if (type == nullptr) {
    throw std::logic_error(std::string("no wire type registered for ") + typeid(Record).name());
  }
  return *type;
}

// The record as text after toWire, fromWire and releaseWire.
inline std::string TextThroughWire(const RecordSample& sample) {
  const ara::com::dds::WireType* type = ara::com::dds::FindWireType(sample.type);
  if (type == nullptr) {
    throw std::logic_error("no wire type registered for " + sample.name);
  }
  WireSample wire(*type);
  type->toWire(sample.record.get(), wire.get());
  const auto back = type->fromWire(wire.get());
  type->releaseWire(wire.get());
  return RecordText(sample.type, back.get());
}

}  // namespace wire_test

#endif  // TESTS_WIRE_WIRE_TEST_SUPPORT_H_

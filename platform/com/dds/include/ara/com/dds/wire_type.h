// WireType: how one payload record type travels over the "dds" binding: the
// idlc topic descriptor of its IDL type and the conversions between the record
// and idlc's C struct. Generated code registers one per record type at static
// initialisation; the binding looks it up by the record's C++ type.
#ifndef ARA_COM_DDS_WIRE_TYPE_H_
#define ARA_COM_DDS_WIRE_TYPE_H_

#include <memory>
#include <typeindex>

struct dds_topic_descriptor;  // Cyclone's, defined by its headers and idlc's output

namespace ara {
namespace com {
namespace dds {

struct WireType {
  // idlc's descriptor of the IDL type; its type name is the scoped IDL name
  // ("dpc::SM4Decision").
  const struct dds_topic_descriptor* descriptor = nullptr;
  // Fills `wire`, a zeroed C struct of the descriptor's size, from `record`.
  // Strings and lists of scalars point into `record` (no copy), so `record`
  // must outlive the use of `wire`; lists of records are allocated. May throw
  // std::bad_alloc; releaseWire still frees what was allocated before.
  void (*toWire)(const void* record, void* wire) = nullptr;
  // Frees what toWire allocated inside `wire` (not `wire` itself).
  void (*releaseWire)(void* wire) = nullptr;
  // A new record holding the values of the C struct `wire`, such as a sample
  // Cyclone took: a NULL string reads as empty, a list as no longer than the
  // buffer Cyclone allocated (_maximum). May throw std::bad_alloc.
  std::shared_ptr<const void> (*fromWire)(const void* wire) = nullptr;
};

// Makes `wire` the wire type of the record type `record`; a later
// registration of the same type replaces the earlier one. Thread-safe.
void RegisterWireType(std::type_index record, const WireType& wire);

// The wire type registered for `record`, or nullptr. Thread-safe; the result
// stays valid for the life of the process.
const WireType* FindWireType(std::type_index record) noexcept;

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_WIRE_TYPE_H_

// The wire types of the test records, written by hand as the generator writes
// them for the message records.
#include <memory>
#include <typeindex>

#include "ara/com/dds/wire_type.h"
#include "com_test_support.h"
#include "dds_test_types.h"

namespace {

// The caller must pass a comtest::Small and a comtest_Small, because both pointers are untyped and
// the casts are unchecked. Small holds only plain fields, so its wire struct owns no memory and is
// registered with NothingToRelease.
void SmallToWire(const void* record, void* wire) {
  const auto& from = *static_cast<const comtest::Small*>(record);
  auto& to = *static_cast<comtest_Small*>(wire);
  to.value = from.value;
  to.counter = from.counter;
}

// Builds a new record on the heap from a received wire struct; make_shared keeps comtest::Small's
// own deleter, so returning it as shared_ptr<const void> still frees it as a Small.
std::shared_ptr<const void> SmallFromWire(const void* wire) {
  const auto& from = *static_cast<const comtest_Small*>(wire);
  auto to = std::make_shared<comtest::Small>();
  to->value = from.value;
  to->counter = from.counter;
  return to;
}

void WithListToWire(const void* record, void* wire) {
  const auto& from = *static_cast<const comtest::WithList*>(record);
  auto& to = *static_cast<comtest_WithList*>(wire);
  to.kind = from.kind;
  to.scale = from.scale;
  const auto count = static_cast<std::uint32_t>(from.items.size());
  // The items buffer is taken with new[] and is freed only by WithListRelease after the wire
  // struct has been used. An empty list gets a null buffer, with length and maximum 0.
  to.items._buffer = count > 0 ? new comtest_Small[count] : nullptr;
  to.items._length = count;
  to.items._maximum = count;
  to.items._release = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each element goes through SmallToWire, so a Small inside a list is written the same way as a
    // Small sent on its own.
    SmallToWire(&from.items[i], &to.items._buffer[i]);
  }
}

// Frees only the buffer that WithListToWire made; the wire struct itself stays with the caller.
// For an empty list the buffer is null, and delete[] does nothing.
void WithListRelease(void* wire) { delete[] static_cast<comtest_WithList*>(wire)->items._buffer; }

std::shared_ptr<const void> WithListFromWire(const void* wire) {
  const auto& from = *static_cast<const comtest_WithList*>(wire);
  auto to = std::make_shared<comtest::WithList>();
  to->kind = from.kind;
  to->scale = from.scale;
  for (std::uint32_t i = 0; i < from.items._length; ++i) {
    // Reads exactly _length elements. Each one is built as a temporary shared record and then
    // copied into the vector.
    to->items.push_back(*std::static_pointer_cast<const comtest::Small>(SmallFromWire(&from.items._buffer[i])));
  }
  return to;
}

void NothingToRelease(void*) {}

// The lambda runs during static initialisation, before main and before any test. Each entry lists
// the descriptor, then to-wire, then release, then from-wire.
const bool registered = [] {
  ara::com::dds::RegisterWireType(std::type_index(typeid(comtest::Small)),
                                  {&comtest_Small_desc, &SmallToWire, &NothingToRelease, &SmallFromWire});
  ara::com::dds::RegisterWireType(std::type_index(typeid(comtest::WithList)),
                                  {&comtest_WithList_desc, &WithListToWire, &WithListRelease, &WithListFromWire});
  return true;
}();

}  // namespace

// The walk over a message record: its fields in declared order through the
// record's enumerate (ForEachField), and down to every scalar and text through
// nested records, fixed arrays and lists (Walk).
#ifndef ARA_CORE_RECORD_WALK_H_
#define ARA_CORE_RECORD_WALK_H_

#include <cstddef>
#include <type_traits>
#include <utility>

#include "ara/core/array.h"
#include "ara/core/string.h"
#include "ara/core/vector.h"

namespace ara {
namespace core {
namespace record {

// A message record: it declares IsPlane and enumerate.
template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(T::IsPlane())>> : std::true_type {};

// A fixed array or a list, walked element by element.
template <typename T>
struct IsSequence : std::false_type {};
template <typename T, std::size_t N>
struct IsSequence<Array<T, N>> : std::true_type {};
template <typename T, typename Allocator>
struct IsSequence<Vector<T, Allocator>> : std::true_type {};

// Calls visit(field) for each field of `record` in declared order. A const
// record gives const fields: the records' enumerate is non-const, and this is
// the one place that casts that away, only to hand the fields out read-only.
template <typename Record, typename Visit>
void ForEachField(Record& record, Visit&& visit) {
  static_assert(IsRecord<std::remove_const_t<Record>>::value, "ForEachField takes a message record");
  if constexpr (std::is_const_v<Record>) {
    auto readOnly = [&visit](auto& field) { visit(std::as_const(field)); };
    const_cast<std::remove_const_t<Record>&>(record).enumerate(readOnly);
  } else {
    record.enumerate(visit);
  }
}

// The hooks that Walk calls. A visitor derives from Visitor, declares
// Scalar and hides the defaults it wants otherwise:
//   Scalar(T& value)                 each arithmetic value (flags included)
//   Text(String& text)               each text; the default skips it
//   Record(R& record, descend)       each record; the default calls descend()
//   Sequence(S& sequence, descend)   each fixed array and list; likewise
// descend() walks the record's fields or the sequence's elements in order; a
// hook that does not call it skips them. T, R and S are const in a walk over
// a const value.
struct Visitor {
  template <typename T>
  void Text(T&) {}
  template <typename R, typename Descend>
  void Record(R&, Descend&& descend) {
    descend();
  }
  template <typename S, typename Descend>
  void Sequence(S&, Descend&& descend) {
    descend();
  }
};

template <typename>
constexpr bool kUnwalkable = false;

// Walks `value` (a record, a fixed array, a list, a text or a scalar) depth
// first in declared order, calling `visitor`'s hooks.
template <typename T, typename V>
void Walk(T& value, V& visitor) {
  using Plain = std::remove_const_t<T>;
  if constexpr (std::is_arithmetic_v<Plain>) {
    visitor.Scalar(value);
  } else if constexpr (std::is_same_v<Plain, String>) {
    visitor.Text(value);
  } else if constexpr (IsRecord<Plain>::value) {
    visitor.Record(value,
                   [&value, &visitor] { ForEachField(value, [&visitor](auto& field) { Walk(field, visitor); }); });
  } else if constexpr (IsSequence<Plain>::value) {
    visitor.Sequence(value, [&value, &visitor] {
      for (auto& element : value) {
        Walk(element, visitor);
      }
    });
  } else {
    static_assert(kUnwalkable<Plain>, "a record field is a scalar, a String, an Array, a Vector or a record");
  }
}

}  // namespace record
}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_RECORD_WALK_H_

// What the runtime knows about a payload record type without knowing the type:
// PayloadType (identity, IsPlane, the enumerate walk), Sample (one immutable
// record in transit) and the entity id of an event.
#ifndef ARA_COM_RUNTIME_PAYLOAD_H_
#define ARA_COM_RUNTIME_PAYLOAD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace ara {
namespace com {
namespace runtime {

// Identifies an event within its service interface.
using EntityId = std::uint32_t;

// One payload record type, seen by bindings through this interface: its
// identity, name and the walk check. Nothing serializes through it: the
// in-process binding hands the record itself on, and the "dds" binding looks
// up the wire conversions generated for the record (ara/com/dds/wire_type.h,
// to and from idlc's C structs) by Id().
class PayloadType {
 public:
  virtual ~PayloadType() = default;
  // Identity of the C++ type; equal for the same type in every library.
  virtual std::type_index Id() const noexcept = 0;
  // Compiler's name of the type, for error texts.
  virtual const char* Name() const noexcept = 0;
  // The record's static IsPlane(); false for a type without one.
  virtual bool IsPlane() const noexcept = 0;
  // Default-constructs one record and walks it with its enumerate; returns the
  // number of fields visited.
  virtual std::size_t CountFields() const = 0;
};

// One record in transit, shared unchanged by every receiver; `type` describes
// what `data` points to.
struct Sample {
  std::shared_ptr<const void> data;
  const PayloadType* type = nullptr;
};

namespace detail {

struct FieldCounter {
  std::size_t count = 0;
  template <typename Field>
  void operator()(Field&&) {
    ++count;
  }
};

template <typename T, typename = void>
struct HasEnumerate : std::false_type {};
template <typename T>
struct HasEnumerate<T, std::void_t<decltype(std::declval<T&>().enumerate(std::declval<FieldCounter&>()))>>
    : std::true_type {};

template <typename T, typename = void>
struct HasIsPlane : std::false_type {};
template <typename T>
struct HasIsPlane<T, std::void_t<decltype(static_cast<bool>(T::IsPlane()))>> : std::true_type {};

template <typename T>
class TypedPayload final : public PayloadType {
  // A binding walks the record field by field; without the walk it could
  // neither check nor (later) serialize it.
  static_assert(HasEnumerate<T>::value,
                "payload record needs a member template <typename F> void enumerate(F&) visiting every field");

 public:
  std::type_index Id() const noexcept override { return std::type_index(typeid(T)); }
  const char* Name() const noexcept override { return typeid(T).name(); }
  bool IsPlane() const noexcept override {
    if constexpr (HasIsPlane<T>::value) {
      return static_cast<bool>(T::IsPlane());
    } else {
      return false;
    }
  }
  std::size_t CountFields() const override {
    T record{};
    FieldCounter counter;
    record.enumerate(counter);
    return counter.count;
  }
};

}  // namespace detail

// The one description of T. Allocated at first use and never destroyed:
// senders and receivers that still run while the process exits use it.
template <typename T>
const PayloadType& PayloadTypeOf() {
  static const detail::TypedPayload<T>* const type = new detail::TypedPayload<T>();
  return *type;
}

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_PAYLOAD_H_

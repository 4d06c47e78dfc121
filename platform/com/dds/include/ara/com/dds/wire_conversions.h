// The conversions between a record's field shapes and the C types idlc makes of them,
// which generated wire code combines field by field, and MakeWireType, which turns a
// record's conversions into its WireType. No Cyclone header is needed: a list's C type is
// anything with idlc's sequence members (_maximum, _length, _buffer, _release).
//
// Generated code declares ToWire, FromWire and ReleaseWire for each record next to the
// record's C struct, where argument-dependent lookup finds them from the templates here.
#ifndef ARA_COM_DDS_WIRE_CONVERSIONS_H_
#define ARA_COM_DDS_WIRE_CONVERSIONS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ara/com/dds/wire_type.h"

namespace ara {
namespace com {
namespace dds {
namespace detail {

// Elements a list may lend to Cyclone straight from the record: scalars of the same type
// and layout. std::vector<bool> has no data(), and records, strings and arrays differ
// from their C form, so lists of those get an array of their own.
template <typename Wire>
constexpr bool kLentElement = std::is_arithmetic<Wire>::value && !std::is_same<Wire, bool>::value;

}  // namespace detail

// ToWire fills a zeroed C value from a record's value. Strings and lists of scalars point
// into the record (no copy), so the record must outlive the C value; other lists are
// allocated. May throw std::bad_alloc; ReleaseWire still frees what was allocated before.
template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> ToWire(const T& in, T& out);
void ToWire(const std::string& in, char*& out);
template <typename T, std::size_t N, typename W>
void ToWire(const std::array<T, N>& in, W (&out)[N]);
template <typename T, typename Seq>
void ToWire(const std::vector<T>& in, Seq& out);

// FromWire reads a C value that may come from another process: a NULL string reads as
// empty, a list as no longer than its buffer (_maximum), a boolean byte other than zero
// as true. May throw std::bad_alloc.
template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> FromWire(const T& in, T& out);
void FromWire(const bool& in, bool& out);
void FromWire(const char* in, std::string& out);
template <typename T, std::size_t N, typename W>
void FromWire(const W (&in)[N], std::array<T, N>& out);
template <typename T, typename Seq>
void FromWire(const Seq& in, std::vector<T>& out);

// ReleaseWire frees what ToWire allocated inside a C value and leaves its lists empty.
template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> ReleaseWire(T& wire);
void ReleaseWire(char*& wire);
template <typename W, std::size_t N>
void ReleaseWire(W (&wire)[N]);
template <typename Seq>
auto ReleaseWire(Seq& wire) -> decltype(void(wire._buffer));

// The wire type of Record, whose C struct is Wire, described by idlc's `descriptor`.
template <typename Record, typename Wire>
WireType MakeWireType(const struct dds_topic_descriptor& descriptor);

template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> ToWire(const T& in, T& out) {
  out = in;
}

template <typename T, std::size_t N, typename W>
void ToWire(const std::array<T, N>& in, W (&out)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    ToWire(in[i], out[i]);
  }
}

// Sets the length before filling a new array, zeroed, so that ReleaseWire frees all of
// it even when a nested allocation throws half-way.
template <typename T, typename Seq>
void ToWire(const std::vector<T>& in, Seq& out) {
  using Wire = std::remove_pointer_t<decltype(out._buffer)>;
  const auto length = static_cast<std::uint32_t>(in.size());
  out._release = false;
  if constexpr (detail::kLentElement<Wire>) {
    static_assert(std::is_same<T, Wire>::value, "a lent list must have the C element type");
    out._buffer = const_cast<Wire*>(in.data());
    out._maximum = out._length = length;
  } else {
    out._buffer = length == 0U ? nullptr : new Wire[length]();
    out._maximum = out._length = length;
    for (std::uint32_t i = 0; i < length; ++i) {
      ToWire(in[i], out._buffer[i]);
    }
  }
}

template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> FromWire(const T& in, T& out) {
  out = in;
}

template <typename T, std::size_t N, typename W>
void FromWire(const W (&in)[N], std::array<T, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    FromWire(in[i], out[i]);
  }
}

// Trusts the length only as far as the buffer Cyclone allocated (_maximum elements).
template <typename T, typename Seq>
void FromWire(const Seq& in, std::vector<T>& out) {
  const std::uint32_t length = in._buffer == nullptr ? 0U : std::min(in._length, in._maximum);
  if constexpr (std::is_same<T, bool>::value) {
    out.assign(length, false);
    for (std::uint32_t i = 0; i < length; ++i) {
      bool value = false;
      FromWire(in._buffer[i], value);
      out[i] = value;
    }
  } else if constexpr (detail::kLentElement<T>) {
    out.assign(in._buffer, in._buffer + length);
  } else {
    out.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      FromWire(in._buffer[i], out[i]);
    }
  }
}

template <typename T>
std::enable_if_t<std::is_arithmetic<T>::value> ReleaseWire(T&) {}

template <typename W, std::size_t N>
void ReleaseWire(W (&wire)[N]) {
  for (auto& element : wire) {
    ReleaseWire(element);
  }
}

template <typename Seq>
auto ReleaseWire(Seq& wire) -> decltype(void(wire._buffer)) {
  using Wire = std::remove_pointer_t<decltype(wire._buffer)>;
  if constexpr (!detail::kLentElement<Wire>) {
    for (std::uint32_t i = 0; i < wire._length; ++i) {
      ReleaseWire(wire._buffer[i]);
    }
    delete[] wire._buffer;
  }
  wire._buffer = nullptr;
  wire._maximum = wire._length = 0U;
}

namespace detail {

template <typename Record, typename Wire>
void ToWireOf(const void* record, void* wire) {
  ToWire(*static_cast<const Record*>(record), *static_cast<Wire*>(wire));
}

template <typename Wire>
void ReleaseWireOf(void* wire) {
  ReleaseWire(*static_cast<Wire*>(wire));
}

template <typename Record, typename Wire>
std::shared_ptr<const void> FromWireOf(const void* wire) {
  auto record = std::make_shared<Record>();
  FromWire(*static_cast<const Wire*>(wire), *record);
  return record;
}

}  // namespace detail

template <typename Record, typename Wire>
WireType MakeWireType(const struct dds_topic_descriptor& descriptor) {
  WireType type;
  type.descriptor = &descriptor;
  type.toWire = &detail::ToWireOf<Record, Wire>;
  type.releaseWire = &detail::ReleaseWireOf<Wire>;
  type.fromWire = &detail::FromWireOf<Record, Wire>;
  return type;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_WIRE_CONVERSIONS_H_

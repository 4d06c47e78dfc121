// ara::core::Array: a fixed-size array held in place.
#ifndef ARA_CORE_ARRAY_H_
#define ARA_CORE_ARRAY_H_

#include <array>
#include <cstddef>

namespace ara {
namespace core {

// The standard array already has the value semantics and layout the records
// need (elements in place, no padding of its own), so it serves as is.
template <typename T, std::size_t N>
using Array = std::array<T, N>;

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_ARRAY_H_

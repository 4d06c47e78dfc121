// ara::core::Vector: a list of any length owning its elements.
#ifndef ARA_CORE_VECTOR_H_
#define ARA_CORE_VECTOR_H_

#include <memory>
#include <vector>

namespace ara {
namespace core {

template <typename T, typename Allocator = std::allocator<T>>
using Vector = std::vector<T, Allocator>;

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_VECTOR_H_

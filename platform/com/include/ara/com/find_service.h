// Service discovery types: FindServiceHandle (one running search),
// ServiceHandleContainer and FindServiceHandler (the callback of a search).
#ifndef ARA_COM_FIND_SERVICE_H_
#define ARA_COM_FIND_SERVICE_H_

#include <cstdint>
#include <functional>

#include "ara/core/vector.h"

namespace ara {
namespace com {

// Identifies one search started by StartFindService. A default-constructed
// handle names no search; stopping it does nothing.
class FindServiceHandle {
 public:
  FindServiceHandle() noexcept = default;
  explicit FindServiceHandle(std::uint64_t id) noexcept : id_(id) {}

  std::uint64_t GetId() const noexcept { return id_; }

  bool operator==(const FindServiceHandle& other) const noexcept { return id_ == other.id_; }
  bool operator!=(const FindServiceHandle& other) const noexcept { return id_ != other.id_; }
  bool operator<(const FindServiceHandle& other) const noexcept { return id_ < other.id_; }

 private:
  std::uint64_t id_ = 0;
};

template <typename HandleT>
using ServiceHandleContainer = ara::core::Vector<HandleT>;

// Called by the platform with every instance the search currently accepts and
// the handle of the search.
template <typename HandleT>
using FindServiceHandler = std::function<void(ServiceHandleContainer<HandleT>, FindServiceHandle)>;

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_FIND_SERVICE_H_

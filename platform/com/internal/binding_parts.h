// What the platform's bindings share: the method-call settings of a skeleton
// and a discovery watch that ends itself at its binding. Private to ara_com
// and its bindings.
#ifndef ARA_COM_INTERNAL_BINDING_PARTS_H_
#define ARA_COM_INTERNAL_BINDING_PARTS_H_

#include <cstdint>
#include <memory>
#include <utility>

#include "ara/com/runtime/binding.h"

namespace ara {
namespace com {
namespace internal {

// The interface has no methods in practice, so no method-call thread is ever
// started and no binding stores these numbers: the number asked is answered
// back (1 for 0), and any non-zero number and queue size is accepted.
inline std::uint16_t MethodThreadNumber(std::uint16_t requested) {
  return requested != 0 ? requested : std::uint16_t{1};
}
inline bool AcceptsMethodThreadSetting(std::uint16_t number, std::uint16_t queueSize) {
  return number != 0 && queueSize != 0;
}

// A running watch of `Owner`, a binding with EndWatch(id); destroying it ends
// the watch.
template <typename Owner>
class OwnedWatch final : public runtime::DiscoveryWatch {
 public:
  OwnedWatch(std::shared_ptr<Owner> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
  ~OwnedWatch() override { owner_->EndWatch(id_); }

 private:
  std::shared_ptr<Owner> owner_;
  std::uint64_t id_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_BINDING_PARTS_H_

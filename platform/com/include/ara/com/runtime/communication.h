// The communication object of an adapter: the service instance it serves and
// the binding that carries it. Events are constructed from it.
#ifndef ARA_COM_RUNTIME_COMMUNICATION_H_
#define ARA_COM_RUNTIME_COMMUNICATION_H_

#include <memory>
#include <utility>

#include "ara/com/runtime/binding.h"
#include "ara/com/types.h"

namespace ara {
namespace com {
namespace runtime {

template <typename BindingT>
class Communication {
 public:
  Communication(HandleType handle, std::shared_ptr<BindingT> binding)
      : handle_(std::move(handle)), binding_(std::move(binding)) {}
  Communication(const Communication&) = delete;
  Communication& operator=(const Communication&) = delete;

  const HandleType& Handle() const noexcept { return handle_; }
  const std::shared_ptr<BindingT>& Binding() const noexcept { return binding_; }

 private:
  HandleType handle_;
  std::shared_ptr<BindingT> binding_;
};

using ProxyCommunication = Communication<ProxyBinding>;
using SkeletonCommunication = Communication<SkeletonBinding>;

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_COMMUNICATION_H_

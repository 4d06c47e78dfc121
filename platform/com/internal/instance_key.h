// The key of one service instance in a binding's tables: the service and the
// instance identifier as texts. Private to ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_INSTANCE_KEY_H_
#define ARA_COM_INTERNAL_INSTANCE_KEY_H_

#include <string>
#include <utility>

#include "ara/com/types.h"

namespace ara {
namespace com {
namespace internal {

using InstanceKey = std::pair<std::string, std::string>;  // service, instance

inline InstanceKey KeyOf(const ServiceIdentifierType& service, const InstanceIdentifier& instance) {
  return InstanceKey(std::string(service.toString()), std::string(instance.ToString()));
}

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_INSTANCE_KEY_H_

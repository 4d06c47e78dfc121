// ara::com::HandleType: one found service instance, as a search reports it and
// as a proxy is built from it.
#ifndef ARA_COM_HANDLE_TYPE_H_
#define ARA_COM_HANDLE_TYPE_H_

#include <utility>

#include "ara/com/instance_identifier.h"
#include "ara/com/service_identifier.h"

namespace ara {
namespace com {

// Names the instance, not the object that offers it: a proxy built from a
// handle keeps receiving when the instance's provider is replaced by another
// offering the same identifier.
class HandleType {
 public:
  HandleType(ServiceIdentifierType service, InstanceIdentifier instance)
      : service_(std::move(service)), instance_(std::move(instance)) {}

  const InstanceIdentifier& GetInstanceId() const noexcept { return instance_; }
  const ServiceIdentifierType& GetServiceIdentifier() const noexcept { return service_; }

  bool operator==(const HandleType& other) const noexcept {
    return service_ == other.service_ && instance_ == other.instance_;
  }
  bool operator!=(const HandleType& other) const noexcept { return !(*this == other); }
  bool operator<(const HandleType& other) const noexcept {
    return service_ < other.service_ || (service_ == other.service_ && instance_ < other.instance_);
  }

 private:
  ServiceIdentifierType service_;
  InstanceIdentifier instance_;
};

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_HANDLE_TYPE_H_

// The proxy adapter: the runtime object behind a generated proxy, made from
// the service identifier and a found handle; also the service search
// (StartFindService / StopFindService).
#ifndef ARA_COM_RUNTIME_PROXY_ADAPTER_H_
#define ARA_COM_RUNTIME_PROXY_ADAPTER_H_

#include <memory>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/communication.h"
#include "ara/com/types.h"
#include "ara/core/instance_specifier.h"

namespace ara {
namespace com {
namespace runtime {

// The description of the service interface that proxy events are made with.
struct ServiceInterfaceInfo {
  ServiceIdentifierType serviceIdentifier;
};

class ProxyAdapter {
 public:
  // Binds to the instance that `handle` names, through the binding the
  // deployment configuration gives that instance. Throws ComException with
  // kInvalidConfiguration when the configuration file is broken and with
  // kNetworkBindingFailure when the configured binding is not available.
  ProxyAdapter(const ServiceIdentifierType& serviceIdentifier, const HandleType& handle);
  ~ProxyAdapter();
  ProxyAdapter(const ProxyAdapter&) = delete;
  ProxyAdapter& operator=(const ProxyAdapter&) = delete;

  ProxyCommunication& GetProxy() noexcept { return *communication_; }
  HandleType GetHandle() const { return communication_->Handle(); }
  ServiceInterfaceInfo GetServiceInterfaceInfo() const { return ServiceInterfaceInfo{serviceIdentifier_}; }

  // Starts a search for instances of `serviceIdentifier` that the deployment
  // configuration accepts for `instanceSpecifier` (without an entry: every
  // instance). The platform calls `handler` on its discovery thread with the
  // accepted instances offered now and again whenever that set changes. When
  // instances are offered already, the first call has finished before
  // StartFindService returns (unless it is called on a platform thread itself,
  // e.g. from inside a handler). So the caller waits for find-service
  // handlers: it must not hold a lock that `handler` takes, nor one that any
  // other find-service handler takes (they run one after the other on one
  // thread), nor otherwise keep them from finishing; else it deadlocks.
  // Throws ComException like the constructor, and passes on what a binding
  // throws; when it throws, the search has ended and no later report calls
  // `handler`.
  static FindServiceHandle StartFindService(FindServiceHandler<HandleType> handler,
                                            const ServiceIdentifierType& serviceIdentifier,
                                            const ara::core::InstanceSpecifier& instanceSpecifier);

  // Ends the search: once it returns, `handler` is not called any more. A call
  // running on another thread is waited for, so the caller must not hold a
  // lock that the handler takes; called from inside the handler it returns at
  // once. Unknown and default handles are ignored.
  static void StopFindService(const FindServiceHandle& handle);

 private:
  ServiceIdentifierType serviceIdentifier_;
  std::unique_ptr<ProxyCommunication> communication_;
};

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_PROXY_ADAPTER_H_

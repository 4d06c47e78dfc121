// The proxy adapter and the type-independent part of proxy events.
#include <string>
#include <utility>

#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/proxy_adapter.h"
#include "ara/com/runtime/proxy_event.h"
#include "event_receiver.h"
#include "runtime.h"

namespace ara {
namespace com {
namespace runtime {

using internal::NoteCall;
using internal::NoteEventCall;
using internal::Runtime;

// The constructor picks the binding through Runtime::BindingFor, which uses the override if one is
// set and otherwise the configured binding. It throws ComException if the configuration cannot be
// loaded or if that binding is unavailable or fails to start.
ProxyAdapter::ProxyAdapter(const ServiceIdentifierType& serviceIdentifier, const HandleType& handle)
    : serviceIdentifier_(serviceIdentifier) {
  NoteCall([&] {
    return "ProxyAdapter(" + std::string(serviceIdentifier.toString()) + ", " +
           std::string(handle.GetInstanceId().ToString()) + ")";
  });
  std::shared_ptr<Binding> binding = Runtime::Instance().BindingFor(serviceIdentifier, handle.GetInstanceId());
  communication_ =
      std::make_unique<ProxyCommunication>(handle, binding->CreateProxy(serviceIdentifier, handle.GetInstanceId()));
}

ProxyAdapter::~ProxyAdapter() {
  NoteCall([] { return std::string("~ProxyAdapter"); });
}

FindServiceHandle ProxyAdapter::StartFindService(FindServiceHandler<HandleType> handler,
                                                 const ServiceIdentifierType& serviceIdentifier,
                                                 const ara::core::InstanceSpecifier& instanceSpecifier) {
  NoteCall([&] {
    return "StartFindService(" + std::string(serviceIdentifier.toString()) + ", " +
           std::string(instanceSpecifier.ToString()) + ")";
  });
  // The runtime waits for the first report before returning, unless this runs on a platform
  // thread.
  return Runtime::Instance().StartFindService(std::move(handler), serviceIdentifier, instanceSpecifier);
}

void ProxyAdapter::StopFindService(const FindServiceHandle& handle) {
  NoteCall([] { return std::string("StopFindService"); });
  // A handle that is unknown or already stopped is ignored.
  Runtime::Instance().StopFindService(handle);
}

// receiver_ is a shared_ptr because Subscribe hands it to the binding. The handle and the service
// interface arguments are unused.
ProxyEventBase::ProxyEventBase(ProxyCommunication& proxy, EntityId entityId, const HandleType& /*handle*/,
                               const ServiceInterfaceInfo& /*serviceInterface*/, const PayloadType& payloadType)
    : entityId_(entityId),
      binding_(proxy.Binding()),
      receiver_(std::make_shared<internal::EventReceiver>(Runtime::Instance().ReceiveThreads(), payloadType)) {
  NoteEventCall("ProxyEvent", entityId_);
}

ProxyEventBase::~ProxyEventBase() {
  NoteEventCall("~ProxyEvent", entityId_);
  {
    std::lock_guard<std::mutex> lock(subscriptionMutex_);
    // The binding is told to unsubscribe only when Stop returns true. This is done under
    // subscriptionMutex_, so it cannot interleave with a Subscribe call.
    if (receiver_->Stop()) {
      binding_->Unsubscribe(entityId_, *receiver_);
    }
  }
  // The handler is cleared after the lock is released.
  receiver_->UnsetHandler();
}

void ProxyEventBase::SetReceiveHandler(EventReceiveHandler handler) {
  NoteEventCall("SetReceiveHandler", entityId_);
  receiver_->SetHandler(std::move(handler));
}

void ProxyEventBase::UnsetReceiveHandler() {
  NoteEventCall("UnsetReceiveHandler", entityId_);
  receiver_->UnsetHandler();
}

ara::core::Result<void> ProxyEventBase::Subscribe(std::size_t maxSampleCount) {
  NoteCall([&] { return "Subscribe(" + std::to_string(entityId_) + ", " + std::to_string(maxSampleCount) + ")"; });
  // A count of zero is refused before anything changes.
  if (maxSampleCount == 0) {
    return MakeErrorCode(ComErrc::kMaxSamplesExceeded, 0);
  }
  // subscriptionMutex_ keeps the receiver's Start and Stop in step with the binding's Subscribe
  // and Unsubscribe calls.
  std::lock_guard<std::mutex> lock(subscriptionMutex_);
  // When Start returns false, nothing is sent to the binding and the call succeeds.
  if (receiver_->Start(maxSampleCount)) {
    ara::core::Result<void> subscribed = binding_->Subscribe(entityId_, receiver_->Type(), maxSampleCount, receiver_);
    if (!subscribed.HasValue()) {
      receiver_->Stop();  // the binding never feeds it: not subscribed
      return subscribed;
    }
  }
  return {};
}

void ProxyEventBase::Unsubscribe() {
  NoteEventCall("Unsubscribe", entityId_);
  std::lock_guard<std::mutex> lock(subscriptionMutex_);
  if (receiver_->Stop()) {
    binding_->Unsubscribe(entityId_, *receiver_);
  }
}

bool ProxyEventBase::IsSubscribed() const {
  NoteEventCall("IsSubscribed", entityId_);
  return receiver_->Subscribed();
}

// This takes no lock and notes no call. Without a subscription it returns kNotSubscribed.
ara::core::Result<std::vector<Sample>> ProxyEventBase::TakeNewSamples(std::size_t maxNumberOfSamples) {
  if (!receiver_->Subscribed()) {
    return MakeErrorCode(ComErrc::kNotSubscribed, 0);
  }
  return receiver_->Take(maxNumberOfSamples);
}

}  // namespace runtime
}  // namespace com
}  // namespace ara

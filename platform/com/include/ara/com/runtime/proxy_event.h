// The proxy-side event of a record type T: subscription, receive handler and
// sample access of one event of one bound service instance.
#ifndef ARA_COM_RUNTIME_PROXY_EVENT_H_
#define ARA_COM_RUNTIME_PROXY_EVENT_H_

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/payload.h"
#include "ara/com/runtime/proxy_adapter.h"
#include "ara/com/types.h"
#include "ara/core/result.h"

namespace ara {
namespace com {
namespace internal {
class EventReceiver;  // the subscription's queue and handler dispatch (private)
}  // namespace internal

namespace runtime {

// The part of a proxy event that does not depend on T.
class ProxyEventBase {
 public:
  ProxyEventBase(ProxyCommunication& proxy, EntityId entityId, const HandleType& handle,
                 const ServiceInterfaceInfo& serviceInterface, const PayloadType& payloadType);
  // Unsubscribes and removes the receive handler, waiting for a running call
  // of it (unless the event is destroyed from inside that handler).
  ~ProxyEventBase();
  ProxyEventBase(const ProxyEventBase&) = delete;
  ProxyEventBase& operator=(const ProxyEventBase&) = delete;

  // Runs `handler` on a platform thread when samples arrive, never twice at
  // once; replaces an earlier handler. Samples already queued trigger it.
  void SetReceiveHandler(EventReceiveHandler handler);
  // Once it returns the handler is not called any more: a call running on
  // another thread is waited for (so do not hold a lock the handler takes);
  // called from inside the handler it returns at once. Harmless without one.
  void UnsetReceiveHandler();
  // Starts receiving; the subscription keeps at most `maxSampleCount` samples
  // not yet taken, dropping the oldest. Subscribing again while subscribed
  // changes only that count (a smaller one drops the oldest kept at once): the
  // binding keeps what it set up for the first Subscribe (the "dds" binding,
  // the reader and its depth), so no sample is lost or doubled by a change of
  // reader; Unsubscribe first for a reader of the new depth. A count of 0 is
  // refused with kMaxSamplesExceeded (nothing could be kept).
  ara::core::Result<void> Subscribe(std::size_t maxSampleCount);
  // Stops receiving and drops the samples not yet taken. Harmless when not
  // subscribed.
  void Unsubscribe();
  bool IsSubscribed() const;

  EntityId GetEntityId() const noexcept { return entityId_; }

 protected:
  // Removes at most `maxNumberOfSamples` queued samples, oldest first;
  // kNotSubscribed when not subscribed.
  ara::core::Result<std::vector<Sample>> TakeNewSamples(std::size_t maxNumberOfSamples);

 private:
  EntityId entityId_;
  std::shared_ptr<ProxyBinding> binding_;
  std::shared_ptr<internal::EventReceiver> receiver_;
  std::mutex subscriptionMutex_;  // keeps receiver and binding in step
};

template <typename T>
class ProxyEvent : public ProxyEventBase {
 public:
  using SampleType = T;

  // Made from the proxy adapter's GetProxy(), the event's entity id, the bound
  // handle (GetHandle()) and GetServiceInterfaceInfo().
  ProxyEvent(ProxyCommunication& proxy, EntityId entityId, const HandleType& handle,
             const ServiceInterfaceInfo& serviceInterface)
      : ProxyEventBase(proxy, entityId, handle, serviceInterface, PayloadTypeOf<T>()) {}

  // Hands each new sample, at most `maxNumberOfSamples`, oldest first, to `f`
  // as a SamplePtr<const T> by value, on the calling thread; returns how many
  // it handed over, or kNotSubscribed. If `f` throws, the samples not yet
  // handed over are dropped.
  template <typename F>
  ara::core::Result<std::size_t> GetNewSamples(
      F&& f, std::size_t maxNumberOfSamples = std::numeric_limits<std::size_t>::max()) {
    auto taken = TakeNewSamples(maxNumberOfSamples);
    if (!taken.HasValue()) {
      return ara::core::Result<std::size_t>(taken.Error());
    }
    std::vector<Sample>& samples = taken.Value();
    for (Sample& sample : samples) {
      f(SamplePtr<const T>(std::static_pointer_cast<const T>(std::move(sample.data))));
    }
    return ara::core::Result<std::size_t>(samples.size());
  }
};

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_PROXY_EVENT_H_

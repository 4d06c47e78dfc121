// What the platform's bindings share: the provider's boilerplate (method-call
// settings, the end-to-end handler), a proxy that forwards to its binding and
// a discovery watch that ends itself at its owner. The other shared parts have
// headers of their own: instance_key.h, receiver_list.h, event_types.h,
// offered_instances.h. Private to ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_BINDING_PARTS_H_
#define ARA_COM_INTERNAL_BINDING_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "ara/com/runtime/binding.h"
#include "instance_key.h"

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

// The part of a binding's provider that does not depend on the transport.
class SkeletonParts : public runtime::SkeletonBinding {
 public:
  std::uint16_t GetMethodThreadNumber(std::uint16_t requested) override { return MethodThreadNumber(requested); }
  bool SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize) override {
    return AcceptsMethodThreadSetting(number, queueSize);
  }
  // Nothing raises end-to-end errors yet; the handler is kept for the life of
  // the skeleton.
  void RegisterE2EErrorHandler(runtime::E2EErrorCallback handler) override { e2eHandler_ = std::move(handler); }

 private:
  runtime::E2EErrorCallback e2eHandler_;
};

// The consumer side of one instance of `Owner`, a binding whose Subscribe and
// Unsubscribe take the instance's key first.
template <typename Owner>
class KeyedProxy final : public runtime::ProxyBinding {
 public:
  KeyedProxy(std::shared_ptr<Owner> owner, InstanceKey key) : owner_(std::move(owner)), key_(std::move(key)) {}

  ara::core::Result<void> Subscribe(runtime::EntityId event, const runtime::PayloadType& type,
                                    std::size_t maxSampleCount,
                                    std::shared_ptr<runtime::SampleReceiver> receiver) override {
    return owner_->Subscribe(key_, event, type, maxSampleCount, std::move(receiver));
  }
  void Unsubscribe(runtime::EntityId event, const runtime::SampleReceiver& receiver) override {
    owner_->Unsubscribe(key_, event, receiver);
  }

 private:
  std::shared_ptr<Owner> owner_;
  InstanceKey key_;
};

// The base of a binding `Owner` whose skeletons (`Skeleton`) and proxies
// are made of the binding and the instance's key.
template <typename Owner, typename Skeleton>
class KeyedBinding : public runtime::Binding, public std::enable_shared_from_this<Owner> {
 public:
  std::unique_ptr<runtime::SkeletonBinding> CreateSkeleton(const ServiceIdentifierType& service,
                                                           const InstanceIdentifier& instance,
                                                           MethodCallProcessingMode /*mode*/) override {
    return std::make_unique<Skeleton>(this->shared_from_this(), KeyOf(service, instance));
  }
  std::shared_ptr<runtime::ProxyBinding> CreateProxy(const ServiceIdentifierType& service,
                                                     const InstanceIdentifier& instance) override {
    return std::make_shared<KeyedProxy<Owner>>(this->shared_from_this(), KeyOf(service, instance));
  }
};

// A running watch of `Owner`, which has EndWatch(id); destroying it ends the
// watch.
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

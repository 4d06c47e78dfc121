// The skeleton-side event of a record type T: initialisation, allocation and
// sending of one event of one offered service instance.
#ifndef ARA_COM_RUNTIME_SKELETON_EVENT_H_
#define ARA_COM_RUNTIME_SKELETON_EVENT_H_

#include <memory>
#include <utility>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/payload.h"
#include "ara/com/runtime/skeleton_adapter.h"
#include "ara/com/types.h"
#include "ara/core/error_code.h"
#include "ara/core/result.h"

namespace ara {
namespace com {
namespace runtime {

// The part of a skeleton event that does not depend on T. Used by the thread
// that owns the skeleton.
class SkeletonEventBase {
 public:
  SkeletonEventBase(SkeletonCommunication& skeleton, EntityId entityId, const ServiceIdentifierType& serviceIdentifier,
                    const InstanceIdentifier& instance, const PayloadType& payloadType);
  ~SkeletonEventBase();
  SkeletonEventBase(const SkeletonEventBase&) = delete;
  SkeletonEventBase& operator=(const SkeletonEventBase&) = delete;

  // Prepares the event's transport: the binding checks the payload type.
  // Both bindings check that no other payload type uses this entity id on the
  // instance (kWrongPayloadType otherwise); the in-process binding also walks
  // one default-constructed record with enumerate, and the "dds" binding
  // refuses a record without a wire type (kNetworkBindingFailure).
  ara::core::Result<void, ara::core::ErrorCode> Initialize();

  EntityId GetEntityId() const noexcept { return entityId_; }

 protected:
  void NoteAllocate() const;
  ara::core::Result<void> SendSample(Sample sample);

 private:
  EntityId entityId_;
  const PayloadType& payloadType_;
  std::shared_ptr<SkeletonBinding> binding_;
};

template <typename T>
class SkeletonEvent : public SkeletonEventBase {
 public:
  using SampleType = T;

  // Made from the skeleton adapter's GetSkeleton(), the event's entity id, the
  // service identifier and the instance identifier.
  SkeletonEvent(SkeletonCommunication& skeleton, EntityId entityId, const ServiceIdentifierType& serviceIdentifier,
                const InstanceIdentifier& instance)
      : SkeletonEventBase(skeleton, entityId, serviceIdentifier, instance, PayloadTypeOf<T>()) {}

  // A new record with every field at its default.
  SampleAllocateePtr<T> Allocate() {
    NoteAllocate();
    return std::make_unique<T>();
  }

  // Takes `sample` over and hands the same immutable record to every
  // subscription of this event of the instance (no copy per subscriber).
  // An empty sample is ignored. kServiceNotOffered while the instance is not
  // offered by this skeleton (the sample is dropped).
  ara::core::Result<void> Send(SampleAllocateePtr<T> sample) {
    if (!sample) {
      return {};
    }
    return SendSample(Sample{std::shared_ptr<const T>(std::move(sample)), &PayloadTypeOf<T>()});
  }

  // Sends a copy of `data`.
  ara::core::Result<void> Send(const T& data) { return Send(std::make_unique<T>(data)); }
};

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_SKELETON_EVENT_H_

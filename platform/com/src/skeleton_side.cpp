// The skeleton adapter and the type-independent part of skeleton events.
#include <string>
#include <utility>

#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/skeleton_adapter.h"
#include "ara/com/runtime/skeleton_event.h"
#include "ara/core/printable.h"
#include "com_log.h"
#include "runtime.h"

namespace ara {
namespace com {
namespace runtime {

using internal::ComLogger;
using internal::Executor;
using internal::NoteCall;
using internal::NoteEventCall;
using internal::Runtime;

namespace {

// Gives the mode's name for the call log, and "unknown" for a value outside the three enumerators.
const char* ModeName(MethodCallProcessingMode mode) {
  switch (mode) {
    case MethodCallProcessingMode::kPoll:
      return "kPoll";
    case MethodCallProcessingMode::kEvent:
      return "kEvent";
    case MethodCallProcessingMode::kEventSingleThread:
      return "kEventSingleThread";
  }
  return "unknown";
}

}  // namespace

// The constructor picks the binding through Runtime::BindingFor, which can throw ComException if
// the configuration cannot be loaded or the binding cannot start.
SkeletonAdapter::SkeletonAdapter(const ServiceIdentifierType& serviceIdentifier, const InstanceIdentifier& instance,
                                 MethodCallProcessingMode mode)
    : mode_(mode) {
  NoteCall([&] {
    return "SkeletonAdapter(" + std::string(serviceIdentifier.toString()) + ", " + std::string(instance.ToString()) +
           ", " + ModeName(mode) + ")";
  });
  std::shared_ptr<Binding> binding = Runtime::Instance().BindingFor(serviceIdentifier, instance);
  // The shared_ptr takes ownership of what CreateSkeleton returns, and the SkeletonCommunication
  // holds it for the adapter's lifetime.
  communication_ =
      std::make_unique<SkeletonCommunication>(HandleType(serviceIdentifier, instance),
                                              std::shared_ptr<SkeletonBinding>(
                                                  binding->CreateSkeleton(serviceIdentifier, instance, mode)));
}

// StopOfferService runs here even if the owner already called it, so the binding must accept a
// repeated stop.
SkeletonAdapter::~SkeletonAdapter() {
  NoteCall([] { return std::string("~SkeletonAdapter"); });
  // The offer must not outlive the adapter, whatever its owner did.
  communication_->Binding()->StopOfferService();
}

// Both the result and any limit come from the binding.
std::uint16_t SkeletonAdapter::GetMethodThreadNumber(std::uint16_t requested) {
  NoteCall([&] { return "GetMethodThreadNumber(" + std::to_string(requested) + ")"; });
  return communication_->Binding()->GetMethodThreadNumber(requested);
}

// Whether the thread setting is accepted is decided by the binding, and its answer is returned as
// it is.
bool SkeletonAdapter::SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize) {
  NoteCall([&] { return "SetMethodThreadNumber(" + std::to_string(number) + ", " + std::to_string(queueSize) + ")"; });
  return communication_->Binding()->SetMethodThreadNumber(number, queueSize);
}

void SkeletonAdapter::RegisterE2EErrorHandler(E2EErrorCallback handler) {
  NoteCall([] { return std::string("RegisterE2EErrorHandler"); });
  communication_->Binding()->RegisterE2EErrorHandler(std::move(handler));
}

// A failed offer is only logged; the caller gets no error.
void SkeletonAdapter::OfferService() {
  NoteCall([] { return std::string("OfferService"); });
  ara::core::Result<void> offered = communication_->Binding()->OfferService();
  if (!offered.HasValue()) {
    // The generated skeleton's OfferService returns nothing; the binding keeps
    // trying where it can, and the log says what failed.
    const HandleType& handle = communication_->Handle();
    // The log line names the service, the quoted instance and the binding's error message.
    ComLogger().LogError(ARA_COM_HERE) << "offering " << handle.GetServiceIdentifier().toString() << " instance "
                                       << ara::core::Quoted(handle.GetInstanceId().ToString())
                                       << " failed: " << offered.Error().Message();
  }
}

void SkeletonAdapter::StopOfferService() {
  NoteCall([] { return std::string("StopOfferService"); });
  communication_->Binding()->StopOfferService();
}

// The service identifier and instance are ignored. payloadType_ is kept for Initialize.
SkeletonEventBase::SkeletonEventBase(SkeletonCommunication& skeleton, EntityId entityId,
                                     const ServiceIdentifierType& /*serviceIdentifier*/,
                                     const InstanceIdentifier& /*instance*/, const PayloadType& payloadType)
    : entityId_(entityId), payloadType_(payloadType), binding_(skeleton.Binding()) {
  NoteEventCall("SkeletonEvent", entityId_);
}

SkeletonEventBase::~SkeletonEventBase() { NoteEventCall("~SkeletonEvent", entityId_); }

// Registers this event and its payload type with the binding, and returns the binding's result
// unchanged.
ara::core::Result<void, ara::core::ErrorCode> SkeletonEventBase::Initialize() {
  NoteEventCall("Initialize", entityId_);
  return binding_->InitializeEvent(entityId_, payloadType_);
}

// Only notes the call; no memory is allocated here.
void SkeletonEventBase::NoteAllocate() const { NoteEventCall("Allocate", entityId_); }

ara::core::Result<void> SkeletonEventBase::SendSample(Sample sample) {
  NoteEventCall("Send", entityId_);
  // The receive handlers of all subscribers of this sample are handed to the
  // platform threads at once, with one wake, not one per subscriber.
  Executor::Batch batch;
  // The batch lives until Send has returned, so the hand-off to the platform threads happens when
  // this function exits.
  return binding_->Send(entityId_, std::move(sample));
}

}  // namespace runtime
}  // namespace com
}  // namespace ara

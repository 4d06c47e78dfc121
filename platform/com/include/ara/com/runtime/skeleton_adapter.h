// The skeleton adapter: the runtime object behind a generated skeleton, made
// from the service identifier, the instance identifier and the method-call
// processing mode.
#ifndef ARA_COM_RUNTIME_SKELETON_ADAPTER_H_
#define ARA_COM_RUNTIME_SKELETON_ADAPTER_H_

#include <cstdint>
#include <memory>
#include <utility>

#include "ara/com/runtime/binding.h"
#include "ara/com/runtime/communication.h"
#include "ara/com/types.h"

namespace ara {
namespace com {
namespace runtime {

// All operations are meant for one thread (the one that owns the skeleton).
class SkeletonAdapter {
 public:
  // Creates the provider side of the instance on the binding the deployment
  // configuration gives it. Throws ComException with kInvalidConfiguration
  // when the configuration file is broken and with kNetworkBindingFailure when
  // the configured binding is not available.
  SkeletonAdapter(const ServiceIdentifierType& serviceIdentifier, const InstanceIdentifier& instance,
                  MethodCallProcessingMode mode);
  // Withdraws the offer if it still stands; never throws.
  ~SkeletonAdapter();
  SkeletonAdapter(const SkeletonAdapter&) = delete;
  SkeletonAdapter& operator=(const SkeletonAdapter&) = delete;

  SkeletonCommunication& GetSkeleton() noexcept { return *communication_; }
  MethodCallProcessingMode GetMethodCallProcessingMode() const noexcept { return mode_; }

  // The number of threads that would process method calls when `requested`
  // are asked for; 0 asks for the binding's default.
  std::uint16_t GetMethodThreadNumber(std::uint16_t requested);
  // Sets the method-call threads and their queue size; false when refused
  // (the in-process binding refuses 0 threads and a queue size of 0).
  bool SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize);

  // Registers the callback of end-to-end protection errors; a later
  // registration replaces the earlier one. It runs on a platform thread.
  void RegisterE2EErrorHandler(E2EErrorCallback handler);
  // Same, bound to a member function of `object`; virtual functions dispatch
  // to the most derived override. `object` must outlive this adapter.
  template <typename C>
  void RegisterE2EErrorHandler(void (C::*handler)(e2e::E2EErrorCode, e2e::DataID, e2e::MessageCounter), C& object) {
    RegisterE2EErrorHandler(
        E2EErrorCallback([handler, &object](e2e::E2EErrorCode code, e2e::DataID id, e2e::MessageCounter counter) {
          (object.*handler)(code, std::move(id), counter);
        }));
  }

  // Makes the instance visible to searches; repeating it changes nothing.
  void OfferService();
  // Withdraws the offer; harmless when nothing was offered.
  void StopOfferService();

 private:
  MethodCallProcessingMode mode_;
  std::unique_ptr<SkeletonCommunication> communication_;
};

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_SKELETON_ADAPTER_H_

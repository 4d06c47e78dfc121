// ara::com::testing::TestBinding: a test-only binding that takes over every
// service instance of the process while it lives, records the calls made on
// adapters and events, and injects failures. Library ara_com_testing.
//
// Usage (one TestBinding at a time, created before the objects under test):
//
//   ara::com::testing::TestBinding platform;
//   platform.RefuseSetMethodThreadNumber();                  // optional faults
//   platform.FailInitialize(2052, ara::com::ComErrc::kNetworkBindingFailure);
//   ... construct the skeleton / proxy / wrapper under test ...
//   EXPECT_THAT(platform.Calls(), testing::ElementsAre(...));
//
// Apart from the injected faults it behaves like the in-process binding:
// offered instances are found, samples sent reach the subscribed proxies. So a
// test can drive a proxy by offering a real skeleton for the same instance and
// sending on it, or announce instances without any skeleton (ReportInstances).
//
// Call log lines, one per call, in the order the calls were made (all threads):
//   "SkeletonAdapter(<service>, <instance>, <kPoll|kEvent|kEventSingleThread>)"
//   "GetMethodThreadNumber(<requested>)"   "SetMethodThreadNumber(<number>, <queueSize>)"
//   "RegisterE2EErrorHandler"   "OfferService"   "StopOfferService"   "~SkeletonAdapter"
//   "SkeletonEvent(<id>)"   "Initialize(<id>)"   "Allocate(<id>)"   "Send(<id>)"   "~SkeletonEvent(<id>)"
//   "StartFindService(<service>, <specifier>)"   "StopFindService"
//   "ProxyAdapter(<service>, <instance>)"   "~ProxyAdapter"
//   "ProxyEvent(<id>)"   "SetReceiveHandler(<id>)"   "Subscribe(<id>, <maxSampleCount>)"
//   "IsSubscribed(<id>)"   "UnsetReceiveHandler(<id>)"   "Unsubscribe(<id>)"   "~ProxyEvent(<id>)"
// <id> is the event's entity id in decimal; GetNewSamples is not logged. Only
// calls made by the users of adapters and events are logged: the adapter's
// own withdrawal of the offer in its destructor, for example, is not.
#ifndef ARA_COM_TESTING_TEST_BINDING_H_
#define ARA_COM_TESTING_TEST_BINDING_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ara/com/runtime/payload.h"
#include "ara/com/types.h"
#include "ara/core/error_code.h"

namespace ara {
namespace com {
namespace testing {

class TestBinding {
 public:
  // Installs this binding for every service instance and starts the call log.
  // Throws std::logic_error when another TestBinding is alive.
  TestBinding();
  // Restores the configured bindings. Adapters and events still alive keep
  // using this binding's state safely, but nothing is logged any more.
  ~TestBinding();
  TestBinding(const TestBinding&) = delete;
  TestBinding& operator=(const TestBinding&) = delete;

  // The call log so far (see above).
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // How often `call` appears in the log.
  std::size_t CountCalls(const std::string& call) const;
  // Waits until `call` is in the log; false when `timeout` passed first.
  bool WaitForCall(const std::string& call, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

  // From now on SetMethodThreadNumber returns false (true: accept again).
  void RefuseSetMethodThreadNumber(bool refuse = true);
  // What GetMethodThreadNumber returns from now on (default 1).
  void SetMethodThreadNumberAnswer(std::uint16_t number);
  // From now on Initialize of the event `event` (any instance) fails with
  // `error`.
  void FailInitialize(runtime::EntityId event, ara::core::ErrorCode error);

  // Calls every E2E error handler registered through a skeleton adapter of
  // `instance` (all instances when null), on the calling thread; returns how
  // many were called.
  std::size_t RaiseE2EError(e2e::E2EErrorCode code, const e2e::DataID& dataId, e2e::MessageCounter counter,
                            const InstanceIdentifier* instance = nullptr);

  // From now on every search for `service` sees exactly `instanceIds`, in this
  // order and with repetitions, in place of the instances actually offered;
  // running searches are told at once. Proxies built from such handles
  // receive what skeletons of the same instance send.
  void ReportInstances(const ServiceIdentifierType& service, const std::vector<std::string>& instanceIds);
  // Back to reporting the instances actually offered.
  void ClearReportedInstances(const ServiceIdentifierType& service);

  struct State;  // shared with the binding objects it hands out

 private:
  std::shared_ptr<State> state_;
};

}  // namespace testing
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_TESTING_TEST_BINDING_H_

// The binding seam: the interfaces a transport implements (Binding,
// SkeletonBinding, ProxyBinding, DiscoveryWatch), the receiver it feeds, and
// the process-wide registry that picks a binding per service instance.
// Bindings and tests use these interfaces. Generated code and applications
// call none of them; the generated proxy and skeleton reach this header only
// through the adapters and events (proxy_adapter.h, skeleton_adapter.h,
// proxy_event.h, skeleton_event.h), which hold the binding's objects.
#ifndef ARA_COM_RUNTIME_BINDING_H_
#define ARA_COM_RUNTIME_BINDING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ara/com/runtime/payload.h"
#include "ara/com/types.h"
#include "ara/core/result.h"

namespace ara {
namespace com {
namespace runtime {

// The name of the built-in binding that delivers within this process.
constexpr const char* kInProcessBindingName = "in-process";
// The name of the built-in binding that reaches other processes and hosts
// (Cyclone DDS); the default for every service instance.
constexpr const char* kDdsBindingName = "dds";

// What the deployment configuration tells a binding when it starts: the file
// it came from, for error texts, and the binding's own object in it (the one
// named like the binding, e.g. "dds": {...}) as JSON text, empty when the file
// has none. Each binding reads its object itself; the one it registered a
// SettingsCheck for was checked when the file was loaded.
struct BindingSettings {
  std::string source;
  std::string section;
};

// A binding's check of its object in the deployment configuration (JSON text),
// run when the file is loaded so that a bad setting stops start-up with the
// file's other faults: "" when the object is acceptable, else the fault naming
// the binding's key, e.g. "\"dds\": \"domainId\" must be an integer from 0 to
// 232" (the configuration adds the file's name).
using SettingsCheck = std::function<std::string(const std::string& section)>;

// The platform's end-to-end error callback.
using E2EErrorCallback = std::function<void(e2e::E2EErrorCode, e2e::DataID, e2e::MessageCounter)>;

// Fed by a binding with the samples of one subscription; implemented by the
// runtime, which queues them and runs the receive handler. Deliver may be
// called from any thread, also concurrently; it never blocks on a handler.
class SampleReceiver {
 public:
  virtual ~SampleReceiver() = default;
  virtual void Deliver(Sample sample) = 0;
};

// The provider side of one service instance on one binding.
class SkeletonBinding {
 public:
  virtual ~SkeletonBinding() = default;
  virtual std::uint16_t GetMethodThreadNumber(std::uint16_t requested) = 0;
  // False when the binding refuses the setting.
  virtual bool SetMethodThreadNumber(std::uint16_t number, std::uint16_t queueSize) = 0;
  // Prepares the transport of one event and checks the payload against the
  // binding's serialization settings.
  virtual ara::core::Result<void> InitializeEvent(EntityId event, const PayloadType& type) = 0;
  virtual void RegisterE2EErrorHandler(E2EErrorCallback handler) = 0;
  // Makes the instance visible to searches; an error when the binding could
  // not announce it.
  virtual ara::core::Result<void> OfferService() = 0;
  // Also harmless when nothing was offered.
  virtual void StopOfferService() = 0;
  // Hands `sample` to every subscription of `event` of this instance.
  virtual ara::core::Result<void> Send(EntityId event, Sample sample) = 0;
};

// The consumer side of one service instance on one binding. Subscriptions
// belong to the instance: they receive from whichever provider offers it.
class ProxyBinding {
 public:
  virtual ~ProxyBinding() = default;
  // Starts feeding `receiver` with the samples of `event`, which the receiver
  // keeps at most `maxSampleCount` of; an error when the binding cannot
  // receive them (then it never calls `receiver`).
  virtual ara::core::Result<void> Subscribe(EntityId event, const PayloadType& type, std::size_t maxSampleCount,
                                            std::shared_ptr<SampleReceiver> receiver) = 0;
  // Afterwards the binding calls `receiver` no more (a Deliver already running
  // may still finish).
  virtual void Unsubscribe(EntityId event, const SampleReceiver& receiver) = 0;
};

// A running watch of the offered instances of one service; destroying it ends
// the watch, after which the callback is not called any more.
class DiscoveryWatch {
 public:
  virtual ~DiscoveryWatch() = default;
};

// A change of the instances a binding offers for one service: apply
// `removed`, then append `added` (in the order they appeared). The first
// report of a watch lists every instance offered then as added.
struct InstancesChange {
  std::vector<InstanceIdentifier> added;
  std::vector<InstanceIdentifier> removed;
};

// Called with what changed, first from within WatchService, then after each
// change (a batch of changes may come as one report), so that the cost of a
// report follows the change, not the number of instances. It must not block
// and must not call back into the binding.
using InstancesChanged = std::function<void(const InstancesChange&)>;

// One transport. The runtime creates a registered binding when an instance
// first uses it, calls Start once with the configuration's settings before any
// other call, and Stop once when the process exits. After Stop every call must
// stay harmless (objects destroyed later may still call in) and no thread of
// the binding may run any more.
class Binding {
 public:
  virtual ~Binding() = default;
  // An error when the binding cannot work with `settings` (its object of the
  // configuration); the runtime then refuses the instances that use it and
  // tries again at their next use.
  virtual ara::core::Result<void> Start(const BindingSettings& /*settings*/) { return {}; }
  virtual void Stop() {}
  virtual std::unique_ptr<SkeletonBinding> CreateSkeleton(const ServiceIdentifierType& service,
                                                          const InstanceIdentifier& instance,
                                                          MethodCallProcessingMode mode) = 0;
  virtual std::shared_ptr<ProxyBinding> CreateProxy(const ServiceIdentifierType& service,
                                                    const InstanceIdentifier& instance) = 0;
  virtual std::unique_ptr<DiscoveryWatch> WatchService(const ServiceIdentifierType& service,
                                                       InstancesChanged onChange) = 0;
};

// A new, independent in-process binding (the built-in one is registered under
// kInProcessBindingName). Useful to wrap in a test binding.
std::shared_ptr<Binding> MakeInProcessBinding();

// Makes `binding` available under `name` for the deployment configuration to
// name; replaces an earlier one of that name. Call before the service
// instances that use it are created.
void RegisterBinding(const std::string& name, std::shared_ptr<Binding> binding);

// Makes a binding of name `name`, when an instance first uses it.
using BindingFactory = std::function<std::shared_ptr<Binding>()>;

// Registers the factory of the binding `name` (a later one replaces an earlier
// one) and, when given, the check of its object in the deployment
// configuration; a file with an object for a binding that registered no check
// is refused ("unknown key"). Callable during static initialisation: a
// binding's library registers itself with a BindingRegistrar at namespace
// scope, so that linking the library (as a whole archive) is all a program
// does to get the binding. Register before the configuration is loaded (at
// the first use of the platform).
void RegisterBindingFactory(const std::string& name, BindingFactory factory, SettingsCheck check = nullptr);

struct BindingRegistrar {
  BindingRegistrar(const char* name, BindingFactory factory, SettingsCheck check = nullptr) {
    RegisterBindingFactory(name, std::move(factory), std::move(check));
  }
};

// Test seam: while set, every service instance uses `binding` whatever the
// configuration says; nullptr restores the configured choice.
void SetBindingOverride(std::shared_ptr<Binding> binding);

// Test seam: observes every call the generated code and the wrappers make on
// adapters and events, as one line of text each (see ara/com/testing).
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  virtual void OnCall(const std::string& call) = 0;
};
// Installs `observer` (nullptr removes it).
void SetCallObserver(std::shared_ptr<CallObserver> observer);

}  // namespace runtime
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_RUNTIME_BINDING_H_

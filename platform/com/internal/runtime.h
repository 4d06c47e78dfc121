// Runtime: the process-wide state of the communication layer (platform
// threads, deployment configuration, bindings, running searches, the call
// observer). Private to ara_com.
#ifndef ARA_COM_INTERNAL_RUNTIME_H_
#define ARA_COM_INTERNAL_RUNTIME_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ara/com/runtime/binding.h"
#include "ara/com/types.h"
#include "ara/core/instance_specifier.h"
#include "deployment_configuration.h"
#include "executor.h"

namespace ara {
namespace com {
namespace internal {

using runtime::Binding;
using runtime::CallObserver;

class Search;

class Runtime {
 public:
  // The one runtime. It is created at first use and never destroyed, so
  // objects destroyed during exit may still use it. At exit (an atexit hook
  // registered at its creation) it shuts down: see Shutdown.
  static Runtime& Instance();

  // Stops the platform threads (a running handler finishes first) and then
  // every started binding, which join their own threads. Afterwards the
  // runtime is inert: handlers are not called any more, sends reach no one,
  // new searches and adapters are refused, and everything else stays safe to
  // call. Later calls do nothing.
  void Shutdown();

  // The platform threads that run receive handlers.
  Executor& ReceiveThreads() noexcept { return receiveThreads_; }

  // The deployment configuration, loaded at the first call. Throws
  // ComException(kInvalidConfiguration) naming the file and the fault when
  // it is broken, at this and every later call.
  const DeploymentConfiguration& Configuration();

  // The binding that carries `instance` of `service`: the override if one is
  // set, else the configured one. Throws ComException (kInvalidConfiguration,
  // or kNetworkBindingFailure when the configured binding is not registered).
  std::shared_ptr<Binding> BindingFor(const ServiceIdentifierType& service, const InstanceIdentifier& instance);

  void RegisterBinding(const std::string& name, std::shared_ptr<Binding> binding);
  void SetBindingOverride(std::shared_ptr<Binding> binding);

  FindServiceHandle StartFindService(FindServiceHandler<HandleType> handler, const ServiceIdentifierType& service,
                                     const ara::core::InstanceSpecifier& specifier);
  void StopFindService(const FindServiceHandle& handle);

  void SetCallObserver(std::shared_ptr<CallObserver> observer);
  bool CallObserved() const noexcept { return observed_.load(std::memory_order_acquire); }
  void NoteCall(const std::string& call);

 private:
  Runtime();

  // The binding registered as `name`, created from its factory and started at
  // its first use. Called without mutex_: creating and starting a binding
  // (a DDS domain) takes long, and only the users of that binding wait for it.
  std::shared_ptr<Binding> NamedBinding(const DeploymentConfiguration& configuration, const std::string& name,
                                        const std::string& context);

  // One named binding and its start. The first user creates and starts it
  // under startMutex, which later users of the same binding wait for; a start
  // that fails leaves it unstarted, so the next use tries again.
  struct NamedEntry {
    std::mutex startMutex;             // held while creating and starting; taken before mutex_
    std::shared_ptr<Binding> binding;  // set under startMutex; read under mutex_ once started
    bool started = false;              // written under both locks
  };

  Executor receiveThreads_;
  Executor discoveryThreads_;  // find-service handlers only

  std::mutex mutex_;
  std::optional<DeploymentConfiguration> configuration_;
  std::string configurationError_;
  std::map<std::string, std::shared_ptr<NamedEntry>> bindings_;
  bool shutDown_ = false;
  std::shared_ptr<Binding> override_;
  std::uint64_t lastSearchId_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Search>> searches_;

  std::mutex observerMutex_;
  std::shared_ptr<CallObserver> observer_;
  std::atomic<bool> observed_{false};
};

// Logs one call for the test binding; `makeText` runs only when observed.
template <typename MakeText>
void NoteCall(MakeText&& makeText) {
  Runtime& runtime = Runtime::Instance();
  if (runtime.CallObserved()) {
    runtime.NoteCall(makeText());
  }
}

// Logs a call on the event `id` as "<operation>(<id>)".
inline void NoteEventCall(const char* operation, runtime::EntityId id) {
  NoteCall([&] { return std::string(operation) + "(" + std::to_string(id) + ")"; });
}

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_RUNTIME_H_

// The process-wide runtime and its service searches.
#include "runtime.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "ara/com/com_error_domain.h"
#include "ara/core/printable.h"

namespace ara {
namespace com {
namespace runtime {

// Defined next to the in-process binding's registrar (see there).
void LinkInProcessBinding() noexcept;

}  // namespace runtime

namespace internal {

using runtime::BindingFactory;
using runtime::DiscoveryWatch;

namespace {

// Enough for the few short receive handlers of an application; handlers of
// one event never run in parallel anyway.
constexpr std::size_t kReceiveThreads = 4;
// Find-service handlers are short and rare. One thread of their own keeps
// them apart from receive handlers (a receive handler that blocks cannot stop
// discovery) and runs them one at a time, in the order of the changes.
constexpr std::size_t kDiscoveryThreads = 1;

// The factories of the registered bindings. Filled during static
// initialisation, so a function-local object, and never destroyed.
struct Factories {
  std::mutex mutex;
  std::map<std::string, BindingFactory> byName;
  SettingsChecks checks;  // of the bindings that have an object in the configuration
};

Factories& TheFactories() {
  static Factories* const factories = new Factories();
  return *factories;
}

BindingFactory FactoryOf(const std::string& name) {
  Factories& factories = TheFactories();
  std::lock_guard<std::mutex> lock(factories.mutex);
  auto found = factories.byName.find(name);
  return found != factories.byName.end() ? found->second : BindingFactory();
}

SettingsChecks RegisteredChecks() {
  Factories& factories = TheFactories();
  std::lock_guard<std::mutex> lock(factories.mutex);
  return factories.checks;
}

}  // namespace

// One running search. The bindings report the instances they offer; the search
// keeps the accepted ones and calls the handler with them, one call at a time,
// on a platform thread, whenever that set has changed.
class Search : public std::enable_shared_from_this<Search> {
 public:
  // Where the instances come from: one binding and the rule which of its
  // instances count (only those the configuration routes to that binding).
  struct Source {
    std::shared_ptr<Binding> binding;
    std::string bindingName;                   // empty: an override, every instance counts
    std::vector<InstanceIdentifier> accepted;  // of its offered instances, in order of appearance
    std::unique_ptr<DiscoveryWatch> watch;
  };

  Search(std::uint64_t id, FindServiceHandler<HandleType> handler, ServiceIdentifierType service,
         std::optional<std::set<std::string>> accepted, const DeploymentConfiguration& configuration,
         std::vector<Source> sources, Executor& executor)
      : id_(id),
        handler_(std::move(handler)),
        service_(std::move(service)),
        accepted_(std::move(accepted)),
        configuration_(configuration),
        executor_(executor),
        sources_(std::move(sources)) {}

  // Starts watching every source; the first reports may already schedule a call.
  void Start() {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      std::weak_ptr<Search> self = weak_from_this();
      auto watch = sources_[i].binding->WatchService(service_, [self, i](const runtime::InstancesChange& change) {
        if (auto search = self.lock()) {
          search->Offered(i, change);
        }
      });
      std::unique_lock<std::mutex> lock(mutex_);
      if (stopped_) {
        lock.unlock();
        watch.reset();  // stopped from inside the first handler call
        continue;
      }
      sources_[i].watch = std::move(watch);
    }
  }

  // Waits until the handler has been called with the instances known when
  // Start returned (or newer ones), or the search stopped. Later changes are
  // not waited for: an instance that keeps changing must not keep the caller.
  void AwaitFirstReport() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t known = version_;
    changed_.wait(lock, [this, known] { return stopped_ || reported_ >= known; });
  }

  void Stop() {
    std::vector<std::unique_ptr<DiscoveryWatch>> watches;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      stopped_ = true;
      if (running_ && runner_ != std::this_thread::get_id()) {
        changed_.wait(lock, [this] { return !running_; });
      }
      for (Source& source : sources_) {
        watches.push_back(std::move(source.watch));
      }
      changed_.notify_all();
    }
    // Outside the lock: a binding may be reporting to us right now.
    watches.clear();
  }

 private:
  // Called by a binding, under its lock: only what changed is looked at (the
  // full list is built once per handler call, in Report), and a search with
  // a call pending gets no second one, so a peer offering many instances
  // costs each search work in proportion to the change.
  void Offered(std::size_t source, const runtime::InstancesChange& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) {
      return;
    }
    Source& from = sources_[source];
    bool changed = false;
    for (const InstanceIdentifier& gone : change.removed) {
      auto at = std::find(from.accepted.begin(), from.accepted.end(), gone);
      if (at != from.accepted.end()) {
        from.accepted.erase(at);
        changed = true;
      }
    }
    for (const InstanceIdentifier& added : change.added) {
      if (Accepts(from, added)) {
        from.accepted.push_back(added);
        changed = true;
      }
    }
    if (!changed) {
      return;
    }
    ++version_;
    if (!scheduled_) {
      scheduled_ = true;
      executor_.Post([self = shared_from_this()] { self->Report(); });
    }
  }

  bool Accepts(const Source& source, const InstanceIdentifier& instance) const {
    const std::string text(instance.ToString());
    if (accepted_ && accepted_->count(text) == 0) {
      return false;
    }
    return source.bindingName.empty() ||
           configuration_.BindingFor(std::string(service_.toString()), text) == source.bindingName;
  }

  // One handler call per task, with the latest set: when the set changed
  // meanwhile, the task posts itself again at the back of the queue, so a
  // search whose instances keep changing takes turns with the other searches
  // instead of keeping the discovery thread. scheduled_ stays set while that
  // task waits, so calls of one search still never overlap.
  void Report() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!stopped_ && reported_ < version_) {
      const std::uint64_t version = version_;
      ServiceHandleContainer<HandleType> found;
      for (const Source& each : sources_) {
        for (const InstanceIdentifier& instance : each.accepted) {
          found.emplace_back(service_, instance);
        }
      }
      running_ = true;
      runner_ = std::this_thread::get_id();
      lock.unlock();
      handler_(std::move(found), FindServiceHandle(id_));
      lock.lock();
      running_ = false;
      reported_ = version;
      changed_.notify_all();
    }
    if (!stopped_ && reported_ < version_) {
      lock.unlock();
      executor_.Post([self = shared_from_this()] { self->Report(); });
      return;
    }
    scheduled_ = false;
  }

  const std::uint64_t id_;
  const FindServiceHandler<HandleType> handler_;
  const ServiceIdentifierType service_;
  const std::optional<std::set<std::string>> accepted_;
  const DeploymentConfiguration& configuration_;
  Executor& executor_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Source> sources_;
  std::uint64_t version_ = 0;   // changes of the sources' accepted instances so far
  std::uint64_t reported_ = 0;  // the version the last finished call had
  bool scheduled_ = false;      // a Report task is queued or running
  bool running_ = false;        // the handler is running
  bool stopped_ = false;
  std::thread::id runner_;
};

Runtime& Runtime::Instance() {
  // Deliberately never destroyed: see the declaration.
  static Runtime* const runtime = [] {
    auto* created = new Runtime();
    // Registered after the objects made before the runtime's first use and
    // so run before their destructors: they find the runtime inert.
    std::atexit([] { Instance().Shutdown(); });
    return created;
  }();
  return *runtime;
}

Runtime::Runtime() : receiveThreads_(kReceiveThreads), discoveryThreads_(kDiscoveryThreads) {
  runtime::LinkInProcessBinding();
}

void Runtime::Shutdown() {
  std::vector<std::shared_ptr<NamedEntry>> entries;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) {
      return;
    }
    shutDown_ = true;
    for (auto& entry : bindings_) {
      entries.push_back(entry.second);
    }
  }
  // No start begins now; one under way finishes first, so its binding is
  // stopped too and nothing starts after the stop.
  std::vector<std::shared_ptr<Binding>> started;
  for (const std::shared_ptr<NamedEntry>& entry : entries) {
    std::lock_guard<std::mutex> starting(entry->startMutex);
    if (entry->started) {
      started.push_back(entry->binding);
    }
  }
  // Handlers first: a running one may still use a binding.
  receiveThreads_.Stop();
  discoveryThreads_.Stop();
  for (const std::shared_ptr<Binding>& binding : started) {
    binding->Stop();
  }
}

const DeploymentConfiguration& Runtime::Configuration() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!configuration_ && configurationError_.empty()) {
    try {
      configuration_ = DeploymentConfiguration::LoadForProcess(RegisteredChecks());
    } catch (const ConfigurationError& error) {
      configurationError_ = error.what();
    }
  }
  if (!configuration_) {
    throw ComException(MakeErrorCode(ComErrc::kInvalidConfiguration, 0), configurationError_);
  }
  return *configuration_;
}

std::shared_ptr<Binding> Runtime::NamedBinding(const DeploymentConfiguration& configuration, const std::string& name,
                                               const std::string& context) {
  const auto fail = [&](const std::string& why) {
    throw ComException(MakeErrorCode(ComErrc::kNetworkBindingFailure, 0), "binding " + ara::core::Quoted(name) +
                                                                              " named in " + configuration.Source() +
                                                                              " for " + context + " " + why);
  };
  const auto refuseAtExit = [&] {
    if (shutDown_) {
      fail("is not available: the process is exiting");
    }
  };
  std::shared_ptr<NamedEntry> entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseAtExit();
    std::shared_ptr<NamedEntry>& slot = bindings_[name];
    if (!slot) {
      slot = std::make_shared<NamedEntry>();
    }
    entry = slot;
    if (entry->started) {
      return entry->binding;
    }
  }
  // The first user of this binding starts it; its other users wait here, and
  // every other call of the runtime goes on meanwhile.
  std::lock_guard<std::mutex> starting(entry->startMutex);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseAtExit();
    if (entry->started) {
      return entry->binding;
    }
  }
  if (!entry->binding) {
    BindingFactory factory = FactoryOf(name);
    if (factory) {
      entry->binding = factory();
    }
    if (!entry->binding) {
      fail("is not available");
    }
  }
  ara::core::Result<void> started = entry->binding->Start(configuration.SettingsFor(name));
  if (!started.HasValue()) {
    fail("cannot start: " + std::string(started.Error().Message()) + " (the log says why)");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  entry->started = true;
  return entry->binding;
}

std::shared_ptr<Binding> Runtime::BindingFor(const ServiceIdentifierType& service, const InstanceIdentifier& instance) {
  const DeploymentConfiguration& configuration = Configuration();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (override_) {
      return override_;
    }
  }
  const std::string serviceText(service.toString());
  const std::string instanceText(instance.ToString());
  return NamedBinding(configuration, configuration.BindingFor(serviceText, instanceText),
                      serviceText + " instance " + instanceText);
}

void Runtime::RegisterBinding(const std::string& name, std::shared_ptr<Binding> binding) {
  auto entry = std::make_shared<NamedEntry>();
  entry->binding = std::move(binding);
  std::lock_guard<std::mutex> lock(mutex_);
  bindings_[name] = std::move(entry);
}

void Runtime::SetBindingOverride(std::shared_ptr<Binding> binding) {
  std::lock_guard<std::mutex> lock(mutex_);
  override_ = std::move(binding);
}

FindServiceHandle Runtime::StartFindService(FindServiceHandler<HandleType> handler,
                                            const ServiceIdentifierType& service,
                                            const ara::core::InstanceSpecifier& specifier) {
  const DeploymentConfiguration& configuration = Configuration();
  const auto refuseAtExit = [this] {
    if (shutDown_) {
      // No platform thread would ever report to it.
      throw ComException(MakeErrorCode(ComErrc::kNetworkBindingFailure, 0), "the process is exiting");
    }
  };
  std::shared_ptr<Binding> overriding;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseAtExit();
    overriding = override_;
  }
  std::vector<Search::Source> sources;
  if (overriding) {
    sources.push_back(Search::Source{std::move(overriding), std::string(), {}, nullptr});
  } else {
    const std::string serviceText(service.toString());
    for (const std::string& name : configuration.BindingsOf(serviceText)) {
      sources.push_back(Search::Source{NamedBinding(configuration, name, serviceText), name, {}, nullptr});
    }
  }
  std::shared_ptr<Search> search;
  std::uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseAtExit();
    id = ++lastSearchId_;
    search = std::make_shared<Search>(id, std::move(handler), service,
                                      configuration.AcceptedInstances(std::string(specifier.ToString())), configuration,
                                      std::move(sources), discoveryThreads_);
    searches_[id] = search;
  }
  try {
    search->Start();
  } catch (...) {
    // No handle reaches the caller, so nothing could stop this search later:
    // end it here, so that no later report calls the handler.
    StopFindService(FindServiceHandle(id));
    throw;
  }
  // Let the first report finish before returning, so a caller sees the
  // instances offered already (later reports are not waited for); on a
  // platform thread that could wait for itself, so it does not wait there.
  if (!Executor::OnPlatformThread()) {
    search->AwaitFirstReport();
  }
  return FindServiceHandle(id);
}

void Runtime::StopFindService(const FindServiceHandle& handle) {
  std::shared_ptr<Search> search;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = searches_.find(handle.GetId());
    if (found == searches_.end()) {
      return;
    }
    search = std::move(found->second);
    searches_.erase(found);
  }
  search->Stop();
}

void Runtime::SetCallObserver(std::shared_ptr<CallObserver> observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  observed_.store(observer != nullptr, std::memory_order_release);
  observer_ = std::move(observer);
}

void Runtime::NoteCall(const std::string& call) {
  std::shared_ptr<CallObserver> observer;
  {
    std::lock_guard<std::mutex> lock(observerMutex_);
    observer = observer_;
  }
  if (observer) {
    observer->OnCall(call);
  }
}

}  // namespace internal

namespace runtime {

void RegisterBinding(const std::string& name, std::shared_ptr<Binding> binding) {
  internal::Runtime::Instance().RegisterBinding(name, std::move(binding));
}

void SetBindingOverride(std::shared_ptr<Binding> binding) {
  internal::Runtime::Instance().SetBindingOverride(std::move(binding));
}

void SetCallObserver(std::shared_ptr<CallObserver> observer) {
  internal::Runtime::Instance().SetCallObserver(std::move(observer));
}

void RegisterBindingFactory(const std::string& name, BindingFactory factory, SettingsCheck check) {
  internal::Factories& factories = internal::TheFactories();
  std::lock_guard<std::mutex> lock(factories.mutex);
  factories.byName[name] = std::move(factory);
  if (check) {
    factories.checks[name] = std::move(check);
  } else {
    factories.checks.erase(name);
  }
}

}  // namespace runtime
}  // namespace com
}  // namespace ara

// SubWrapper<ProxyType, EventType, DataType>: the generic subscriber. It
// searches for its service by an instance specifier, binds to the first
// reported instance whose identifier text equals a configured text, subscribes
// to one event of that instance and hands every received sample to its sink.
#ifndef AP_CM_WRAPPER_SUB_SUBWRAPPER_H_
#define AP_CM_WRAPPER_SUB_SUBWRAPPER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ara/com/types.h"
#include "ara/core/instance_specifier.h"
#include "ara/log/logger.h"

#include "ap-cm-wrapper/sub/SubDataWrapper.h"

// The derived port class names the event (GetEvent) and owns the sink.
// Calling order: construct; Init once; Destroy; destroy. Destroy is called by
// the owner, or else by the destruction: the most derived class calls
// DestroyUnlessDone from its destructor, so that a subscriber destroyed with
// its search running (its owner's constructor threw, say) stops it first. Not
// copyable, not movable.
template <typename ProxyType, typename EventType, typename DataType>
class SubWrapper {
  // The event member, of the proxy in _proxy, that carries DataType. Called
  // only while _proxy is set. (Declared first: it takes the first vtable slot.)
  virtual EventType& GetEvent() = 0;

 public:
  // Stores the references only: the sink may not be constructed yet.
  SubWrapper(SubDataWrapper<DataType>& dataWrapper, const std::string& name, ara::log::Logger& log,
             std::string serviceInstanceId, uint32_t maxSampleCount)
      : _name(name),
        _maxSampleCount(maxSampleCount),
        _serviceInstanceId(std::move(serviceInstanceId)),
        _serviceHandle(),
        _proxyMutex(),
        _dataWrapper(dataWrapper),
        _log(log) {
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
        << "Proxy for: " << _name << " created";
  }

  SubWrapper(const SubWrapper&) = delete;
  SubWrapper& operator=(const SubWrapper&) = delete;

  virtual ~SubWrapper() = default;

  // Starts the search for the service, with the port name as instance
  // specifier. Main thread; the platform may report instances before this
  // returns.
  void Init() {
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
        << "Initializing Proxy for: " << _name;
    ara::com::FindServiceHandler<typename ProxyType::HandleType> handler(
        [this](ara::com::ServiceHandleContainer<typename ProxyType::HandleType> handles,
               ara::com::FindServiceHandle handle) { ServiceAvailabilityCallback(std::move(handles), handle); });
    ara::core::InstanceSpecifier specifier(_name);
    _serviceHandle = ProxyType::StartFindService(std::move(handler), std::move(specifier));
    _searching = true;
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "Searching for services...";
  }

  // Stops receiving (if subscribed) and ends the search. Main thread. The
  // proxy, if any, stays until the subscriber is destroyed. Once it has run,
  // a later call does nothing.
  void Destroy() {
    if (_destroyed) {
      return;
    }
    _destroyed = true;
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "Destroying Proxy for: " << _name;
    const bool wasBound = UnsubscribeIfBound();
    ProxyType::StopFindService(_serviceHandle);
    // A report handled while the search was being stopped may have bound the
    // subscriber after the first look. No report comes once StopFindService
    // has returned, so a second look leaves it unsubscribed for good.
    if (!wasBound) {
      UnsubscribeIfBound();
    }
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "Destroyed Proxy for: " << _name;
  }

 protected:
  // For the destructor of the most derived class: Destroy, unless it has run
  // or there is nothing to stop (no search started, not bound). Called there
  // because the handlers reach what goes before SubWrapper's own destructor
  // runs: the sink, GetEvent's override and the object's virtual table.
  void DestroyUnlessDone() {
    if (_destroyed) {
      return;
    }
    bool bound = false;
    {
      std::lock_guard<std::mutex> lock(_proxyMutex);
      bound = _proxy != nullptr;
    }
    if (_searching || bound) {
      Destroy();
    }
  }

  // The find-service handler: binds to the first handle whose identifier text
  // equals the configured one; once bound, every later report changes nothing.
  // Platform thread; one handle at a time under _proxyMutex.
  void ServiceAvailabilityCallback(ara::com::ServiceHandleContainer<typename ProxyType::HandleType> handles,
                                   ara::com::FindServiceHandle handler) {
    static_cast<void>(handler);
    for (const auto& reported : handles) {
      typename ProxyType::HandleType handle = reported;
      std::lock_guard<std::mutex> lock(_proxyMutex);
      if (handle.GetInstanceId().ToString() == _serviceInstanceId && !_proxy) {
        _proxy = std::make_shared<ProxyType>(handle);
        _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "Created Proxy for: " << _name;
        // The handler goes in before the subscription so that no sample is missed.
        GetEvent().SetReceiveHandler(ara::com::EventReceiveHandler([this]() { Callback(); }));
        GetEvent().Subscribe(static_cast<size_t>(_maxSampleCount));
      }
    }
  }

  // The receive handler: hands every pending sample to the sink, in delivery
  // order. Platform thread; runs only once bound, so _proxy is set.
  void Callback() {
    static_cast<void>(
        GetEvent().GetNewSamples([this](ara::com::SamplePtr<const DataType> ptr) { _dataWrapper.Process(&ptr); },
                                 std::numeric_limits<size_t>::max()));
  }

 private:
  // Removes the receive handler and the subscription of a bound subscriber
  // that is subscribed; returns whether it was bound.
  bool UnsubscribeIfBound() {
    std::lock_guard<std::mutex> lock(_proxyMutex);
    if (!_proxy) {
      return false;
    }
    EventType& event = GetEvent();
    if (event.IsSubscribed()) {
      event.UnsetReceiveHandler();
      event.Unsubscribe();
    }
    return true;
  }

  std::string _name;
  uint32_t _maxSampleCount;
  std::string _serviceInstanceId;
  ara::com::FindServiceHandle _serviceHandle;
  bool _searching = false;  // Init started the search
  bool _destroyed = false;  // Destroy has run
  std::mutex _proxyMutex;
  SubDataWrapper<DataType>& _dataWrapper;
  ara::log::Logger& _log;

 protected:
  // Set once, at the binding; the subscriber holds the only reference.
  std::shared_ptr<ProxyType> _proxy;
};

#endif  // AP_CM_WRAPPER_SUB_SUBWRAPPER_H_

// PubWrapper<PublisherType, EventType, DataType>: the generic publisher. It
// creates one service skeleton for instance "3", offers the service and sends
// one event of it on demand, each sample filled by its data source.
#ifndef AP_CM_WRAPPER_PUB_PUBWRAPPER_H_
#define AP_CM_WRAPPER_PUB_PUBWRAPPER_H_

#include <memory>
#include <string>
#include <utility>

#include "ara/com/types.h"
#include "ara/log/logger.h"

#include "ap-cm-wrapper/pub/PubDataWrapper.h"

// The derived port class names the event (GetEvent) and owns the data source.
// Calling order: construct; Init once; Publish any number of times; destroy.
// Used by one thread only; takes no lock. Not copyable, not movable.
template <typename PublisherType, typename EventType, typename DataType>
class PubWrapper {
  // The event member, of the skeleton in _skeleton, that this publisher sends
  // on. Called only after Init created the skeleton. (Declared first: it takes
  // the first vtable slot.)
  virtual EventType& GetEvent() = 0;

 public:
  // Stores the references only: the data source may not be constructed yet.
  PubWrapper(PubDataWrapper<DataType>& dataWrapper, const std::string& name, ara::log::Logger& log)
      : _name(name), _dataWrapper(dataWrapper), _log(log), _isInitialized(false), _skeleton() {
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
        << "Skeleton for: " << _name << " created";
  }

  PubWrapper(const PubWrapper&) = delete;
  PubWrapper& operator=(const PubWrapper&) = delete;

  // Releasing the skeleton stops offering the service.
  virtual ~PubWrapper() = default;

  // Creates the skeleton for instance "3" in mode kEvent and offers the
  // service. Throws what the skeleton's construction throws
  // (ara::com::ComException); the publisher then stays uninitialised.
  void Init() {
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
        << "Initializing skeleton for: " << _name;
    _skeleton =
        std::make_shared<PublisherType>(ara::com::InstanceIdentifier("3"), ara::com::MethodCallProcessingMode::kEvent);
    _skeleton->OfferService();
    _isInitialized = true;
    _log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
        << "Skeleton for: " << _name << " initialized";
  }

  // Sends one sample filled by the data source. Before Init it only logs an
  // error record and sends nothing.
  void Publish() {
    if (!_isInitialized) {
      _log.LogError(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
          << "Skeleton must be initialized before it is used @ " << _name;
      return;
    }
    ara::com::SampleAllocateePtr<DataType> data = Allocate();
    _dataWrapper.GetData(data);
    GetEvent().Send(std::move(data));
  }

 private:
  ara::com::SampleAllocateePtr<DataType> Allocate() { return GetEvent().Allocate(); }

  std::string _name;
  PubDataWrapper<DataType>& _dataWrapper;
  ara::log::Logger& _log;
  bool _isInitialized;

 public:
  std::shared_ptr<PublisherType> _skeleton;
};

#endif  // AP_CM_WRAPPER_PUB_PUBWRAPPER_H_

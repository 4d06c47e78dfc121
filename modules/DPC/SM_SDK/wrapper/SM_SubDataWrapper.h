// The fourteen receive data wrappers of the SM ports: each keeps a copy of the
// latest message its port received, for the main thread to read each cycle.
#ifndef SM_SDK_WRAPPER_SM_SUBDATAWRAPPER_H_
#define SM_SDK_WRAPPER_SM_SUBDATAWRAPPER_H_

#include <mutex>

#include "ara/com/types.h"

#include "SM_PortTable.h"
#include "ap-cm-wrapper/sub/SubDataWrapper.h"

// Keeps the latest received message. Process runs on the platform's receive
// thread while the main thread calls GetData; both copy under _dataMutex, so
// GetData always yields one whole sample.
template <typename DataType>
class SM_LatestSubDataWrapper : public SubDataWrapper<DataType> {
 public:
  // Copies the sample's message, if it holds one, over the stored one.
  void Process(ara::com::SamplePtr<const DataType>* ptr) override {
    std::lock_guard<std::mutex> lock(_dataMutex);
    const DataType* message = (ptr != nullptr) ? ptr->Get() : nullptr;
    if (message != nullptr) {
      _sm_data = *message;
      _hasData = true;
    }
  }

  // Copies the latest stored message into `data`; before the first sample
  // `data` keeps its value. Nothing is consumed.
  void GetData(DataType& data) {
    std::lock_guard<std::mutex> lock(_dataMutex);
    if (_hasData) {
      data = _sm_data;
    }
  }

 private:
  DataType _sm_data{};
  std::mutex _dataMutex;
  bool _hasData = false;
};

// One named data wrapper per receive port, in port-table order (SM_PortTable.h).
#define SM_DECLARE_SUB_DATA_WRAPPER(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  template <typename DataType>                                                                                 \
  class DataWrapper final : public SM_LatestSubDataWrapper<DataType> {};
SM_RECEIVE_PORTS(SM_DECLARE_SUB_DATA_WRAPPER)
#undef SM_DECLARE_SUB_DATA_WRAPPER

#endif  // SM_SDK_WRAPPER_SM_SUBDATAWRAPPER_H_

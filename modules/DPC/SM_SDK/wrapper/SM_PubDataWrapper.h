// The send data wrapper of the SM2Decision port: keeps the message to send and
// fills every outgoing sample from it.
#ifndef SM_SDK_WRAPPER_SM_PUBDATAWRAPPER_H_
#define SM_SDK_WRAPPER_SM_PUBDATAWRAPPER_H_

#include "ara/com/types.h"

#include "ap-cm-wrapper/pub/PubDataWrapper.h"

// `EventType` is the message record type. Used by one thread only (SetData and
// Publish run on the same thread), so it takes no lock.
template <typename EventType>
class SM_SM2Decision_PubDataWrapper : public PubDataWrapper<EventType> {
 public:
  // Copies the whole message into the sample that `data` holds (an empty
  // sample is left alone).
  void GetData(ara::com::SampleAllocateePtr<EventType>& data) override {
    if (data) {
      *data = _sm_data;
    }
  }

  // Keeps `_data` for every following publish; all zero until the first call.
  void SetData(const EventType _data) { _sm_data = _data; }

 private:
  EventType _sm_data{};
};

#endif  // SM_SDK_WRAPPER_SM_PUBDATAWRAPPER_H_

// PubDataWrapper<EventType>: the abstract source that fills every sample a
// PubWrapper sends. `EventType` is the message record type.
#ifndef AP_CM_WRAPPER_PUB_PUBDATAWRAPPER_H_
#define AP_CM_WRAPPER_PUB_PUBDATAWRAPPER_H_

#include "ara/com/types.h"

template <typename EventType>
class PubDataWrapper {
 public:
  PubDataWrapper() = default;

  // Writes the content to send into the message that `data` holds. Called by
  // the publisher's thread once per sent sample, after the sample was
  // allocated and before it is sent; `data` always holds a message.
  virtual void GetData(ara::com::SampleAllocateePtr<EventType>& data) = 0;

  virtual ~PubDataWrapper() = default;
};

#endif  // AP_CM_WRAPPER_PUB_PUBDATAWRAPPER_H_

// SubDataWrapper<DataType>: the abstract sink that a SubWrapper hands every
// received sample of its event to.
#ifndef AP_CM_WRAPPER_SUB_SUBDATAWRAPPER_H_
#define AP_CM_WRAPPER_SUB_SUBDATAWRAPPER_H_

#include "ara/com/types.h"

template <typename DataType>
class SubDataWrapper {
 public:
  SubDataWrapper() = default;

  // Takes in one received sample. Called once per sample on the platform
  // thread that runs the receive handler. `ptr` and the sample it refers to
  // are valid only during the call: whatever the sink keeps it must copy.
  virtual void Process(ara::com::SamplePtr<const DataType>* ptr) = 0;

  virtual ~SubDataWrapper() = default;
};

#endif  // AP_CM_WRAPPER_SUB_SUBDATAWRAPPER_H_

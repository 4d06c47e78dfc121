// The public ara::com types in one include: identifiers, handles, discovery
// callbacks, sample pointers, the receive handler, method-call processing mode,
// errors and end-to-end error values.
#ifndef ARA_COM_TYPES_H_
#define ARA_COM_TYPES_H_

#include <cstdint>
#include <functional>

#include "ara/com/com_error_domain.h"
#include "ara/com/e2e_types.h"
#include "ara/com/find_service.h"
#include "ara/com/handle_type.h"
#include "ara/com/instance_identifier.h"
#include "ara/com/sample_ptr.h"
#include "ara/com/service_identifier.h"

namespace ara {
namespace com {

// Called by the platform, on a platform thread, when new samples of a
// subscribed event have arrived.
using EventReceiveHandler = std::function<void()>;

// How a skeleton processes method calls.
enum class MethodCallProcessingMode : std::uint8_t {
  kPoll = 0,
  kEvent = 1,
  kEventSingleThread = 2,
};

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_TYPES_H_

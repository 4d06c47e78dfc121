// One event id carries one record type per service instance. Private to
// ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_EVENT_TYPES_H_
#define ARA_COM_INTERNAL_EVENT_TYPES_H_

#include <map>
#include <mutex>
#include <tuple>
#include <typeindex>

#include "ara/com/com_error_domain.h"
#include "ara/com/runtime/payload.h"
#include "ara/core/result.h"
#include "instance_key.h"

namespace ara {
namespace com {
namespace internal {

inline ara::core::ErrorCode WrongPayloadType(runtime::EntityId event) {
  return MakeErrorCode(ComErrc::kWrongPayloadType, static_cast<ara::core::ErrorDomain::SupportDataType>(event));
}

// The record type each event of each instance was first given; its lock is a
// leaf.
class EventTypes {
 public:
  // kWrongPayloadType when `event` of `instance` was given another record type.
  ara::core::Result<void> Claim(const InstanceKey& instance, runtime::EntityId event,
                                const runtime::PayloadType& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto known = types_.emplace(Key(instance.first, instance.second, event), type.Id()).first;
    if (known->second != type.Id()) {
      return WrongPayloadType(event);
    }
    return {};
  }

 private:
  using Key = std::tuple<std::string, std::string, runtime::EntityId>;
  std::mutex mutex_;
  std::map<Key, std::type_index> types_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_EVENT_TYPES_H_

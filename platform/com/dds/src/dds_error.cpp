#include "dds_error.h"

#include "ara/com/com_error_domain.h"
#include "com_log.h"

namespace ara {
namespace com {
namespace dds {

ara::core::ErrorCode Failure() { return MakeErrorCode(ComErrc::kNetworkBindingFailure, 0); }

ara::core::ErrorCode DdsFailure(const ara::log::SourceLocation& where, const std::string& what, dds_return_t code) {
  internal::ComLogger().LogError(where) << "dds: " << what << ": " << dds_strretcode(code);
  return Failure();
}

}  // namespace dds
}  // namespace com
}  // namespace ara

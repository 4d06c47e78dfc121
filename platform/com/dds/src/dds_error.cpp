#include "dds_error.h"

#include "ara/com/com_error_domain.h"
#include "com_log.h"

namespace ara {
namespace com {
namespace dds {
namespace {

std::string Reported(ara::core::StringView what, dds_return_t code) {
  return "dds: " + std::string(what) + ": " + dds_strretcode(code);
}

}  // namespace

ara::core::ErrorCode Failure() { return MakeErrorCode(ComErrc::kNetworkBindingFailure, 0); }

ara::core::ErrorCode DdsFailure(const ara::log::SourceLocation& where, ara::core::StringView what, dds_return_t code) {
  internal::ComLogger().LogError(where) << Reported(what, code);
  return Failure();
}

ara::core::Result<dds_entity_t> Created(const ara::log::SourceLocation& where, ara::core::StringView what,
                                        dds_entity_t entity) {
  if (entity < 0) {
    return DdsFailure(where, what, entity);
  }
  return entity;
}

ara::core::Result<void> Summarised(const ara::log::SourceLocation& where, ara::core::StringView what,
                                   dds_return_t code) {
  if (code < 0) {
    internal::LogRepeatedReport(ara::log::LogLevel::kError, where, Reported(what, code));
    return Failure();
  }
  return {};
}

void Released(const ara::log::SourceLocation& where, ara::core::StringView what, dds_return_t code) {
  // A handle Cyclone no longer knows: the entity went with its parent.
  if (code != DDS_RETCODE_BAD_PARAMETER && code != DDS_RETCODE_ALREADY_DELETED) {
    static_cast<void>(Summarised(where, what, code));
  }
}

}  // namespace dds
}  // namespace com
}  // namespace ara

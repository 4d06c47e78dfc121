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

void Released(const ara::log::SourceLocation& where, ara::core::StringView what, dds_return_t code,
              dds_entity_t owner) noexcept {
  if (code >= 0 || code == DDS_RETCODE_ALREADY_DELETED) {
    return;
  }
  // What Cyclone answers for a handle it no longer knows; then any call that pins the owner fails too when the owner
  // is gone or being deleted.
  const bool unknown = code == DDS_RETCODE_BAD_PARAMETER || code == DDS_RETCODE_PRECONDITION_NOT_MET;
  if (unknown && owner != 0 && dds_get_parent(owner) < 0) {
    return;
  }
  try {
    static_cast<void>(Summarised(where, what, code));
  } catch (...) {
    // Out of memory for the report: the failure goes unsaid rather than end the caller (a destructor, a callback).
  }
}

}  // namespace dds
}  // namespace com
}  // namespace ara

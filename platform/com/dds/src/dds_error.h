// The one place where a Cyclone return code becomes this layer's error.
// Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_DDS_ERROR_H_
#define ARA_COM_DDS_SRC_DDS_ERROR_H_

#include <dds/dds.h>

#include <string>

#include "ara/core/error_code.h"
#include "ara/log/source_location.h"

namespace ara {
namespace com {
namespace dds {

// kNetworkBindingFailure, for a failure that was logged where it was found or
// needs no record of its own (a refused send, a stopped binding).
ara::core::ErrorCode Failure();

// Logs "dds: <what>: <Cyclone's reason for code>" as an error at `where`, the
// caller's location (pass ARA_COM_HERE, so that each record names its own
// call site), and returns kNetworkBindingFailure.
ara::core::ErrorCode DdsFailure(const ara::log::SourceLocation& where, const std::string& what, dds_return_t code);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_DDS_ERROR_H_

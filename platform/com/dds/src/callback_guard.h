// The boundary of every function of the "dds" binding that Cyclone calls
// (listeners, its log sink). Private to the binding.
//
// Cyclone calls them from its C frames, often while holding its own locks
// (its log sink's, an entity's listener lock): an exception that left one
// would unwind through those frames, ending the process or leaving the locks
// held. So no exception leaves: the body of such a function runs through
// GuardCallback, which drops the work of a failed call and reports it.
#ifndef ARA_COM_DDS_SRC_CALLBACK_GUARD_H_
#define ARA_COM_DDS_SRC_CALLBACK_GUARD_H_

#include <exception>
#include <new>
#include <string>

#include "ara/core/string_view.h"
#include "ara/log/source_location.h"
#include "com_log.h"

namespace ara {
namespace com {
namespace dds {

// Call only in a catch handler: reports the exception being handled, which
// ended the work of a callback for `what`, through the limiter of repeated
// reports as "dds: a callback for <what> failed and dropped its work:
// <reason>" ("out of memory" for std::bad_alloc). When even the report fails
// (memory is out), it is dropped too.
inline void ReportFailedCallback(const ara::log::SourceLocation& where, ara::core::StringView what) noexcept {
  try {
    std::string reason;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      reason = "out of memory";
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
      reason = "an exception of unknown type";
    }
    internal::LogRepeatedReport(ara::log::LogLevel::kError, where,
                                "dds: a callback for " + std::string(what) + " failed and dropped its work: " + reason);
  } catch (...) {
    // Nothing is left to say it with.
  }
}

// Runs `body`, the work of a callback for `what` (for the report); an
// exception from it ends that work only, which ReportFailedCallback reports.
template <typename Body>
void GuardCallback(const ara::log::SourceLocation& where, ara::core::StringView what, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportFailedCallback(where, what);
  }
}

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_CALLBACK_GUARD_H_

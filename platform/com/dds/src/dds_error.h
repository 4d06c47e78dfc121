// The one place where a Cyclone return code becomes this layer's error: every
// call into Cyclone that returns a code hands it to one of these, which log a
// failure with Cyclone's reason at the caller's source location (pass
// ARA_COM_HERE, so that each record names its own call site). Private to the
// "dds" binding.
#ifndef ARA_COM_DDS_SRC_DDS_ERROR_H_
#define ARA_COM_DDS_SRC_DDS_ERROR_H_

#include <dds/dds.h>

#include <string>

#include "ara/core/error_code.h"
#include "ara/core/result.h"
#include "ara/core/string_view.h"
#include "ara/log/source_location.h"

namespace ara {
namespace com {
namespace dds {

// kNetworkBindingFailure, for a failure that was logged where it was found or
// needs no record of its own (a stopped binding).
ara::core::ErrorCode Failure();

// A failure that ends what the caller was doing, such as creating an entity
// while starting: logs "dds: <what>: <Cyclone's reason for code>" as an error,
// every time, and returns kNetworkBindingFailure.
ara::core::ErrorCode DdsFailure(const ara::log::SourceLocation& where, ara::core::StringView what, dds_return_t code);

// `entity`, what a dds_create_... call returned, or DdsFailure when it is an
// error code.
ara::core::Result<dds_entity_t> Created(const ara::log::SourceLocation& where, ara::core::StringView what,
                                        dds_entity_t entity);

// The result of a call that may fail again and again, each cycle or as often
// as other processes make it (a write, a take, withdrawing an offer): a
// negative code logs "dds: <what>: <Cyclone's reason>" as an error through the
// limiter of repeated reports (the first whole, then a count every 10 s) and
// returns kNetworkBindingFailure; any other code is success.
ara::core::Result<void> Summarised(const ara::log::SourceLocation& where, ara::core::StringView what,
                                   dds_return_t code);

// The result of deleting an entity or returning a loan, where nothing is left
// to undo: only an entity that is already gone is no failure; any other
// failure (a wrong handle or loan among them) is logged as Summarised does.
// Cyclone 0.10.2 says "already deleted" only for an entity deleted before
// that others still referred to; for a handle that went with its participant,
// or whose participant is being deleted, it answers "bad parameter", as for a
// wrong handle, and once the process's last domain is gone it answers
// "precondition not met" to every handle. So `owner` tells them apart: the
// entity whose deletion takes this one along (its participant; a loan's
// reader). When Cyclone no longer knows `owner` either (or is deleting it),
// the entity went with it. 0: nothing the binding deletes first takes it
// along (a participant, a domain). Never throws: destructors and callbacks
// call it.
void Released(const ara::log::SourceLocation& where, ara::core::StringView what, dds_return_t code,
              dds_entity_t owner = 0) noexcept;

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_DDS_ERROR_H_

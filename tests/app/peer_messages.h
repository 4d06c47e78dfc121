// The decision and ego-vehicle messages that test peers send to dpc_sm, and
// where dpc_sm's CSV line shows them. Shared by the peers and the tests that
// check what arrived.
#ifndef TESTS_APP_PEER_MESSAGES_H_
#define TESTS_APP_PEER_MESSAGES_H_

#include <cstddef>

#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_ved4dpc.h"

namespace peer_messages {

// Action code 2 and a two-object list; the target id marks the message.
inline dpc::Decision4SM Decision() {
  dpc::Decision4SM decision;
  decision.ba_elk_tgt_id = 4242U;
  decision.ba_opt_action = 2U;
  decision.ba_obj_list2sm.resize(2U);
  decision.ba_obj_list2sm[1].object_id = 77U;
  return decision;
}

// The target id of dpc_test_peer's over-size decision messages (--oversize).
constexpr UInt32 kOversizeTargetId = 6666U;
// Bytes one dpc::ObjectTrim takes on the wire (XCDR1: 4 + 4 + 1, 3 of padding, 11 floats).
constexpr std::size_t kObjectTrimWireSize = 56U;

// Standing still (motion state 3) at a marked velocity.
inline dpc::VED4DPC Ego() {
  dpc::VED4DPC ego;
  ego.LongitudinalVelocity = 12.5F;
  ego.MotionState = 3U;
  return ego;
}

// Columns of dpc_sm's CSV line: time stamp, 38 model inputs (the action code
// and the standstill flag third and fourth), 14 model outputs, then the
// decision message's scalars (from column 53) and the ego-vehicle message's
// (from column 67); the sent decision from column 165.
constexpr std::size_t kCsvValues = 190U;
constexpr std::size_t kCsvOptActionInput = 3U;
constexpr std::size_t kCsvStandStillInput = 4U;
constexpr std::size_t kCsvTargetId = 53U;
constexpr std::size_t kCsvOptAction = 63U;
constexpr std::size_t kCsvLongitudinalVelocity = 67U;
constexpr std::size_t kCsvMotionState = 71U;
constexpr std::size_t kCsvSentDecision = 165U;

}  // namespace peer_messages

#endif  // TESTS_APP_PEER_MESSAGES_H_

// Mapping between the received messages, the model's records SM_Itg_U / SM_Itg_Y and the decision message.
// All three run on the cycle's thread, the only one that touches the model's records.
#ifndef SM_SIGNAL_MAPPING_H
#define SM_SIGNAL_MAPPING_H

#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_sm4decision.h"
#include "dpc/impl_type_ved4dpc.h"

// Sets DC_OptAction_In to the message's action code; touches no other input.
void assignSMInputsFromBA(dpc::Decision4SM data);

// Sets vehicleStandStill_In to 1.0 when MotionState is 3 (standstill), else 0.0, and every other input but
// DC_OptAction_In to 0.
void assignSMInputsFromCAN(dpc::VED4DPC data);

// Copies the 14 model outputs into their fields of provide: 8-bit fields truncate toward zero (values
// outside 0..255 saturate, not-a-number gives 0), offsets cross over (model 02 -> message 01 and back).
// The other 11 fields are left as they are.
void assignSMOutpusToDECISION(dpc::SM4Decision& provide);

#endif  // SM_SIGNAL_MAPPING_H

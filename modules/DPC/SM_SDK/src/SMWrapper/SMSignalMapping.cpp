// Mapping between the received messages, the model's records and the decision message.
#include "SMSignalMapping.h"

#include "SM_Itg.h"

namespace {

constexpr UInt8 kMotionStateStandstill = 3U;

// Truncation toward zero; the model's outputs are small non-negative codes, anything else saturates
// so that the conversion stays defined.
UInt8 toUInt8(real_T value) {
  if (!(value > 0.0)) return 0U;  // also not-a-number
  if (value >= 255.0) return 255U;
  return static_cast<UInt8>(value);
}

}  // namespace

void assignSMInputsFromBA(dpc::Decision4SM data) { SM_Itg_U.DC_OptAction_In = static_cast<real_T>(data.ba_opt_action); }

void assignSMInputsFromCAN(dpc::VED4DPC data) {
  uint8_T standStill = 0U;
  if (data.MotionState == kMotionStateStandstill) standStill = 1U;

  // Every input but the action code is zero apart from the standstill flag.
  const real_T action = SM_Itg_U.DC_OptAction_In;
  SM_Itg_U = ExtU_SM_Itg_T{};
  SM_Itg_U.DC_OptAction_In = action;
  SM_Itg_U.vehicleStandStill_In = static_cast<real_T>(standStill);
}

void assignSMOutpusToDECISION(dpc::SM4Decision& provide) {
  const ExtY_SM_Itg_T& y = SM_Itg_Y;
  provide.sm_lfcmfrtavlbhvr = toUInt8(y.Lfcmfrtavlbhvr);
  provide.sm_lcpavlbhvr = toUInt8(y.Lcpavlbhvr);
  provide.sm_lcavlbhvr = toUInt8(y.Lcavlbhvr);
  provide.sm_latactvfunc = toUInt8(y.LatActvFunc);
  provide.sm_drvmd = toUInt8(y.DrvMd);
  provide.sm_drvr_indctdrct = toUInt8(y.IndctDrct);
  provide.sm_drvrsetspd = static_cast<Float>(y.DrvSetSpd);
  provide.sm_seltdistlvl = toUInt8(y.SeltDistLvl);
  provide.sm_spdlmtid01 = toUInt8(y.spdLimitid01);
  provide.sm_spdlmtid02 = toUInt8(y.spdLimitid02);
  provide.sm_speedlimit01 = toUInt8(y.spdLimit01);
  provide.sm_speedlimit02 = toUInt8(y.spdLimit02);
  // The offsets cross over: the model's 02 is the message's 01 and the other way round.
  provide.sm_controlwaypoint_offset01 = static_cast<Float>(y.spdLimitOffset02);
  provide.sm_controlwaypoint_offset02 = static_cast<Float>(y.spdLimitOffset01);
}

// Test-only: visits every field of the model's input and output records in declaration order, so that
// tests can fill or check whole records without listing their fields again.
#ifndef SM_ITG_FIELDS_H
#define SM_ITG_FIELDS_H

#include "SM_Itg.h"

// f is called with each of the 38 inputs (37 real_T&, VCU_Ready_In as uint8_T&).
template <typename Record, typename F>
void ForEachSmItgInput(Record& u, F&& f) {
  f(u.EmergencyStop_In), f(u.IndctDrct_In), f(u.DC_OptAction_In), f(u.vehicleStandStill_In), f(u.EPB_State_In);
  f(u.VCU_Ready_In), f(u.CurrentActGearValid_in), f(u.VehicleFailureLevel_in), f(u.VCU_SBW_Available_in);
  f(u.EPS_SBW_Available_in), f(u.EPS_SteeringAngleValid_in), f(u.EPS_SteeringAnglSPDValid_in);
  f(u.EPS_FaultLevel_in), f(u.EPS_SASCalSts_in), f(u.VCU_BBW_Available_in), f(u.LongitudeCtrlAvailable_in);
  f(u.EmergencyStopSwitchSts_in), f(u.VehicleSpeedValid_in), f(u.EHBFaultLevel_in), f(u.EPBSysSts_in);
  f(u.RPS_AvailableSts_in), f(u.RPS_TakeoverReq_in), f(u.RPS_ShiftGearPosReq_in), f(u.FL_WhlSpdValid_in);
  f(u.FR_WhlSpdValid_in), f(u.RL_WhlSpdValid_in), f(u.RR_WhlSpdValid_in), f(u.FL_WheelDirectionValid_in);
  f(u.FR_WheelDirectionValid_in), f(u.RL_WheelDirectionValid_in), f(u.RR_WheelDirectionValid_in);
  f(u.VehicleStanstill_Valid_in), f(u.VehDynLongAccValid_in), f(u.VehDynLatAccValid_in);
  f(u.VehDynYawRateValid_in), f(u.YawRateCalSts_in), f(u.ContainerLightSt_in), f(u.ORVIK_Checksum_in);
}

// f is called with each of the 14 outputs.
template <typename Record, typename F>
void ForEachSmItgOutput(Record& y, F&& f) {
  f(y.Lfcmfrtavlbhvr), f(y.Lcpavlbhvr), f(y.Lcavlbhvr), f(y.LatActvFunc), f(y.DrvMd), f(y.IndctDrct);
  f(y.DrvSetSpd), f(y.SeltDistLvl), f(y.spdLimitid01), f(y.spdLimitid02), f(y.spdLimit01), f(y.spdLimit02);
  f(y.spdLimitOffset02), f(y.spdLimitOffset01);
}

#endif  // SM_ITG_FIELDS_H

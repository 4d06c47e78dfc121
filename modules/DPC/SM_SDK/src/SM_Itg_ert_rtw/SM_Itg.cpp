// State-machine model SM_Itg: fault and readiness tests, standstill timer and the driving-function chart.
#include "SM_Itg.h"

namespace {

// Values of is_On.
constexpr uint8_T SM_Itg_IN_NO_ACTIVE_CHILD = 0U;
// These codes must match the is_On list in SM_Itg.h. Because SM_Itg_DW starts zeroed, is_On reads
// as no active child until the first step enters Fail.
constexpr uint8_T SM_Itg_IN_Active = 1U;
constexpr uint8_T SM_Itg_IN_Checksum_Fail = 2U;
constexpr uint8_T SM_Itg_IN_Fail = 3U;
constexpr uint8_T SM_Itg_IN_Ready = 4U;

// Values of is_Active.
constexpr uint8_T SM_Itg_IN_Active_Action = 1U;
// These codes must match the is_Active list in SM_Itg.h. Zero means no child is active, which
// holds whenever is_On is not Active.
constexpr uint8_T SM_Itg_IN_Active_Normal = 2U;
constexpr uint8_T SM_Itg_IN_Safe_Stop = 3U;
constexpr uint8_T SM_Itg_IN_Active_Standstill = 4U;

// The timer grows by 0.02 s taken in single precision and widened, not by the double 0.02: the step
// counts at which it passes 2, 3 and 300 s depend on it.
constexpr real_T SM_Itg_TimerIncrement = 0.019999999552965164;
static_assert(SM_Itg_TimerIncrement == static_cast<real_T>(0.02F), "timer increment is 0.02F widened");

// Every output but IndctDrct is written as one of three fixed sets.
struct OutputSet {
  // The fields are in the same order as the outputs in ExtY_SM_Itg_T, with offset 02 before 01, so
  // each initializer below reads left to right in that order.
  real_T Lfcmfrtavlbhvr;
  real_T Lcpavlbhvr;
  real_T Lcavlbhvr;
  real_T LatActvFunc;
  real_T DrvMd;
  real_T DrvSetSpd;
  real_T SeltDistLvl;
  real_T spdLimitid01;
  real_T spdLimitid02;
  real_T spdLimit01;
  real_T spdLimit02;
  real_T spdLimitOffset02;
  real_T spdLimitOffset01;
};

constexpr OutputSet kFailSet{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.2, 0.0, 0.0, 40.0, 40.0, 20000.0, 10000.0};
constexpr OutputSet kActiveSet{4.0, 0.0, 5.0, 8.0, 1.0, 40.0, 1.2, 0.0, 0.0, 40.0, 40.0, 20000.0, 10000.0};
// Compared with kActiveSet, Safe_Stop sets Lcavlbhvr to 0, LatActvFunc to 6, DrvSetSpd to 0,
// spdLimitid01 to 1, spdLimit01 to 0 and offset 01 to 0.
constexpr OutputSet kSafeStopSet{4.0, 0.0, 0.0, 6.0, 1.0, 0.0, 1.2, 1.0, 0.0, 0.0, 40.0, 20000.0, 0.0};

// Nothing here reads or writes the model record. SM_Itg_M is the only way to reach it.
RT_MODEL_SM_Itg_T SM_Itg_M_;

}  // namespace

B_SM_Itg_T SM_Itg_B;
DW_SM_Itg_T SM_Itg_DW;
ExtU_SM_Itg_T SM_Itg_U;
ExtY_SM_Itg_T SM_Itg_Y;
RT_MODEL_SM_Itg_T* const SM_Itg_M = &SM_Itg_M_;

// This writes 13 of the 14 outputs. IndctDrct is left untouched, so it keeps the value latched by
// the most recent entry action.
static void SM_Itg_write_outputs(const OutputSet& set) {
  SM_Itg_Y.Lfcmfrtavlbhvr = set.Lfcmfrtavlbhvr;
  SM_Itg_Y.Lcpavlbhvr = set.Lcpavlbhvr;
  SM_Itg_Y.Lcavlbhvr = set.Lcavlbhvr;
  SM_Itg_Y.LatActvFunc = set.LatActvFunc;
  SM_Itg_Y.DrvMd = set.DrvMd;
  SM_Itg_Y.DrvSetSpd = set.DrvSetSpd;
  SM_Itg_Y.SeltDistLvl = set.SeltDistLvl;
  SM_Itg_Y.spdLimitid01 = set.spdLimitid01;
  SM_Itg_Y.spdLimitid02 = set.spdLimitid02;
  SM_Itg_Y.spdLimit01 = set.spdLimit01;
  SM_Itg_Y.spdLimit02 = set.spdLimit02;
  SM_Itg_Y.spdLimitOffset02 = set.spdLimitOffset02;
  SM_Itg_Y.spdLimitOffset01 = set.spdLimitOffset01;
}

// Every entry action latches the driver-indicated direction.
static void SM_Itg_latch_IndctDrct() { SM_Itg_Y.IndctDrct = SM_Itg_U.IndctDrct_In; }

// Entry action of Checksum_Fail, Fail and Ready.
static void SM_Itg_enter_atomic_Fail() {
  SM_Itg_write_outputs(kFailSet);
  SM_Itg_latch_IndctDrct();
}

static void SM_I_enter_atomic_Active_Normal() {
  SM_Itg_write_outputs(kActiveSet);
  SM_Itg_latch_IndctDrct();
}

static void SM_Itg_enter_atomic_Safe_Stop() {
  SM_Itg_write_outputs(kSafeStopSet);
  SM_Itg_latch_IndctDrct();
}

static void SM_Itg_enter_Safe_Stop_from_Active_child() {
  // is_Active is changed before the entry action runs, so the next step's during action already
  // dispatches on Safe_Stop.
  SM_Itg_DW.is_Active = SM_Itg_IN_Safe_Stop;
  SM_Itg_enter_atomic_Safe_Stop();
}

// Enters Checksum_Fail, Fail or Ready, which share the fail entry action.
static void SM_Itg_enter_fail_child(uint8_T target) {
  // The first step, every return to Fail or Checksum_Fail, and Fail to Ready all go through here,
  // so each one writes kFailSet and latches IndctDrct.
  SM_Itg_DW.is_On = target;
  SM_Itg_enter_atomic_Fail();
}

// Leaves Active (only from Safe_Stop) for Checksum_Fail, Fail or Ready.
static void SM_Itg_exit_Active_to(uint8_T target) {
  // is_Active is cleared so that no stale Active child remains while is_On holds a fail state.
  // Ready to Active sets it again explicitly.
  SM_Itg_DW.is_Active = SM_Itg_IN_NO_ACTIVE_CHILD;
  SM_Itg_enter_fail_child(target);
}

// During action of Active: the during action and the transitions of its active child.
static void SM_Itg_Active(const boolean_T* OR, const boolean_T* Equal, const boolean_T* Equal_e, const boolean_T* OR_d,
                          const boolean_T* Equal_a, const boolean_T* Equal2) {
  // The timer was already advanced or reset earlier in this step, so the guards see this step's
  // standstill input.
  const real_T timer = SM_Itg_DW.UnitDelay1_DSTATE;
  switch (SM_Itg_DW.is_Active) {
    case SM_Itg_IN_Active_Action:
      SM_Itg_write_outputs(kActiveSet);
      // With EPB_State_In equal to 1, a fault does not leave Active_Action directly. If the action
      // code also qualifies for LogicalOperator1, control moves to Active_Normal, whose fault test
      // ignores EPB_State_In and reaches Safe_Stop on the next step.
      if ((*OR || *Equal || SM_Itg_B.Equal_o || *Equal2) && !*Equal_a) {
        SM_Itg_enter_Safe_Stop_from_Active_child();
      } else if (SM_Itg_B.LogicalOperator1) {
        SM_Itg_DW.is_Active = SM_Itg_IN_Active_Normal;
        SM_I_enter_atomic_Active_Normal();
      }
      break;

    case SM_Itg_IN_Active_Normal:
      SM_Itg_write_outputs(kActiveSet);
      // Fault, checksum stall, emergency stop and action 0 are tested before an action request, so
      // they take precedence over it.
      if (*OR || *Equal || SM_Itg_B.Equal_o || *Equal2) {
        SM_Itg_enter_Safe_Stop_from_Active_child();
      } else if (*OR_d) {
        SM_Itg_DW.is_Active = SM_Itg_IN_Active_Action;
        // Entering Active_Action only latches IndctDrct. The outputs stay as kActiveSet, which
        // this during action has just written.
        SM_Itg_latch_IndctDrct();
      } else if (timer >= 3.0) {
        SM_Itg_DW.is_Active = SM_Itg_IN_Active_Standstill;
        SM_Itg_latch_IndctDrct();
      }
      break;

    case SM_Itg_IN_Safe_Stop:
      SM_Itg_write_outputs(kSafeStopSet);
      // Safe_Stop is left only while EPB_State_In is 1. A checksum stall is tested first and wins
      // over a fault.
      if (*Equal && *Equal_a) {
        SM_Itg_exit_Active_to(SM_Itg_IN_Checksum_Fail);
      } else if (*OR && !*Equal && *Equal_a) {
        SM_Itg_exit_Active_to(SM_Itg_IN_Fail);
      } else if (!*OR && !*Equal && !*Equal_e && *Equal_a) {
        SM_Itg_exit_Active_to(SM_Itg_IN_Ready);
      }
      break;

    case SM_Itg_IN_Active_Standstill:
      SM_Itg_write_outputs(kActiveSet);
      // 15000 increments give about 299.99999, so the 300 s limit is passed on the 15001st
      // consecutive standstill step.
      if (*OR || *Equal || SM_Itg_B.Equal_o || timer > 300.0 || *Equal2) {
        SM_Itg_enter_Safe_Stop_from_Active_child();
      } else if (timer < 2.0) {
        SM_Itg_DW.is_Active = SM_Itg_IN_Active_Normal;
        SM_I_enter_atomic_Active_Normal();
      }
      break;

    default:
      break;
  }
}

// Guard of Fail -> Ready: every readiness value present.
static bool SM_Itg_readiness() {
  // Every test is an exact equality, so a not-a-number or out-of-list input blocks readiness.
  // RPS_AvailableSts_in passes only for the codes 0 to 3.
  const ExtU_SM_Itg_T& u = SM_Itg_U;
  return u.CurrentActGearValid_in == 1.0 && u.VehicleFailureLevel_in == 0.0 && u.VCU_SBW_Available_in == 1.0 &&
         u.EPS_SBW_Available_in == 1.0 && u.EPS_SteeringAngleValid_in == 1.0 && u.EPS_SteeringAnglSPDValid_in == 1.0 &&
         u.EPS_FaultLevel_in == 0.0 && u.EPS_SASCalSts_in == 1.0 && u.VCU_BBW_Available_in == 1.0 &&
         u.LongitudeCtrlAvailable_in == 1.0 && u.VehicleSpeedValid_in == 1.0 && u.EmergencyStopSwitchSts_in == 0.0 &&
         u.EHBFaultLevel_in == 0.0 && u.EPBSysSts_in == 1.0 && u.FL_WhlSpdValid_in == 1.0 &&
         u.FR_WhlSpdValid_in == 1.0 && u.RL_WhlSpdValid_in == 1.0 && u.RR_WhlSpdValid_in == 1.0 &&
         u.FL_WheelDirectionValid_in == 1.0 && u.FR_WheelDirectionValid_in == 1.0 &&
         u.RL_WheelDirectionValid_in == 1.0 && u.RR_WheelDirectionValid_in == 1.0 &&
         u.VehicleStanstill_Valid_in == 1.0 && u.VehDynLongAccValid_in == 1.0 && u.VehDynLatAccValid_in == 1.0 &&
         u.VehDynYawRateValid_in == 1.0 && u.YawRateCalSts_in == 1.0 && u.ContainerLightSt_in == 0.0 &&
         (u.RPS_AvailableSts_in == 1.0 || u.RPS_AvailableSts_in == 2.0 || u.RPS_AvailableSts_in == 3.0 ||
          u.RPS_AvailableSts_in == 0.0);
}

// The comparison is exact: 0.5 or not-a-number gives 0.0, so such an input is not counted as a
// fault.
void SM_Itg_MATLABFunction(real_T rtu_u, real_T* rty_y) { *rty_y = (rtu_u == 0.0) ? 1.0 : 0.0; }

void SM_Itg_MATLABFunction_a(real_T rtu_u, real_T* rty_y) { *rty_y = (rtu_u == 1.0) ? 1.0 : 0.0; }

void SM_Itg_step() {
  const ExtU_SM_Itg_T& u = SM_Itg_U;

  // Single-value fault tests: fault value 0 ...
  real_T y_CurrentActGearValid;
  real_T y_VCU_SBW_Available;
  real_T y_EPS_SBW_Available;
  real_T y_EPS_SteeringAngleValid;
  real_T y_EPS_SteeringAnglSPDValid;
  real_T y_EPS_SASCalSts;
  real_T y_VCU_BBW_Available;
  real_T y_LongitudeCtrlAvailable;
  real_T y_VehicleSpeedValid;
  real_T y_FL_WhlSpdValid;
  real_T y_FR_WhlSpdValid;
  real_T y_RL_WhlSpdValid;
  real_T y_RR_WhlSpdValid;
  real_T y_FL_WheelDirectionValid;
  real_T y_FR_WheelDirectionValid;
  real_T y_RL_WheelDirectionValid;
  real_T y_RR_WheelDirectionValid;
  real_T y_VehicleStanstill_Valid;
  real_T y_VehDynLongAccValid;
  real_T y_VehDynLatAccValid;
  real_T y_VehDynYawRateValid;
  real_T y_YawRateCalSts;
  real_T y_RPS_ShiftGearPosReq;
  // Each y_ value below is 1.0 only when its input is exactly 0.0. Any other value, including 2.0,
  // leaves that fault flag clear.
  SM_Itg_MATLABFunction(u.CurrentActGearValid_in, &y_CurrentActGearValid);
  SM_Itg_MATLABFunction(u.VCU_SBW_Available_in, &y_VCU_SBW_Available);
  SM_Itg_MATLABFunction(u.EPS_SBW_Available_in, &y_EPS_SBW_Available);
  SM_Itg_MATLABFunction(u.EPS_SteeringAngleValid_in, &y_EPS_SteeringAngleValid);
  SM_Itg_MATLABFunction(u.EPS_SteeringAnglSPDValid_in, &y_EPS_SteeringAnglSPDValid);
  SM_Itg_MATLABFunction(u.EPS_SASCalSts_in, &y_EPS_SASCalSts);
  SM_Itg_MATLABFunction(u.VCU_BBW_Available_in, &y_VCU_BBW_Available);
  SM_Itg_MATLABFunction(u.LongitudeCtrlAvailable_in, &y_LongitudeCtrlAvailable);
  SM_Itg_MATLABFunction(u.VehicleSpeedValid_in, &y_VehicleSpeedValid);
  SM_Itg_MATLABFunction(u.FL_WhlSpdValid_in, &y_FL_WhlSpdValid);
  SM_Itg_MATLABFunction(u.FR_WhlSpdValid_in, &y_FR_WhlSpdValid);
  SM_Itg_MATLABFunction(u.RL_WhlSpdValid_in, &y_RL_WhlSpdValid);
  SM_Itg_MATLABFunction(u.RR_WhlSpdValid_in, &y_RR_WhlSpdValid);
  SM_Itg_MATLABFunction(u.FL_WheelDirectionValid_in, &y_FL_WheelDirectionValid);
  SM_Itg_MATLABFunction(u.FR_WheelDirectionValid_in, &y_FR_WheelDirectionValid);
  SM_Itg_MATLABFunction(u.RL_WheelDirectionValid_in, &y_RL_WheelDirectionValid);
  SM_Itg_MATLABFunction(u.RR_WheelDirectionValid_in, &y_RR_WheelDirectionValid);
  SM_Itg_MATLABFunction(u.VehicleStanstill_Valid_in, &y_VehicleStanstill_Valid);
  SM_Itg_MATLABFunction(u.VehDynLongAccValid_in, &y_VehDynLongAccValid);
  SM_Itg_MATLABFunction(u.VehDynLatAccValid_in, &y_VehDynLatAccValid);
  SM_Itg_MATLABFunction(u.VehDynYawRateValid_in, &y_VehDynYawRateValid);
  SM_Itg_MATLABFunction(u.YawRateCalSts_in, &y_YawRateCalSts);
  SM_Itg_MATLABFunction(u.RPS_ShiftGearPosReq_in, &y_RPS_ShiftGearPosReq);

  // ... and fault value 1.
  real_T y_EmergencyStopSwitchSts;
  real_T y_RPS_TakeoverReq;
  // These two are faults when their input equals 1.0 rather than 0.0.
  SM_Itg_MATLABFunction_a(u.EmergencyStopSwitchSts_in, &y_EmergencyStopSwitchSts);
  SM_Itg_MATLABFunction_a(u.RPS_TakeoverReq_in, &y_RPS_TakeoverReq);

  // The level inputs enter the fault test OR below only through the listed codes. For example,
  // VehicleFailureLevel_in of 8.0 or EPBSysSts_in of 1.0 adds no fault.
  const real_T failureLevel = u.VehicleFailureLevel_in;
  const real_T epsFault = u.EPS_FaultLevel_in;
  const real_T ehbFault = u.EHBFaultLevel_in;
  const real_T epbSys = u.EPBSysSts_in;
  const real_T rpsAvailable = u.RPS_AvailableSts_in;

  // A fault is present.
  const boolean_T OR =
      (y_CurrentActGearValid != 0.0 || failureLevel == 1.0 || failureLevel == 2.0 || failureLevel == 3.0 ||
       failureLevel == 4.0 || failureLevel == 5.0 || failureLevel == 6.0 || failureLevel == 7.0 ||
       y_VCU_SBW_Available != 0.0 || y_EPS_SBW_Available != 0.0 || y_EPS_SteeringAngleValid != 0.0 ||
       y_EPS_SteeringAnglSPDValid != 0.0 || epsFault == 1.0 || epsFault == 2.0 || epsFault == 3.0 || epsFault == 4.0 ||
       y_EPS_SASCalSts != 0.0 || y_VCU_BBW_Available != 0.0 || y_LongitudeCtrlAvailable != 0.0 ||
       y_EmergencyStopSwitchSts != 0.0 || y_VehicleSpeedValid != 0.0 || ehbFault == 1.0 || ehbFault == 2.0 ||
       ehbFault == 3.0 || ehbFault == 4.0 || epbSys == 0.0 || epbSys == 2.0 || epbSys == 3.0 || epbSys == 4.0 ||
       epbSys == 5.0 || epbSys == 6.0 || y_FL_WhlSpdValid != 0.0 || y_FR_WhlSpdValid != 0.0 ||
       y_RL_WhlSpdValid != 0.0 || y_RR_WhlSpdValid != 0.0 || y_FL_WheelDirectionValid != 0.0 ||
       y_FR_WheelDirectionValid != 0.0 || y_RL_WheelDirectionValid != 0.0 || y_RR_WheelDirectionValid != 0.0 ||
       y_VehicleStanstill_Valid != 0.0 || y_VehDynLongAccValid != 0.0 || y_VehDynLatAccValid != 0.0 ||
       y_VehDynYawRateValid != 0.0 || y_YawRateCalSts != 0.0 || u.ContainerLightSt_in == 2.0 ||
       u.ContainerLightSt_in == 3.0 || rpsAvailable == 4.0 || rpsAvailable == 5.0 || y_RPS_TakeoverReq != 0.0 ||
       y_RPS_ShiftGearPosReq != 0.0);

  // The rolling check value did not change since the previous step.
  const boolean_T Equal = (u.ORVIK_Checksum_in == SM_Itg_DW.UnitDelay_DSTATE);
  // VCU_Ready_In is an integer, so only exactly 1 counts as ready.
  const boolean_T Equal_e = (u.VCU_Ready_In == 1U);
  const real_T action = u.DC_OptAction_In;
  // OR_d, Equal2 and LogicalOperator1 split the action codes. For example, 3.0 sets only OR_d, 0.0
  // only Equal2, and 1.0 only LogicalOperator1.
  const boolean_T OR_d = (action == 2.0 || action == 3.0 || action == 4.0 || action == 5.0);
  const boolean_T Equal_a = (u.EPB_State_In == 1.0);
  const boolean_T Equal2 = (action == 0.0);
  // These two go into SM_Itg_B rather than the parameter list because SM_Itg_Active reads them
  // from there.
  SM_Itg_B.LogicalOperator1 = !OR_d && !Equal2;
  SM_Itg_B.Equal_o = (u.EmergencyStop_In == 1.0);

  // Standstill timer; a not-a-number input resets it.
  if (u.vehicleStandStill_In > 0.0) {
    // The timer is updated before the chart runs, so the same step's guards use the new value.
    SM_Itg_DW.UnitDelay1_DSTATE += SM_Itg_TimerIncrement;
  } else {
    SM_Itg_DW.UnitDelay1_DSTATE = 0.0;
  }

  // The first step only enters Fail and writes kFailSet. No transition is evaluated, so Ready can
  // be reached at the earliest on step 2.
  if (SM_Itg_DW.is_active_c27_SM_Itg == 0U) {
    SM_Itg_DW.is_active_c27_SM_Itg = 1U;
    SM_Itg_enter_fail_child(SM_Itg_IN_Fail);
  } else {
    switch (SM_Itg_DW.is_On) {
      case SM_Itg_IN_Active:
        SM_Itg_Active(&OR, &Equal, &Equal_e, &OR_d, &Equal_a, &Equal2);
        break;

      case SM_Itg_IN_Checksum_Fail:
        // Every fail-side state rewrites kFailSet on each step, so the outputs stay fixed while
        // the chart waits.
        SM_Itg_write_outputs(kFailSet);
        if (!Equal) {
          SM_Itg_enter_fail_child(SM_Itg_IN_Fail);
        }
        break;

      case SM_Itg_IN_Fail:
        SM_Itg_write_outputs(kFailSet);
        // A stalled checksum is tested before readiness, so an unchanged check value keeps the
        // chart out of Ready even when every readiness test passes.
        if (Equal) {
          SM_Itg_enter_fail_child(SM_Itg_IN_Checksum_Fail);
        } else if (SM_Itg_readiness()) {
          SM_Itg_enter_fail_child(SM_Itg_IN_Ready);
        }
        break;

      case SM_Itg_IN_Ready:
        SM_Itg_write_outputs(kFailSet);
        if (Equal) {
          SM_Itg_enter_fail_child(SM_Itg_IN_Checksum_Fail);
        } else if (OR) {
          SM_Itg_enter_fail_child(SM_Itg_IN_Fail);
        } else if (Equal_e) {
          // Both indexes are set here because Active is only ever entered through Active_Normal.
          SM_Itg_DW.is_On = SM_Itg_IN_Active;
          SM_Itg_DW.is_Active = SM_Itg_IN_Active_Normal;
          SM_I_enter_atomic_Active_Normal();
        }
        break;

      default:
        break;
    }
  }

  // The check value is stored after the chart, so the next step's Equal compares against this
  // step's value. The starting 0.0 is never compared, because the first step skips all
  // transitions.
  SM_Itg_DW.UnitDelay_DSTATE = u.ORVIK_Checksum_in;
}

// Calling this is optional: SM_Itg_step works on the zero-initialized records without it.
void SM_Itg_initialize() {}

void SM_Itg_terminate() {}

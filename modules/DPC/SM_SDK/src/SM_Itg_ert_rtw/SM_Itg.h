// State-machine model SM_Itg: its process-wide records (inputs, outputs, state, intermediate signals)
// and its entry points. One instance per process, used from one thread.
#ifndef SM_ITG_H
#define SM_ITG_H

#include "SM_Itg_types.h"
#include "rtwtypes.h"

// Intermediate signals, rewritten by every step before the chart runs.
struct B_SM_Itg_T {
  boolean_T LogicalOperator1;  // action code is none of 0, 2, 3, 4, 5
  boolean_T Equal_o;           // EmergencyStop_In equals 1
};

// Chart state and delays.
struct DW_SM_Itg_T {
  real_T UnitDelay_DSTATE;       // ORVIK_Checksum_in of the previous step
  real_T UnitDelay1_DSTATE;      // standstill timer
  uint8_T is_active_c27_SM_Itg;  // 0 before the first step, then 1
  uint8_T is_On;                 // 0 none, 1 Active, 2 Checksum_Fail, 3 Fail, 4 Ready
  uint8_T is_Active;             // 0 none, 1 Active_Action, 2 Active_Normal, 3 Safe_Stop, 4 Active_Standstill
};

// Inputs, written by the caller before each step.
struct ExtU_SM_Itg_T {
  real_T EmergencyStop_In;
  real_T IndctDrct_In;
  real_T DC_OptAction_In;
  real_T vehicleStandStill_In;
  real_T EPB_State_In;
  uint8_T VCU_Ready_In;
  real_T CurrentActGearValid_in;
  real_T VehicleFailureLevel_in;
  real_T VCU_SBW_Available_in;
  real_T EPS_SBW_Available_in;
  real_T EPS_SteeringAngleValid_in;
  real_T EPS_SteeringAnglSPDValid_in;
  real_T EPS_FaultLevel_in;
  real_T EPS_SASCalSts_in;
  real_T VCU_BBW_Available_in;
  real_T LongitudeCtrlAvailable_in;
  real_T EmergencyStopSwitchSts_in;
  real_T VehicleSpeedValid_in;
  real_T EHBFaultLevel_in;
  real_T EPBSysSts_in;
  real_T RPS_AvailableSts_in;
  real_T RPS_TakeoverReq_in;
  real_T RPS_ShiftGearPosReq_in;
  real_T FL_WhlSpdValid_in;
  real_T FR_WhlSpdValid_in;
  real_T RL_WhlSpdValid_in;
  real_T RR_WhlSpdValid_in;
  real_T FL_WheelDirectionValid_in;
  real_T FR_WheelDirectionValid_in;
  real_T RL_WheelDirectionValid_in;
  real_T RR_WheelDirectionValid_in;
  real_T VehicleStanstill_Valid_in;
  real_T VehDynLongAccValid_in;
  real_T VehDynLatAccValid_in;
  real_T VehDynYawRateValid_in;
  real_T YawRateCalSts_in;
  real_T ContainerLightSt_in;
  real_T ORVIK_Checksum_in;
};

// Outputs, read by the caller after each step. The two offsets are declared 02 before 01.
struct ExtY_SM_Itg_T {
  real_T Lfcmfrtavlbhvr;
  real_T Lcpavlbhvr;
  real_T Lcavlbhvr;
  real_T LatActvFunc;
  real_T DrvMd;
  real_T IndctDrct;
  real_T DrvSetSpd;
  real_T SeltDistLvl;
  real_T spdLimitid01;
  real_T spdLimitid02;
  real_T spdLimit01;
  real_T spdLimit02;
  real_T spdLimitOffset02;
  real_T spdLimitOffset01;
};

// Real-time model data; nothing sets or reads it.
struct tag_RTM_SM_Itg_T {
  const char_T* volatile errorStatus;
};

// The records start all zero (static storage) and are never reset.
extern B_SM_Itg_T SM_Itg_B;
extern DW_SM_Itg_T SM_Itg_DW;
extern ExtU_SM_Itg_T SM_Itg_U;
extern ExtY_SM_Itg_T SM_Itg_Y;
extern RT_MODEL_SM_Itg_T* const SM_Itg_M;

// Does nothing: the records are initialised statically; calling it again changes nothing.
void SM_Itg_initialize();
// One step: reads all of SM_Itg_U, updates the state and writes SM_Itg_Y. Never fails.
void SM_Itg_step();
// Does nothing.
void SM_Itg_terminate();

// *rty_y = 1.0 when rtu_u equals 0.0, else 0.0.
void SM_Itg_MATLABFunction(real_T rtu_u, real_T* rty_y);
// *rty_y = 1.0 when rtu_u equals 1.0, else 0.0.
void SM_Itg_MATLABFunction_a(real_T rtu_u, real_T* rty_y);

#endif  // SM_ITG_H

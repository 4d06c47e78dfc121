// Behaviour of the state-machine model SM_Itg: activation, transitions, output sets, timer and
// not-a-number inputs. Every comparison of doubles is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "SM_Itg.h"
#include "sm_itg_fresh.h"

namespace {

// A quiet NaN compares unequal to everything, itself included, so it probes every exact comparison
// the model makes; EXPECT_EQ on a NaN always fails, which is why NaN results below are checked
// through std::isnan or Bits instead.
constexpr real_T kNaN = std::numeric_limits<real_T>::quiet_NaN();

// State codes as the records expose them.
constexpr uint8_T kOnNone = 0;
// Values of SM_Itg_DW.is_On; 0 (kOnNone) is the zero state of a never-stepped model, before the
// first step activates the chart, and only kOnActive has a child in is_Active.
constexpr uint8_T kOnActive = 1;
constexpr uint8_T kOnChecksumFail = 2;
constexpr uint8_T kOnFail = 3;
constexpr uint8_T kOnReady = 4;
// Values of SM_Itg_DW.is_Active; every ExpectState call in this file pairs kActiveNone with any
// is_On other than kOnActive.
constexpr uint8_T kActiveNone = 0;
constexpr uint8_T kActiveAction = 1;
constexpr uint8_T kActiveNormal = 2;
constexpr uint8_T kActiveSafeStop = 3;
constexpr uint8_T kActiveStandstill = 4;

// Gives the raw bit pattern, so a check can tell -0.0 from +0.0 and can compare NaNs, which ==
// cannot; memcpy copies the bytes without reading a double through an integer pointer.
std::uint64_t Bits(real_T value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The 13 outputs that a state writes as one set (IndctDrct is latched separately).
struct OutputSet {
  // One member per output except IndctDrct, in the order ExpectOutputs compares them.
  real_T Lfcmfrtavlbhvr, Lcpavlbhvr, Lcavlbhvr, LatActvFunc, DrvMd, DrvSetSpd, SeltDistLvl, spdLimitid01, spdLimitid02,
      spdLimit01, spdLimit02, spdLimitOffset02, spdLimitOffset01;
};
// The tests expect kFailSet in Fail, Ready and Checksum_Fail alike, kActiveSet in Active_Normal,
// Active_Action and Active_Standstill, and kSafeStopSet in Safe_Stop.
constexpr OutputSet kFailSet{0, 0, 0, 0, 0, 0, 1.2, 0, 0, 40, 40, 20000, 10000};
constexpr OutputSet kActiveSet{4, 0, 5, 8, 1, 40, 1.2, 0, 0, 40, 40, 20000, 10000};
constexpr OutputSet kSafeStopSet{4, 0, 0, 6, 1, 0, 1.2, 1, 0, 0, 40, 20000, 0};

// Compares each field of the global output record SM_Itg_Y with exact ==; IndctDrct is passed
// separately because it holds the value latched at the last transition rather than a constant of
// the current state.
void ExpectOutputs(const OutputSet& set, real_T indctDrct) {
  const ExtY_SM_Itg_T& y = SM_Itg_Y;
  EXPECT_EQ(y.Lfcmfrtavlbhvr, set.Lfcmfrtavlbhvr);
  EXPECT_EQ(y.Lcpavlbhvr, set.Lcpavlbhvr);
  EXPECT_EQ(y.Lcavlbhvr, set.Lcavlbhvr);
  EXPECT_EQ(y.LatActvFunc, set.LatActvFunc);
  EXPECT_EQ(y.DrvMd, set.DrvMd);
  EXPECT_EQ(y.IndctDrct, indctDrct);
  EXPECT_EQ(y.DrvSetSpd, set.DrvSetSpd);
  EXPECT_EQ(y.SeltDistLvl, set.SeltDistLvl);
  EXPECT_EQ(y.spdLimitid01, set.spdLimitid01);
  EXPECT_EQ(y.spdLimitid02, set.spdLimitid02);
  EXPECT_EQ(y.spdLimit01, set.spdLimit01);
  EXPECT_EQ(y.spdLimit02, set.spdLimit02);
  EXPECT_EQ(y.spdLimitOffset02, set.spdLimitOffset02);
  EXPECT_EQ(y.spdLimitOffset01, set.spdLimitOffset01);
}

// Checks both levels of the chart state; each mismatch is reported through EXPECT, so the test
// runs on and shows both.
void ExpectState(uint8_T on, uint8_T active) {
  EXPECT_EQ(SM_Itg_DW.is_On, on);
  EXPECT_EQ(SM_Itg_DW.is_Active, active);
}

// Every input at its readiness value, no fault, VCU ready, action code 1, no standstill.
ExtU_SM_Itg_T ReadyInputs() {
  // Value-initialising with {} zeroes all 38 inputs first; the 27 fields set to 1 below take their
  // readiness value, and the 11 left at 0 include the fault levels, the stop, standstill and
  // parking-brake flags, IndctDrct_In and ORVIK_Checksum_in, which Step overwrites anyway.
  ExtU_SM_Itg_T u{};
  // Action code 1 keeps Active_Normal: codes 2 to 5 would enter Active_Action, and 0 is one of the
  // Safe_Stop triggers from Active_Action.
  u.DC_OptAction_In = 1;
  u.VCU_Ready_In = 1;
  u.CurrentActGearValid_in = 1;
  u.VCU_SBW_Available_in = 1;
  u.EPS_SBW_Available_in = 1;
  u.EPS_SteeringAngleValid_in = 1;
  u.EPS_SteeringAnglSPDValid_in = 1;
  u.EPS_SASCalSts_in = 1;
  u.VCU_BBW_Available_in = 1;
  u.LongitudeCtrlAvailable_in = 1;
  u.VehicleSpeedValid_in = 1;
  u.EPBSysSts_in = 1;
  u.RPS_AvailableSts_in = 1;
  u.RPS_ShiftGearPosReq_in = 1;
  u.FL_WhlSpdValid_in = 1;
  u.FR_WhlSpdValid_in = 1;
  u.RL_WhlSpdValid_in = 1;
  u.RR_WhlSpdValid_in = 1;
  u.FL_WheelDirectionValid_in = 1;
  u.FR_WheelDirectionValid_in = 1;
  u.RL_WheelDirectionValid_in = 1;
  u.RR_WheelDirectionValid_in = 1;
  u.VehicleStanstill_Valid_in = 1;
  u.VehDynLongAccValid_in = 1;
  u.VehDynLatAccValid_in = 1;
  u.VehDynYawRateValid_in = 1;
  u.YawRateCalSts_in = 1;
  return u;
}

using Field = real_T ExtU_SM_Itg_T::*;

// One single-input variation; field is a pointer to member, so one loop can set any input of a
// copy of ReadyInputs() through in.*field = value.
struct InputCase {
  const char* name;
  Field field;
  real_T value;
};

// #field both names the case for SCOPED_TRACE and, pasted after &ExtU_SM_Itg_T::, forms the member
// pointer, so a misspelt field fails to compile rather than testing another input.
#define SM_INPUT(field, value) \
  InputCase { #field, &ExtU_SM_Itg_T::field, value }

// Every single fault test of a step.
const std::vector<InputCase> kFaultCases = {
    SM_INPUT(CurrentActGearValid_in, 0),
    SM_INPUT(VehicleFailureLevel_in, 1),
    SM_INPUT(VehicleFailureLevel_in, 2),
    SM_INPUT(VehicleFailureLevel_in, 3),
    SM_INPUT(VehicleFailureLevel_in, 4),
    SM_INPUT(VehicleFailureLevel_in, 5),
    SM_INPUT(VehicleFailureLevel_in, 6),
    SM_INPUT(VehicleFailureLevel_in, 7),
    SM_INPUT(VCU_SBW_Available_in, 0),
    SM_INPUT(EPS_SBW_Available_in, 0),
    SM_INPUT(EPS_SteeringAngleValid_in, 0),
    SM_INPUT(EPS_SteeringAnglSPDValid_in, 0),
    SM_INPUT(EPS_FaultLevel_in, 1),
    SM_INPUT(EPS_FaultLevel_in, 2),
    SM_INPUT(EPS_FaultLevel_in, 3),
    SM_INPUT(EPS_FaultLevel_in, 4),
    SM_INPUT(EPS_SASCalSts_in, 0),
    SM_INPUT(VCU_BBW_Available_in, 0),
    SM_INPUT(LongitudeCtrlAvailable_in, 0),
    SM_INPUT(EmergencyStopSwitchSts_in, 1),
    SM_INPUT(VehicleSpeedValid_in, 0),
    SM_INPUT(EHBFaultLevel_in, 1),
    SM_INPUT(EHBFaultLevel_in, 2),
    SM_INPUT(EHBFaultLevel_in, 3),
    SM_INPUT(EHBFaultLevel_in, 4),
    SM_INPUT(EPBSysSts_in, 0),
    SM_INPUT(EPBSysSts_in, 2),
    SM_INPUT(EPBSysSts_in, 3),
    SM_INPUT(EPBSysSts_in, 4),
    SM_INPUT(EPBSysSts_in, 5),
    SM_INPUT(EPBSysSts_in, 6),
    SM_INPUT(FL_WhlSpdValid_in, 0),
    SM_INPUT(FR_WhlSpdValid_in, 0),
    SM_INPUT(RL_WhlSpdValid_in, 0),
    SM_INPUT(RR_WhlSpdValid_in, 0),
    SM_INPUT(FL_WheelDirectionValid_in, 0),
    SM_INPUT(FR_WheelDirectionValid_in, 0),
    SM_INPUT(RL_WheelDirectionValid_in, 0),
    SM_INPUT(RR_WheelDirectionValid_in, 0),
    SM_INPUT(VehicleStanstill_Valid_in, 0),
    SM_INPUT(VehDynLongAccValid_in, 0),
    SM_INPUT(VehDynLatAccValid_in, 0),
    SM_INPUT(VehDynYawRateValid_in, 0),
    SM_INPUT(YawRateCalSts_in, 0),
    SM_INPUT(ContainerLightSt_in, 2),
    SM_INPUT(ContainerLightSt_in, 3),
    SM_INPUT(RPS_AvailableSts_in, 4),
    SM_INPUT(RPS_AvailableSts_in, 5),
    SM_INPUT(RPS_TakeoverReq_in, 1),
    SM_INPUT(RPS_ShiftGearPosReq_in, 0),
};

// Values that are neither a fault nor a readiness value of their input.
const std::vector<InputCase> kNeitherCases = {
    SM_INPUT(CurrentActGearValid_in, 2),
    SM_INPUT(CurrentActGearValid_in, kNaN),
    SM_INPUT(VehicleFailureLevel_in, 8),
    SM_INPUT(VehicleFailureLevel_in, 1.5),
    SM_INPUT(VehicleFailureLevel_in, kNaN),
    SM_INPUT(VCU_SBW_Available_in, 0.5),
    SM_INPUT(EPS_SBW_Available_in, 2),
    SM_INPUT(EPS_SteeringAngleValid_in, -1),
    SM_INPUT(EPS_SteeringAnglSPDValid_in, 2),
    SM_INPUT(EPS_FaultLevel_in, 5),
    SM_INPUT(EPS_SASCalSts_in, kNaN),
    SM_INPUT(VCU_BBW_Available_in, 2),
    SM_INPUT(LongitudeCtrlAvailable_in, 2),
    SM_INPUT(EmergencyStopSwitchSts_in, 2),
    SM_INPUT(VehicleSpeedValid_in, 2),
    SM_INPUT(VehicleSpeedValid_in, kNaN),
    SM_INPUT(EHBFaultLevel_in, 5),
    SM_INPUT(EPBSysSts_in, 7),
    SM_INPUT(EPBSysSts_in, kNaN),
    SM_INPUT(RPS_AvailableSts_in, 6),
    SM_INPUT(FL_WhlSpdValid_in, 2),
    SM_INPUT(FR_WhlSpdValid_in, 2),
    SM_INPUT(RL_WhlSpdValid_in, 2),
    SM_INPUT(RR_WhlSpdValid_in, 2),
    SM_INPUT(FL_WheelDirectionValid_in, 2),
    SM_INPUT(FR_WheelDirectionValid_in, 2),
    SM_INPUT(RL_WheelDirectionValid_in, 2),
    SM_INPUT(RR_WheelDirectionValid_in, 2),
    SM_INPUT(VehicleStanstill_Valid_in, 2),
    SM_INPUT(VehDynLongAccValid_in, 2),
    SM_INPUT(VehDynLatAccValid_in, 2),
    SM_INPUT(VehDynYawRateValid_in, 2),
    SM_INPUT(YawRateCalSts_in, 2),
    SM_INPUT(ContainerLightSt_in, 1),
    SM_INPUT(ContainerLightSt_in, kNaN),
};

#undef SM_INPUT

// std::to_string prints six decimals, so a trace reads, for example, "VehicleFailureLevel_in =
// 1.500000".
std::string Describe(const InputCase& c) { return std::string(c.name) + " = " + std::to_string(c.value); }

// Fixture whose helpers drive the process-wide records SM_Itg_U, SM_Itg_DW, SM_Itg_B and SM_Itg_Y;
// tests that loop over cases call ResetSmItgForTest themselves, because SetUp runs only once per
// TEST_F.
class SmItgTest : public ::testing::Test {
 public:  // the steps to each state are used as pointers to members
  // Every test begins from the all-zero records of a never-stepped model, since an earlier test in
  // the same process leaves the global state wherever it stopped.
  void SetUp() override { ResetSmItgForTest(); }

  // One step with these inputs, the check value as given.
  static void StepExactly(const ExtU_SM_Itg_T& in) {
    // The whole input record is replaced before the step, so every field, the check value
    // included, is exactly what the caller passed.
    SM_Itg_U = in;
    SM_Itg_step();
  }

  // One step with these inputs and a check value that differs from the previous step's.
  void Step(ExtU_SM_Itg_T in) {
    // Pre-increment gives 1, 2, 3 and so on, so each Step's check value differs from the one
    // stored at the previous step; a reset does not touch checksum_, but a fresh model stores 0
    // and checksum_ only grows, so the first Step after a reset still differs.
    in.ORVIK_Checksum_in = ++checksum_;
    StepExactly(in);
  }

  // One step that repeats the previous step's check value.
  static void StepUnchanged(ExtU_SM_Itg_T in) {
    // UnitDelay_DSTATE holds the check value of the last step (the activation test finds 7 there
    // after passing 7), so copying it makes the model see an unchanged value.
    in.ORVIK_Checksum_in = SM_Itg_DW.UnitDelay_DSTATE;
    StepExactly(in);
  }

  // One Step from the zero state activates the chart into Fail; the expectation makes every longer
  // path fail early if its start is wrong.
  void ReachFail() {
    Step(ready_);
    ExpectState(kOnFail, kActiveNone);
  }

  // Fail to Ready takes one more Step with ready_; tests may have edited ready_ before calling,
  // and the helper uses it as it stands.
  void ReachReady() {
    ReachFail();
    Step(ready_);
    ExpectState(kOnReady, kActiveNone);
  }

  // Ready to Active_Normal needs VCU_Ready_In at exactly 1, which ready_ holds unless the test
  // changed it.
  void ReachActiveNormal() {
    ReachReady();
    Step(ready_);
    ExpectState(kOnActive, kActiveNormal);
  }

  // Active_Normal, then `steps` steps with one input changed, ending in the child `active`.
  void ReachFromActiveNormal(Field field, real_T value, int steps, uint8_T active) {
    ReachActiveNormal();
    ExtU_SM_Itg_T in = ready_;
    // Only the named input differs from ready_, and Step still changes the check value each time,
    // so the unchanged-check trigger never fires on this path.
    in.*field = value;
    // With steps = 151 and standstill set, the timer passes the point where Active_Normal moves to
    // Active_Standstill; fewer steps would leave the chart in Active_Normal.
    for (int i = 0; i < steps; ++i) Step(in);
    ExpectState(kOnActive, active);
  }

  // Code 2 is one of the action codes 2 to 5 that move Active_Normal to Active_Action in a single
  // step.
  void ReachActiveAction() { ReachFromActiveNormal(&ExtU_SM_Itg_T::DC_OptAction_In, 2, 1, kActiveAction); }
  // EmergencyStop_In at 1 is a Safe_Stop trigger that takes Active_Normal to Safe_Stop in one
  // step.
  void ReachSafeStop() { ReachFromActiveNormal(&ExtU_SM_Itg_T::EmergencyStop_In, 1, 1, kActiveSafeStop); }
  // Standstill takes 151 steps to reach Active_Standstill.
  void ReachActiveStandstill() {
    ReachFromActiveNormal(&ExtU_SM_Itg_T::vehicleStandStill_In, 1, 151, kActiveStandstill);
  }

  // Tests may edit ready_ before calling the Reach helpers, which then follow the edited inputs;
  // ReadyInputs() gives an untouched copy where a case must not inherit those edits.
  ExtU_SM_Itg_T ready_ = ReadyInputs();
  // Last check value Step sent; it starts at 0 and only grows.
  real_T checksum_ = 0.0;
};

// Calling the initialiser on a never-stepped model must leave the output record bytewise zero and
// the chart inactive; memcmp compares every byte against a value-initialised record.
TEST_F(SmItgTest, BeforeFirstStepEveryOutputIsZeroAndInitializeChangesNothing) {
  SM_Itg_initialize();

  const ExtY_SM_Itg_T zero{};
  EXPECT_EQ(std::memcmp(&SM_Itg_Y, &zero, sizeof zero), 0);
  ExpectState(kOnNone, kActiveNone);
  EXPECT_EQ(SM_Itg_DW.is_active_c27_SM_Itg, 0);
}

// Snapshots of DW and Y taken in Active_Normal are compared bytewise after initialize and
// terminate, so any write by either call that changes the stored bits fails the test.
TEST_F(SmItgTest, InitializeAndTerminateLeaveAStartedModelAsItWas) {
  ReachActiveNormal();
  const DW_SM_Itg_T dw = SM_Itg_DW;
  const ExtY_SM_Itg_T y = SM_Itg_Y;

  SM_Itg_initialize();
  SM_Itg_terminate();

  EXPECT_EQ(std::memcmp(&SM_Itg_DW, &dw, sizeof dw), 0);
  EXPECT_EQ(std::memcmp(&SM_Itg_Y, &y, sizeof y), 0);
}

// Readiness inputs plus IndctDrct 3, standstill and check value 7 go in unchanged; the first step
// still lands in Fail with the fail outputs, latching IndctDrct 3.
TEST_F(SmItgTest, FirstStepActivatesIntoFailWhateverTheInputs) {
  ExtU_SM_Itg_T in = ready_;
  in.IndctDrct_In = 3;
  in.vehicleStandStill_In = 1;
  in.ORVIK_Checksum_in = 7;

  StepExactly(in);

  EXPECT_EQ(SM_Itg_DW.is_active_c27_SM_Itg, 1);
  ExpectState(kOnFail, kActiveNone);
  ExpectOutputs(kFailSet, 3);
  // The timer's value after one step is pinned by its exact bit pattern, not approximately.
  EXPECT_EQ(Bits(SM_Itg_DW.UnitDelay1_DSTATE), 0x3F947AE140000000U);
  EXPECT_EQ(SM_Itg_DW.UnitDelay_DSTATE, 7);
}

// All inputs zero, check value 0 every time: the first step activates into Fail even though the
// stored value is also 0, and every later step sees 0 again as unchanged, so the chart moves to
// Checksum_Fail and stays.
TEST_F(SmItgTest, AllZeroInputsGoToChecksumFailAndStayThere) {
  const ExtU_SM_Itg_T zero{};

  StepExactly(zero);
  ExpectState(kOnFail, kActiveNone);
  ExpectOutputs(kFailSet, 0);

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    StepExactly(zero);
    ExpectState(kOnChecksumFail, kActiveNone);
    ExpectOutputs(kFailSet, 0);
  }
}

// IndctDrct_In 2 is latched at activation and at each transition, so the output reads 2 in Ready
// and in Active_Normal.
TEST_F(SmItgTest, ReadinessLeadsThroughReadyToActiveNormal) {
  ready_.IndctDrct_In = 2;

  Step(ready_);
  ExpectState(kOnFail, kActiveNone);
  Step(ready_);
  ExpectState(kOnReady, kActiveNone);
  ExpectOutputs(kFailSet, 2);
  Step(ready_);
  ExpectState(kOnActive, kActiveNormal);
  ExpectOutputs(kActiveSet, 2);
}

// Each of 0 to 3 lets the chart reach Ready, whereas 4 and 5 are in kFaultCases and 6 is in
// kNeitherCases.
TEST_F(SmItgTest, EveryRpsAvailableReadinessValueAllowsReady) {
  for (const real_T value : {0.0, 1.0, 2.0, 3.0}) {
    SCOPED_TRACE(value);
    ResetSmItgForTest();
    ready_.RPS_AvailableSts_in = value;
    ReachReady();
  }
}

// Fail to Ready does not need VCU_Ready_In, but Ready to Active_Normal follows only the value 1;
// 255 probes the top of uint8_T, the one integer-typed input.
TEST_F(SmItgTest, VcuReadyOtherThanOneKeepsReady) {
  for (const uint8_T value : {0, 2, 255}) {
    // The cast makes the trace print a number; a uint8_T would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(value));
    ResetSmItgForTest();
    ready_.VCU_Ready_In = value;
    ReachReady();
    Step(ready_);
    ExpectState(kOnReady, kActiveNone);
  }
}

// Each fault value is checked from two states: Ready falls back to Fail, and Active_Normal goes to
// Safe_Stop with the safe-stop outputs; IndctDrct reads 0, latched from ready_ on the way in.
TEST_F(SmItgTest, EachFaultTakesReadyToFailAndActiveNormalToSafeStop) {
  for (const InputCase& c : kFaultCases) {
    SCOPED_TRACE(Describe(c));
    // A fresh copy of ReadyInputs() rather than ready_, so one case's edit never carries into the
    // next.
    ExtU_SM_Itg_T faulty = ReadyInputs();
    faulty.*c.field = c.value;

    ResetSmItgForTest();
    ReachReady();
    Step(faulty);
    ExpectState(kOnFail, kActiveNone);

    ResetSmItgForTest();
    ReachActiveNormal();
    Step(faulty);
    ExpectState(kOnActive, kActiveSafeStop);
    ExpectOutputs(kSafeStopSet, 0);
  }
}

// A value that is neither blocks Fail to Ready (two Steps from zero still end in Fail) but is no
// fault, so a chart already in Ready enters Active_Normal and stays; for example 1.5 or NaN for
// VehicleFailureLevel_in equals neither a fault level nor 0.
TEST_F(SmItgTest, NeitherFaultNorReadyValueBlocksReadinessButTakesNothingAway) {
  for (const InputCase& c : kNeitherCases) {
    SCOPED_TRACE(Describe(c));
    ExtU_SM_Itg_T odd = ReadyInputs();
    odd.*c.field = c.value;

    ResetSmItgForTest();
    Step(odd);
    Step(odd);
    ExpectState(kOnFail, kActiveNone);

    ResetSmItgForTest();
    ReachReady();
    Step(odd);
    ExpectState(kOnActive, kActiveNormal);
    Step(odd);
    ExpectState(kOnActive, kActiveNormal);
  }
}

// VehicleSpeedValid_in 0 is a fault value, so the second Step stays in Fail instead of reaching
// Ready.
TEST_F(SmItgTest, FaultValueOfAReadinessInputKeepsFail) {
  ready_.VehicleSpeedValid_in = 0;
  Step(ready_);
  Step(ready_);
  ExpectState(kOnFail, kActiveNone);
}

// Both inputs are in kFaultCases, yet with them the chart still moves from Fail to Ready and then
// back, one transition per step: after activation i = 0 lands in Ready, i = 1 in Fail, and so on,
// each step latching IndctDrct i + 1.
TEST_F(SmItgTest, TakeoverRequestMakesTheChartAlternateBetweenFailAndReady) {
  for (const InputCase& c : {InputCase{"RPS_TakeoverReq_in", &ExtU_SM_Itg_T::RPS_TakeoverReq_in, 1},
                             InputCase{"RPS_ShiftGearPosReq_in", &ExtU_SM_Itg_T::RPS_ShiftGearPosReq_in, 0}}) {
    SCOPED_TRACE(Describe(c));
    ResetSmItgForTest();
    ExtU_SM_Itg_T in = ReadyInputs();
    in.*c.field = c.value;
    Step(in);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      in.IndctDrct_In = i + 1;
      Step(in);
      ExpectState(i % 2 == 0 ? kOnReady : kOnFail, kActiveNone);
      ExpectOutputs(kFailSet, i + 1);
    }
  }
}

// From Ready a repeated check value leads to Checksum_Fail; from each Active child it leads to
// Safe_Stop instead.
TEST_F(SmItgTest, UnchangedCheckValueLeadsToChecksumFailOrSafeStop) {
  struct Case {
    const char* name;
    void (SmItgTest::*reach)();
    uint8_T on;
    uint8_T active;
  };
  const Case cases[] = {
      {"Ready", &SmItgTest::ReachReady, kOnChecksumFail, kActiveNone},
      {"Active_Normal", &SmItgTest::ReachActiveNormal, kOnActive, kActiveSafeStop},
      {"Active_Action", &SmItgTest::ReachActiveAction, kOnActive, kActiveSafeStop},
      {"Active_Standstill", &SmItgTest::ReachActiveStandstill, kOnActive, kActiveSafeStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSmItgForTest();
    checksum_ = 0;
    (this->*c.reach)();
    ExtU_SM_Itg_T in = ready_;
    // Copies the action code and standstill flag of the step that reached the child, so the next
    // step keeps that child's own conditions and only the check value is repeated.
    in.DC_OptAction_In = SM_Itg_U.DC_OptAction_In;
    in.vehicleStandStill_In = SM_Itg_U.vehicleStandStill_In;
    StepUnchanged(in);
    ExpectState(c.on, c.active);
  }
}

// Fail goes to Checksum_Fail on the first repeated value and stays while it repeats; the first
// differing value returns only to Fail.
TEST_F(SmItgTest, FailGoesToChecksumFailAndBackWhenTheValueDiffersAgain) {
  Step(ready_);
  StepUnchanged(ready_);
  ExpectState(kOnChecksumFail, kActiveNone);
  StepUnchanged(ready_);
  ExpectState(kOnChecksumFail, kActiveNone);
  Step(ready_);
  ExpectState(kOnFail, kActiveNone);
}

// Checksum_Fail looks at the check value only: while it stays, neither the readiness condition with the ready
// signal nor anything else moves the chart; the first changed value leads to Fail, not to Ready.
TEST_F(SmItgTest, ChecksumFailIgnoresReadinessAndLeavesOnlyForFail) {
  struct Entry {
    const char* name;
    void (SmItgTest::*reach)();
  };
  const Entry entries[] = {
      {"from Fail", &SmItgTest::ReachFail},
      {"from Ready", &SmItgTest::ReachReady},
      {"from Safe_Stop", &SmItgTest::ReachSafeStop},
  };
  struct Held {
    const char* name;
    void (*apply)(ExtU_SM_Itg_T&);
  };
  // Each entry would move the chart from some other state; captureless lambdas convert to the
  // plain function pointer, and while the check value repeats none of them may change the state or
  // the outputs.
  const Held held[] = {
      {"ready inputs", [](ExtU_SM_Itg_T&) {}},
      {"parking brake", [](ExtU_SM_Itg_T& u) { u.EPB_State_In = 1; }},
      {"emergency stop", [](ExtU_SM_Itg_T& u) { u.EmergencyStop_In = 1; }},
      {"action code 2", [](ExtU_SM_Itg_T& u) { u.DC_OptAction_In = 2; }},
      {"standstill", [](ExtU_SM_Itg_T& u) { u.vehicleStandStill_In = 1; }},
      {"fault", [](ExtU_SM_Itg_T& u) { u.VehicleFailureLevel_in = 5; }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    ResetSmItgForTest();
    (this->*e.reach)();
    ExtU_SM_Itg_T in = ready_;
    in.EPB_State_In = 1;  // lets Safe_Stop go
    // Latched on the way into Checksum_Fail, and still expected after every held step.
    in.IndctDrct_In = 3;
    StepUnchanged(in);
    ExpectState(kOnChecksumFail, kActiveNone);
    ExpectOutputs(kFailSet, 3);

    for (const Held& h : held) {
      SCOPED_TRACE(h.name);
      in = ready_;
      // 8 never reaches the output: with no transition, the 3 latched on entry stays.
      in.IndctDrct_In = 8;
      h.apply(in);
      StepUnchanged(in);
      ExpectState(kOnChecksumFail, kActiveNone);
      ExpectOutputs(kFailSet, 3);
    }

    in = ready_;
    in.IndctDrct_In = 9;
    // A differing value with 9 goes to Fail and latches 9; the next Step with readiness inputs
    // reaches Ready, as from any Fail.
    Step(in);
    ExpectState(kOnFail, kActiveNone);
    ExpectOutputs(kFailSet, 9);
    Step(in);
    ExpectState(kOnReady, kActiveNone);
  }
}

// NaN never equals the stored value, not even a stored NaN, so two NaN steps in a row both count
// as changed and the chart stays in Active_Normal.
TEST_F(SmItgTest, NotANumberCheckValueNeverCountsAsUnchanged) {
  ReachActiveNormal();
  ExtU_SM_Itg_T in = ready_;
  in.ORVIK_Checksum_in = kNaN;

  StepExactly(in);
  ExpectState(kOnActive, kActiveNormal);
  StepExactly(in);
  ExpectState(kOnActive, kActiveNormal);
  // The NaN is still stored; isnan is needed because EXPECT_EQ would fail on any NaN.
  EXPECT_TRUE(std::isnan(SM_Itg_DW.UnitDelay_DSTATE));
}

// -0.0 == 0.0 is true and a fresh model stores +0.0, so only comparing bits shows that the sign
// bit was kept.
TEST_F(SmItgTest, CheckValueIsStoredBitForBit) {
  const real_T negativeZero = -0.0;
  ExtU_SM_Itg_T in = ready_;
  in.ORVIK_Checksum_in = negativeZero;
  StepExactly(in);
  EXPECT_EQ(Bits(SM_Itg_DW.UnitDelay_DSTATE), Bits(negativeZero));
}

TEST_F(SmItgTest, StandstillTimerReachesActiveStandstillInThe151stStep) {
  ReachActiveNormal();
  ExtU_SM_Itg_T in = ready_;
  in.vehicleStandStill_In = 1;
  in.IndctDrct_In = 5;

  // After 150 steps the stored timer is just below 3 and after 151 just above; only the 151st step
  // enters Active_Standstill, which latches IndctDrct 5, while the 150 steps without a transition
  // leave the 0 latched from ready_.
  for (int i = 0; i < 150; ++i) Step(in);
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, 2.9999999329447746);
  ExpectState(kOnActive, kActiveNormal);
  ExpectOutputs(kActiveSet, 0);

  Step(in);
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, 3.01999993249774);
  ExpectState(kOnActive, kActiveStandstill);
  ExpectOutputs(kActiveSet, 5);
}

// The timer keeps counting through Active_Standstill: entered at step 151, the chart stays there
// through step 15000, timer just under 300, and leaves for Safe_Stop at step 15001.
TEST_F(SmItgTest, ActiveStandstillGoesToSafeStopInThe15001stStep) {
  ReachActiveNormal();
  ExtU_SM_Itg_T in = ready_;
  in.vehicleStandStill_In = 1;

  for (int i = 0; i < 15000; ++i) Step(in);
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, 299.99999329447746);
  ExpectState(kOnActive, kActiveStandstill);

  Step(in);
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, 300.0199932940304);
  ExpectState(kOnActive, kActiveSafeStop);
  ExpectOutputs(kSafeStopSet, 0);
}

// Each of 0, -1 and NaN ends standstill; the timer goes back to +0.0, which the bit compare tells
// from -0.0, and the transition latches IndctDrct 4.
TEST_F(SmItgTest, StandstillEndingResetsTheTimerAndReturnsToActiveNormal) {
  for (const real_T value : {0.0, -1.0, kNaN}) {
    SCOPED_TRACE(value);
    ResetSmItgForTest();
    ReachActiveStandstill();
    ExtU_SM_Itg_T in = ready_;
    in.vehicleStandStill_In = value;
    in.IndctDrct_In = 4;
    Step(in);
    EXPECT_EQ(Bits(SM_Itg_DW.UnitDelay1_DSTATE), Bits(0.0));
    ExpectState(kOnActive, kActiveNormal);
    ExpectOutputs(kActiveSet, 4);
  }
}

// Code 3 would enter Active_Action from Active_Normal, but Active_Standstill stays.
TEST_F(SmItgTest, ActiveStandstillIgnoresActionCodes) {
  ReachActiveStandstill();
  ExtU_SM_Itg_T in = ready_;
  in.vehicleStandStill_In = 1;
  in.DC_OptAction_In = 3;
  Step(in);
  ExpectState(kOnActive, kActiveStandstill);
}

// After 150 standstill steps the timer is one step short; the next step both crosses it and
// carries action code 5, and Active_Action wins, latching IndctDrct 9.
TEST_F(SmItgTest, ActionCodeWinsOverTheTimerInActiveNormal) {
  ReachActiveNormal();
  ExtU_SM_Itg_T in = ready_;
  in.vehicleStandStill_In = 1;
  for (int i = 0; i < 150; ++i) Step(in);
  in.DC_OptAction_In = 5;
  in.IndctDrct_In = 9;

  Step(in);

  ExpectState(kOnActive, kActiveAction);
  ExpectOutputs(kActiveSet, 9);
}

TEST_F(SmItgTest, EveryActionCodeTwoToFiveEntersActiveAction) {
  for (const real_T code : {2.0, 3.0, 4.0, 5.0}) {
    SCOPED_TRACE(code);
    ResetSmItgForTest();
    ReachActiveNormal();
    ExtU_SM_Itg_T in = ready_;
    in.DC_OptAction_In = code;
    Step(in);
    ExpectState(kOnActive, kActiveAction);
  }
}

// Inputs that take Active_Standstill to Safe_Stop, and Active_Action unless EPB_State_In is 1.
struct SafeStopTrigger {
  const char* name;
  void (*apply)(ExtU_SM_Itg_T&);
  // True for the repeated-check-value trigger, which must be applied with StepUnchanged instead of
  // Step.
  bool unchangedCheckValue;
};
const SafeStopTrigger kSafeStopTriggers[] = {
    {"fault", [](ExtU_SM_Itg_T& u) { u.EPS_FaultLevel_in = 2; }, false},
    {"unchanged check value", [](ExtU_SM_Itg_T&) {}, true},
    {"emergency stop", [](ExtU_SM_Itg_T& u) { u.EmergencyStop_In = 1; }, false},
    {"action code 0", [](ExtU_SM_Itg_T& u) { u.DC_OptAction_In = 0; }, false},
};

// Each trigger takes Active_Action to Safe_Stop, unless EPB_State_In is 1.
TEST_F(SmItgTest, ActiveActionGoesToSafeStopOnEachTriggerUnlessUnderParkingBrake) {
  struct Variant {
    const char* name;
    real_T parkingBrake;
    uint8_T expectedActive;
    const OutputSet* expectedSet;
  };
  const Variant variants[] = {
      {"without parking brake", 0, kActiveSafeStop, &kSafeStopSet},
      {"under the parking brake", 1, kActiveAction, &kActiveSet},
  };
  for (const SafeStopTrigger& c : kSafeStopTriggers) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      ResetSmItgForTest();
      ReachActiveAction();
      ExtU_SM_Itg_T in = ready_;
      // Code 2 keeps Active_Action's own condition; the "action code 0" trigger then overwrites
      // it.
      in.DC_OptAction_In = 2;
      in.EPB_State_In = v.parkingBrake;
      c.apply(in);
      c.unchangedCheckValue ? StepUnchanged(in) : Step(in);
      ExpectState(kOnActive, v.expectedActive);
      // IndctDrct reads 0 in both variants because ready_ carries 0, so even a latching transition
      // stores 0.
      ExpectOutputs(*v.expectedSet, 0);
    }
  }
}

// Safe_Stop is tested before the return to Active_Normal, and the parking brake does not hold Active_Standstill.
TEST_F(SmItgTest, ActiveStandstillGoesToSafeStopOnEachTrigger) {
  struct Variant {
    const char* name;
    real_T standstill;
    real_T parkingBrake;
  };
  const Variant variants[] = {
      {"standstill goes on", 1, 0},
      {"standstill ends", 0, 0},
      {"under the parking brake", 1, 1},
  };
  for (const SafeStopTrigger& c : kSafeStopTriggers) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      ResetSmItgForTest();
      ReachActiveStandstill();
      ExtU_SM_Itg_T in = ready_;
      in.vehicleStandStill_In = v.standstill;
      in.EPB_State_In = v.parkingBrake;
      // 7 reaches the output in every variant because each one makes the transition into
      // Safe_Stop.
      in.IndctDrct_In = 7;
      c.apply(in);
      c.unchangedCheckValue ? StepUnchanged(in) : Step(in);
      ExpectState(kOnActive, kActiveSafeStop);
      ExpectOutputs(kSafeStopSet, 7);
    }
  }
}

TEST_F(SmItgTest, ActiveActionReturnsToActiveNormalForOtherActionCodes) {
  // With EPB_State_In at 1, codes outside 2 to 5, 2.5 and NaN included, return to Active_Normal
  // and latch IndctDrct 6; LogicalOperator1 reads 1 for each of them.
  for (const real_T code : {1.0, 6.0, 2.5, kNaN}) {
    SCOPED_TRACE(code);
    ResetSmItgForTest();
    ReachActiveAction();
    ExtU_SM_Itg_T in = ready_;
    in.DC_OptAction_In = code;
    in.EPB_State_In = 1;
    in.IndctDrct_In = 6;
    Step(in);
    EXPECT_EQ(SM_Itg_B.LogicalOperator1, 1);
    ExpectState(kOnActive, kActiveNormal);
    ExpectOutputs(kActiveSet, 6);
  }
}

TEST_F(SmItgTest, ActiveActionNeverLooksAtTheTimer) {
  ReachActiveAction();
  ExtU_SM_Itg_T in = ready_;
  in.DC_OptAction_In = 2;
  in.vehicleStandStill_In = 1;
  // 200 steps is past the 151 that take Active_Normal to Active_Standstill, yet Active_Action
  // stays.
  for (int i = 0; i < 200; ++i) Step(in);
  ExpectState(kOnActive, kActiveAction);
}

// Without EPB_State_In at 1, a repeated check value, a fault and a dropped ready signal all leave
// Safe_Stop unchanged.
TEST_F(SmItgTest, SafeStopStaysWithoutParkingBrakeWhateverTheInputs) {
  ReachSafeStop();
  ExtU_SM_Itg_T faulty = ready_;
  faulty.VehicleFailureLevel_in = 3;
  ExtU_SM_Itg_T notReady = ready_;
  notReady.VCU_Ready_In = 0;

  StepUnchanged(ready_);
  ExpectState(kOnActive, kActiveSafeStop);
  Step(faulty);
  ExpectState(kOnActive, kActiveSafeStop);
  Step(notReady);
  ExpectState(kOnActive, kActiveSafeStop);
  ExpectOutputs(kSafeStopSet, 0);
}

// Each way out of Safe_Stop under the parking brake, with the input that picks it; the fail entry latches
// IndctDrct on the way out, and a further step that stays keeps the latched value.
TEST_F(SmItgTest, SafeStopExitsUnderParkingBrakeLatchingIndctDrct) {
  struct Case {
    const char* name;
    void (*apply)(ExtU_SM_Itg_T&);
    bool unchangedCheckValue;
    uint8_T on;
  };
  const Case cases[] = {
      {"unchanged check value", [](ExtU_SM_Itg_T&) {}, true, kOnChecksumFail},
      {"fault", [](ExtU_SM_Itg_T& u) { u.EHBFaultLevel_in = 4; }, false, kOnFail},
      {"fault and emergency stop",
       [](ExtU_SM_Itg_T& u) {
         u.ContainerLightSt_in = 2;
         u.EmergencyStop_In = 1;
       },
       false, kOnFail},
      {"VCU not ready", [](ExtU_SM_Itg_T& u) { u.VCU_Ready_In = 0; }, false, kOnReady},
      {"VCU not ready, action code 0",
       [](ExtU_SM_Itg_T& u) {
         // 2 also counts as not ready, since only 1 leads on to Active_Normal.
         u.VCU_Ready_In = 2;
         u.DC_OptAction_In = 0;
       },
       false, kOnReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSmItgForTest();
    // Edited before the path to Safe_Stop, so 2 is latched on the way in and shown there.
    ready_.IndctDrct_In = 2;
    ReachSafeStop();
    ExpectOutputs(kSafeStopSet, 2);
    ExtU_SM_Itg_T in = ready_;
    in.EPB_State_In = 1;
    in.IndctDrct_In = 5;
    c.apply(in);

    c.unchangedCheckValue ? StepUnchanged(in) : Step(in);
    ExpectState(c.on, kActiveNone);
    ExpectOutputs(kFailSet, 5);

    // No transition on this step, so 6 is not latched and 5 remains.
    in.IndctDrct_In = 6;
    c.unchangedCheckValue ? StepUnchanged(in) : Step(in);
    ExpectState(c.on, kActiveNone);
    ExpectOutputs(kFailSet, 5);
  }
}

// With the parking brake but the ready signal still at 1, Safe_Stop holds; the signal must drop to
// reach Ready and return to 1 for Active_Normal, with IndctDrct 0 from ready_.
TEST_F(SmItgTest, SafeStopNeedsTheReadySignalToDropBeforeActiveReturns) {
  ReachSafeStop();
  ready_.EPB_State_In = 1;

  Step(ready_);
  ExpectState(kOnActive, kActiveSafeStop);
  ExtU_SM_Itg_T notReady = ready_;
  notReady.VCU_Ready_In = 0;
  Step(notReady);
  ExpectState(kOnReady, kActiveNone);
  Step(ready_);
  ExpectState(kOnActive, kActiveNormal);
  ExpectOutputs(kActiveSet, 0);
}

TEST_F(SmItgTest, IndctDrctIsLatchedOnlyAtTransitions) {
  ExtU_SM_Itg_T in = ready_;
  in.IndctDrct_In = 1;
  Step(in);  // activation latches 1
  EXPECT_EQ(SM_Itg_Y.IndctDrct, 1);

  in.IndctDrct_In = 2;
  in.VehicleFailureLevel_in = 8;  // blocks readiness: no transition
  Step(in);
  ExpectState(kOnFail, kActiveNone);
  EXPECT_EQ(SM_Itg_Y.IndctDrct, 1);

  in.VehicleFailureLevel_in = 0;  // Fail -> Ready latches 2
  Step(in);
  EXPECT_EQ(SM_Itg_Y.IndctDrct, 2);

  in.IndctDrct_In = 3;  // Ready -> Active_Normal latches 3
  Step(in);
  EXPECT_EQ(SM_Itg_Y.IndctDrct, 3);

  // None of 4, -1 or NaN causes a transition, so the 3 latched on entering Active_Normal stays.
  for (const real_T value : {4.0, -1.0, kNaN}) {
    SCOPED_TRACE(value);
    in.IndctDrct_In = value;
    Step(in);
    ExpectState(kOnActive, kActiveNormal);
    EXPECT_EQ(SM_Itg_Y.IndctDrct, 3);
  }
}

// Rows run one after another without a reset, so the intermediate signals follow the inputs
// whatever the chart state; in this table Equal_o is 1 only in rows whose EmergencyStop_In is 1,
// and LogicalOperator1 is 0 only in rows whose action code is 0, 2 or 5.
TEST_F(SmItgTest, IntermediateSignalsFollowTheirInputs) {
  struct Case {
    real_T action;
    real_T emergencyStop;
    boolean_T logicalOperator1;
    boolean_T equalO;
  };
  const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1},   {2, 2, 0, 0},    {5, kNaN, 0, 0},
                        {6, 1, 1, 1}, {2.5, 0, 1, 0}, {kNaN, 0, 1, 0}, {255, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ExtU_SM_Itg_T in{};
    in.DC_OptAction_In = c.action;
    in.EmergencyStop_In = c.emergencyStop;
    StepExactly(in);
    EXPECT_EQ(SM_Itg_B.LogicalOperator1, c.logicalOperator1);
    EXPECT_EQ(SM_Itg_B.Equal_o, c.equalO);
  }
}

TEST(SmItgComparisonTest, MatlabFunctionsCompareExactly) {
  struct Case {
    real_T u;
    real_T isZero;
    real_T isOne;
  };
  // -0.0 still counts as zero under ==, while 1e-300 shows there is no tolerance and NaN matches
  // neither.
  const Case cases[] = {{0, 1, 0}, {-0.0, 1, 0}, {1, 0, 1}, {2, 0, 0}, {1e-300, 0, 0}, {kNaN, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    // Starting from -1, which neither function should return, a call that left y unwritten fails
    // both checks.
    real_T y = -1;
    SM_Itg_MATLABFunction(c.u, &y);
    EXPECT_EQ(y, c.isZero);
    SM_Itg_MATLABFunction_a(c.u, &y);
    EXPECT_EQ(y, c.isOne);
  }
}

}  // namespace

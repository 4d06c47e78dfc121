// Mapping between the received messages, the model's records and the decision message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "SMSignalMapping.h"
#include "SM_Itg.h"
#include "sm_itg_fields.h"
#include "sm_itg_fresh.h"

namespace {

class SmMappingTest : public ::testing::Test {
 protected:
  // SM_Itg_U and SM_Itg_Y are globals shared by all tests, so they are reset before each test.
  void SetUp() override { ResetSmItgForTest(); }
};

TEST_F(SmMappingTest, ActionCodeBecomesTheActionInputExactly) {
  // Every code from 0 to 255 converts to real_T exactly, so the input must equal the code with no
  // rounding.
  for (const int code : {0, 1, 5, 128, 255}) {
    SCOPED_TRACE(code);
    dpc::Decision4SM data;
    data.ba_opt_action = static_cast<UInt8>(code);
    data.ba_obj_list2sm.resize(2);

    assignSMInputsFromBA(data);

    EXPECT_EQ(SM_Itg_U.DC_OptAction_In, static_cast<real_T>(code));
  }
}

TEST_F(SmMappingTest, ActionMappingTouchesNoOtherInput) {
  // ForEachSmItgInput visits the inputs in a fixed order, with DC_OptAction_In at index 2. All
  // inputs are set to 7, so any other input the mapping writes would show up as a change.
  ForEachSmItgInput(SM_Itg_U, [](auto& field) { field = 7; });
  dpc::Decision4SM data;
  data.ba_opt_action = 2;

  assignSMInputsFromBA(data);

  int index = 0;
  ForEachSmItgInput(SM_Itg_U, [&index](const auto& field) {
    SCOPED_TRACE(index);
    EXPECT_EQ(field, index == 2 ? 2 : 7);
    ++index;
  });
}

TEST_F(SmMappingTest, OnlyMotionStateThreeMeansStandstill) {
  for (const int state : {0, 1, 2, 3, 4, 255}) {
    SCOPED_TRACE(state);
    dpc::VED4DPC data;
    data.MotionState = static_cast<UInt8>(state);

    assignSMInputsFromCAN(data);

    // Only state 3 gives 1.0; every other state, including 255, gives 0.0.
    EXPECT_EQ(SM_Itg_U.vehicleStandStill_In, state == 3 ? 1.0 : 0.0);
  }
}

TEST_F(SmMappingTest, EgoVehicleMappingZeroesEveryInputButActionAndStandstill) {
  ForEachSmItgInput(SM_Itg_U, [](auto& field) { field = 7; });
  dpc::VED4DPC data;
  data.MotionState = 3;
  data.LongitudinalVelocity = 12.5F;

  assignSMInputsFromCAN(data);

  int index = 0;
  // This mapping writes 0 to every input except the action input, which keeps its 7, and the
  // standstill input, which becomes 1. The 12.5 velocity reaches no input, and the walk covers 38
  // inputs.
  ForEachSmItgInput(SM_Itg_U, [&index](const auto& field) {
    SCOPED_TRACE(index);
    const double expected = index == 2 ? 7.0 : index == 3 ? 1.0 : 0.0;  // DC_OptAction_In, vehicleStandStill_In
    EXPECT_EQ(field, expected);
    ++index;
  });
  EXPECT_EQ(index, 38);
}

TEST_F(SmMappingTest, OutputsGoToTheirFieldsWithTheOffsetsCrossed) {
  SM_Itg_Y.Lfcmfrtavlbhvr = 4;
  SM_Itg_Y.Lcpavlbhvr = 3.9;
  SM_Itg_Y.Lcavlbhvr = 5;
  SM_Itg_Y.LatActvFunc = 8;
  SM_Itg_Y.DrvMd = 1;
  SM_Itg_Y.IndctDrct = 2;
  SM_Itg_Y.DrvSetSpd = 40;
  SM_Itg_Y.SeltDistLvl = 1.2;
  SM_Itg_Y.spdLimitid01 = 11;
  SM_Itg_Y.spdLimitid02 = 12;
  SM_Itg_Y.spdLimit01 = 40;
  SM_Itg_Y.spdLimit02 = 60;
  SM_Itg_Y.spdLimitOffset02 = 20000;
  SM_Itg_Y.spdLimitOffset01 = 10000;
  dpc::SM4Decision provide;

  // Values are truncated (Lcpavlbhvr 3.9 gives 3, SeltDistLvl 1.2 gives 1), and the offsets cross
  // over: spdLimitOffset02 goes to offset01 and spdLimitOffset01 goes to offset02.
  assignSMOutpusToDECISION(provide);

  EXPECT_EQ(provide.sm_lfcmfrtavlbhvr, 4);
  EXPECT_EQ(provide.sm_lcpavlbhvr, 3);
  EXPECT_EQ(provide.sm_lcavlbhvr, 5);
  EXPECT_EQ(provide.sm_latactvfunc, 8);
  EXPECT_EQ(provide.sm_drvmd, 1);
  EXPECT_EQ(provide.sm_drvr_indctdrct, 2);
  EXPECT_EQ(provide.sm_drvrsetspd, 40.0F);
  EXPECT_EQ(provide.sm_seltdistlvl, 1);
  EXPECT_EQ(provide.sm_spdlmtid01, 11);
  EXPECT_EQ(provide.sm_spdlmtid02, 12);
  EXPECT_EQ(provide.sm_speedlimit01, 40);
  EXPECT_EQ(provide.sm_speedlimit02, 60);
  EXPECT_EQ(provide.sm_controlwaypoint_offset01, 20000.0F);
  EXPECT_EQ(provide.sm_controlwaypoint_offset02, 10000.0F);
}

TEST_F(SmMappingTest, OutputMappingLeavesTheOtherElevenFieldsAlone) {
  dpc::SM4Decision provide;
  provide.sm_lfcmfrtavlbhvr_crdrid = 1;
  provide.sm_lcavlbhvr_crdrid = 2;
  provide.sm_lcpavlbhvr_crdrid = 3;
  provide.sm_lssavlbhvr = 4;
  provide.sm_lgtavlbhvr = 5;
  provide.sm_sftystp = 6;
  provide.sm_nrp_lcavl = 7;
  provide.sm_fdout_strgy_lat = 8;
  provide.sm_fdin_strgy_lat = 9;
  provide.sm_fdout_strgy_lgt = 10;
  provide.sm_fdin_strgy_lgt = 11;

  // The mapping writes none of these eleven fields, so each keeps the value set just before.
  assignSMOutpusToDECISION(provide);

  EXPECT_EQ(provide.sm_lfcmfrtavlbhvr_crdrid, 1U);
  EXPECT_EQ(provide.sm_lcavlbhvr_crdrid, 2U);
  EXPECT_EQ(provide.sm_lcpavlbhvr_crdrid, 3);
  EXPECT_EQ(provide.sm_lssavlbhvr, 4);
  EXPECT_EQ(provide.sm_lgtavlbhvr, 5);
  EXPECT_EQ(provide.sm_sftystp, 6);
  EXPECT_EQ(provide.sm_nrp_lcavl, 7);
  EXPECT_EQ(provide.sm_fdout_strgy_lat, 8);
  EXPECT_EQ(provide.sm_fdin_strgy_lat, 9);
  EXPECT_EQ(provide.sm_fdout_strgy_lgt, 10);
  EXPECT_EQ(provide.sm_fdin_strgy_lgt, 11);
}

TEST_F(SmMappingTest, EightBitConversionTruncatesAndStaysDefinedOutOfRange) {
  struct Case {
    real_T value;
    int expected;
  };
  // The conversion truncates toward zero and clamps to 0..255: 254.999 gives 254, anything above
  // 255 gives 255, negatives and NaN give 0, and infinity gives 255.
  const Case cases[] = {{0.0, 0},
                        {0.99, 0},
                        {1.2, 1},
                        {254.999, 254},
                        {255.0, 255},
                        {256.0, 255},
                        {1e300, 255},
                        {-1.0, 0},
                        {-0.5, 0},
                        {std::numeric_limits<real_T>::quiet_NaN(), 0},
                        {std::numeric_limits<real_T>::infinity(), 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SM_Itg_Y.SeltDistLvl = c.value;
    dpc::SM4Decision provide;
    assignSMOutpusToDECISION(provide);
    EXPECT_EQ(provide.sm_seltdistlvl, c.expected);
  }
}

}  // namespace

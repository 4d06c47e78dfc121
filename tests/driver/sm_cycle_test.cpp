// Order of one cycle (initialisation or read, map, step, map back; hand-over; count; data log) with fake ports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SMCycle.h"
#include "SM_Itg.h"
#include "driver_test_support.h"
#include "sm_itg_fresh.h"

namespace {

// Flattens a message into doubles in enumerate order, so whole messages can be compared and
// matched against CSV columns. It takes the message by value because enumerate is called on a
// non-const object.
std::vector<double> Values(dpc::SM4Decision message) {
  std::vector<double> values;
  auto collect = [&values](auto& field) { values.push_back(static_cast<double>(field)); };
  message.enumerate(collect);
  return values;
}

// Stands in for the fifteen ports: delivers fixed messages and records what the cycle does with them.
struct FakePorts {
  // Records the model's activity flag at read time, so a test can tell whether the model had
  // already stepped before the ports were read.
  void ReadAll(SMMainObjects& objects) {
    calls.push_back("ReadAll");
    modelActiveAtRead.push_back(SM_Itg_DW.is_active_c27_SM_Itg);
    objects.sm_Decision4SM = decision;
    objects.sm_VED4DPC = egoVehicle;
  }
  // Keeps a copy of each handed-over message, one per cycle.
  void HandOver(const dpc::SM4Decision& provide) {
    calls.push_back("HandOver");
    handedOver.push_back(provide);
  }

  dpc::Decision4SM decision;
  dpc::VED4DPC egoVehicle;
  std::vector<std::string> calls;
  std::vector<uint8_T> modelActiveAtRead;
  std::vector<dpc::SM4Decision> handedOver;
};

class SmCycleTest : public ::testing::Test {
 protected:
  // The model state is global, so it is reset before each test. The port values are non-zero so
  // that mapped inputs can be told apart from zero defaults.
  void SetUp() override {
    ResetSmItgForTest();
    ports.decision.ba_opt_action = 1;
    ports.egoVehicle.MotionState = 3;
  }

  SMMainObjects objects;
  FakePorts ports;
};

// At counter 0 the cycle only initialises: there is no ReadAll, all 25 fields handed over are
// zero, the model stays inactive, and the counter becomes 1.
TEST_F(SmCycleTest, FirstCycleOnlyInitialisesAndHandsOverTheAllZeroDecision) {
  runSMCycle(objects, ports);

  EXPECT_EQ(ports.calls, std::vector<std::string>{"HandOver"});
  ASSERT_EQ(ports.handedOver.size(), 1U);
  EXPECT_EQ(Values(ports.handedOver[0]), std::vector<double>(25, 0.0));
  EXPECT_EQ(SM_Itg_DW.is_active_c27_SM_Itg, 0);
  EXPECT_EQ(SM_Itg_U.DC_OptAction_In, 0.0);
  EXPECT_EQ(SM_Itg_Y.SeltDistLvl, 0.0);
  EXPECT_EQ(objects.SM_run_counter, 1U);
}

TEST_F(SmCycleTest, SecondCycleReadsMapsStepsOnceAndHandsOverTheMappedDecision) {
  runSMCycle(objects, ports);
  runSMCycle(objects, ports);

  EXPECT_EQ(ports.calls, (std::vector<std::string>{"HandOver", "ReadAll", "HandOver"}));
  ASSERT_EQ(ports.modelActiveAtRead.size(), 1U);
  // A flag of 0 at read time means ReadAll ran before the step in the same cycle.
  EXPECT_EQ(ports.modelActiveAtRead[0], 0) << "the model stepped before the ports were read";
  // ba_opt_action 1 maps to 1.0. MotionState 3 maps to a standstill input of 1.0.
  EXPECT_EQ(SM_Itg_U.DC_OptAction_In, 1.0);
  EXPECT_EQ(SM_Itg_U.vehicleStandStill_In, 1.0);
  EXPECT_EQ(SM_Itg_DW.is_On, 3) << "exactly one step activates the chart into Fail";
  ASSERT_EQ(ports.handedOver.size(), 2U);
  const dpc::SM4Decision& sent = ports.handedOver[1];
  EXPECT_EQ(sent.sm_seltdistlvl, 1);
  EXPECT_EQ(sent.sm_speedlimit01, 40);
  EXPECT_EQ(sent.sm_speedlimit02, 40);
  EXPECT_EQ(sent.sm_controlwaypoint_offset01, 20000.0F);
  EXPECT_EQ(sent.sm_controlwaypoint_offset02, 10000.0F);
  EXPECT_EQ(Values(sent), Values(objects.provide));
  EXPECT_EQ(objects.SM_run_counter, 2U);
}

TEST_F(SmCycleTest, CounterWrapsAndTheCycleAtZeroOnlyInitialisesAgain) {
  // At UINT32_MAX the cycle reads and steps, then the counter wraps to 0. The next cycle, at 0,
  // only initialises: it hands over the same values again and leaves the model state as it was
  // after the step. The third cycle steps again, so UnitDelay1_DSTATE doubles.
  objects.SM_run_counter = UINT32_MAX;

  runSMCycle(objects, ports);
  EXPECT_EQ(objects.SM_run_counter, 0U);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"ReadAll", "HandOver"}));
  const DW_SM_Itg_T afterStep = SM_Itg_DW;

  runSMCycle(objects, ports);
  EXPECT_EQ(objects.SM_run_counter, 1U);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"ReadAll", "HandOver", "HandOver"}));
  ASSERT_EQ(ports.handedOver.size(), 2U);
  EXPECT_EQ(Values(ports.handedOver[1]), Values(ports.handedOver[0]));
  EXPECT_EQ(SM_Itg_DW.is_On, afterStep.is_On);
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, afterStep.UnitDelay1_DSTATE);

  runSMCycle(objects, ports);
  EXPECT_EQ(objects.SM_run_counter, 2U);
  EXPECT_EQ(ports.calls.size(), 5U);
  EXPECT_EQ(ports.calls[3], "ReadAll");
  EXPECT_EQ(SM_Itg_DW.UnitDelay1_DSTATE, afterStep.UnitDelay1_DSTATE * 2) << "the model stepped again";
}

TEST_F(SmCycleTest, EveryCycleLogsTheDecisionItHandedOver) {
  const TempDir dir;
  const auto file = dir / "cycle.csv";
  // The log file is created and the window start set to the current time before any cycle runs, so
  // every cycle writes one line.
  ASSERT_TRUE(objects.SMLogFile.create(file.string()));
  objects.SM_dataLoggingTimerStart = getCurrentTimeStamp();

  for (int i = 0; i < 3; ++i) runSMCycle(objects, ports);

  const std::vector<std::string> lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), 3U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::string> columns = SplitColumns(lines[i]);
    // Each line has 190 columns. The 25 handed-over fields are columns 166 to 190, which are
    // indexes 165 to 189.
    ASSERT_EQ(columns.size(), 190U);
    const std::vector<double> sent = Values(ports.handedOver[i]);
    for (std::size_t field = 0; field < sent.size(); ++field) {
      SCOPED_TRACE(field);
      EXPECT_EQ(std::stod(columns[165 + field]), sent[field]);
    }
  }
  // The first line shows the constructed defaults and the untouched model.
  const std::vector<std::string> first = SplitColumns(lines[0]);
  // The first cycle only initialises, so every column from 2 to 190 shows 0. Column 1 is not
  // checked.
  for (std::size_t column = 2; column <= 190; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(first[column - 1], "0");
  }
  // Index 46 is column 47, among the model columns 2 to 53. It is read from the second line, the
  // first one written after a step.
  EXPECT_EQ(SplitColumns(lines[1])[46], "1.2");  // SeltDistLvl after the first step
}

}  // namespace

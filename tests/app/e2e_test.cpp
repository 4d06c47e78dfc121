// End to end in one process over the in-process binding: a peer offers
// instance "1" and sends the decision and ego-vehicle messages; the real
// ports, the cycle and the model turn them into dpc::SM4Decision samples on
// instance "3" and into CSV lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SMApplication.h"
#include "SMCycle.h"
#include "SMDataLog.h"
#include "SM_Itg.h"
#include "ara/log/testing/capturing_sink.h"
#include "peer_messages.h"
#include "test_support/files.h"
#include "wrapper_test_support.h"

namespace {

using tavrin::ap::sample::DPCService;

// Splits on commas with getline, so an empty line gives no values and a trailing comma adds no
// empty last field ("a,b," gives two values).
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> values;
  std::stringstream in(line);
  std::string value;
  while (std::getline(in, value, ',')) {
    values.push_back(value);
  }
  return values;
}

// Reads each line of `path` without its newline; a file that cannot be opened gives an empty
// vector.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Each model output with the field of dpc::SM4Decision it goes to; `eightBit`
// fields take the output truncated toward zero, the others as float.
struct OutputRow {
  // Shown in SCOPED_TRACE so a failing comparison names the model output.
  const char* name;
  // Member of the model's output struct, read from each cycle's copy of SM_Itg_Y.
  real_T ExtY_SM_Itg_T::*output;
  // Reads the matching dpc::SM4Decision field as a double, so integer and float fields compare
  // alike.
  std::function<double(const dpc::SM4Decision&)> field;
  bool eightBit;
};

// Built once on first call. The two offset rows are crossed: spdLimitOffset02 is checked against
// sm_controlwaypoint_offset01, and spdLimitOffset01 against sm_controlwaypoint_offset02.
const std::vector<OutputRow>& OutputRows() {
  static const std::vector<OutputRow> rows = {
      {"Lfcmfrtavlbhvr", &ExtY_SM_Itg_T::Lfcmfrtavlbhvr, [](const dpc::SM4Decision& m) { return m.sm_lfcmfrtavlbhvr; },
       true},
      {"Lcpavlbhvr", &ExtY_SM_Itg_T::Lcpavlbhvr, [](const dpc::SM4Decision& m) { return m.sm_lcpavlbhvr; }, true},
      {"Lcavlbhvr", &ExtY_SM_Itg_T::Lcavlbhvr, [](const dpc::SM4Decision& m) { return m.sm_lcavlbhvr; }, true},
      {"LatActvFunc", &ExtY_SM_Itg_T::LatActvFunc, [](const dpc::SM4Decision& m) { return m.sm_latactvfunc; }, true},
      {"DrvMd", &ExtY_SM_Itg_T::DrvMd, [](const dpc::SM4Decision& m) { return m.sm_drvmd; }, true},
      {"IndctDrct", &ExtY_SM_Itg_T::IndctDrct, [](const dpc::SM4Decision& m) { return m.sm_drvr_indctdrct; }, true},
      {"DrvSetSpd", &ExtY_SM_Itg_T::DrvSetSpd, [](const dpc::SM4Decision& m) { return m.sm_drvrsetspd; }, false},
      {"SeltDistLvl", &ExtY_SM_Itg_T::SeltDistLvl, [](const dpc::SM4Decision& m) { return m.sm_seltdistlvl; }, true},
      {"spdLimitid01", &ExtY_SM_Itg_T::spdLimitid01, [](const dpc::SM4Decision& m) { return m.sm_spdlmtid01; }, true},
      {"spdLimitid02", &ExtY_SM_Itg_T::spdLimitid02, [](const dpc::SM4Decision& m) { return m.sm_spdlmtid02; }, true},
      {"spdLimit01", &ExtY_SM_Itg_T::spdLimit01, [](const dpc::SM4Decision& m) { return m.sm_speedlimit01; }, true},
      {"spdLimit02", &ExtY_SM_Itg_T::spdLimit02, [](const dpc::SM4Decision& m) { return m.sm_speedlimit02; }, true},
      {"spdLimitOffset02", &ExtY_SM_Itg_T::spdLimitOffset02,
       [](const dpc::SM4Decision& m) { return m.sm_controlwaypoint_offset01; }, false},
      {"spdLimitOffset01", &ExtY_SM_Itg_T::spdLimitOffset01,
       [](const dpc::SM4Decision& m) { return m.sm_controlwaypoint_offset02; }, false},
  };
  return rows;
}

// Converts a model output the way the sample field holds it. With eightBit, 3.7 truncates to 3,
// becomes uint8_t 3, then 3.0. Otherwise the value is rounded to float precision, so 0.1 becomes
// about 0.100000001 and still equals the float read back from the sample.
double Expected(const OutputRow& row, const ExtY_SM_Itg_T& outputs) {
  const real_T value = outputs.*(row.output);
  return row.eightBit ? static_cast<double>(static_cast<uint8_t>(std::trunc(value)))
                      : static_cast<double>(static_cast<float>(value));
}

TEST(EndToEndTest, ReceivedMessagesDriveTheModelAndItsDecisionIsSentOnInstanceThree) {
  // Captures log lines, so the loop below can wait for each port's "Created Proxy for:" message.
  ara::log::testing::ScopedLogCapture capture;
  tavrin::ap::sample::skeleton::DPCServiceSkeleton peer(ara::com::InstanceIdentifier("1"),
                                                        ara::com::MethodCallProcessingMode::kEvent);
  // The ports look for the peer on instance "1".
  peer.OfferService();
  tavrin::ap::sample::proxy::DPCServiceProxy listener(
      ara::com::HandleType(DPCService::ServiceIdentifier, ara::com::InstanceIdentifier("3")));
  // A queue of 10 holds all three samples the cycles send.
  listener.SM4DecisionEvent.Subscribe(10U);

  SMMainObjects objects;
  const test_support::TempDir dir("dpc_e2e_");
  const std::string csvPath = dir.Path() + "/SMLogFile.csv";
  // The file must exist before the cycles, which append one CSV line each.
  ASSERT_TRUE(objects.SMLogFile.create(csvPath));
  objects.SM_dataLoggingTimerStart = getCurrentTimeStamp();
  GeneralWrapper gw(wrapper_test::TestLog());
  SMPorts ports(gw);
  // The events are sent only after both ports have logged their proxy.
  for (const char* port : {"dpc_sm/dpc_sm/DM2SMRPort", "dpc_sm/dpc_sm/VED2SMRPort"}) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(wrapper_test::WaitUntil([&] {
      const auto texts = capture.Sink().Texts();
      return std::find(texts.begin(), texts.end(), std::string("Created Proxy for: ") + port) != texts.end();
    }));
  }

  const dpc::Decision4SM decision = peer_messages::Decision();
  const dpc::VED4DPC ego = peer_messages::Ego();
  peer.Decision4SMEvent.Send(decision);
  peer.VED4DPCEvent.Send(ego);
  // Checks one field of each message to confirm the wrapper holds the data before any cycle runs.
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    dpc::Decision4SM d;
    dpc::VED4DPC v;
    gw._DM2SM_SubWrapper.s.GetData(d);
    gw._VED2SM_SubWrapper.s.GetData(v);
    return d.ba_elk_tgt_id == decision.ba_elk_tgt_id && v.MotionState == ego.MotionState;
  }));

  std::vector<ExtY_SM_Itg_T> outputsPerCycle;
  // SM_Itg_Y is overwritten by every cycle, so each cycle's outputs are copied for comparison
  // afterwards.
  for (int cycle = 0; cycle < 3; ++cycle) {
    runSMCycle(objects, ports);
    outputsPerCycle.push_back(SM_Itg_Y);
  }
  objects.SMLogFile.close();

  std::vector<dpc::SM4Decision> received;
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    listener.SM4DecisionEvent.GetNewSamples(
        [&](ara::com::SamplePtr<const dpc::SM4Decision> sample) { received.push_back(*sample); });
    return received.size() >= outputsPerCycle.size();
  }));
  // Exactly three samples: one per cycle and no more.
  ASSERT_EQ(received.size(), 3U);
  // The first cycle only initialises the model and sends the all-zero decision.
  EXPECT_EQ(wrapper_test::RecordText(received[0]), wrapper_test::RecordText(dpc::SM4Decision{}));
  EXPECT_DOUBLE_EQ(SM_Itg_U.DC_OptAction_In, 2.0);
  EXPECT_DOUBLE_EQ(SM_Itg_U.vehicleStandStill_In, 1.0);
  // Cycle 0 is skipped because it sent the all-zero decision. For later cycles, every mapped field
  // must equal its converted model output. Zeroing those fields must then leave a default sample,
  // so no other field was set.
  for (std::size_t cycle = 1; cycle < received.size(); ++cycle) {
    for (const auto& row : OutputRows()) {
      SCOPED_TRACE(std::string(row.name) + " in cycle " + std::to_string(cycle));
      EXPECT_EQ(row.field(received[cycle]), Expected(row, outputsPerCycle[cycle]));
    }
    dpc::SM4Decision unmapped = received[cycle];
    unmapped.sm_lfcmfrtavlbhvr = unmapped.sm_lcpavlbhvr = unmapped.sm_lcavlbhvr = unmapped.sm_latactvfunc = 0U;
    unmapped.sm_drvmd = unmapped.sm_drvr_indctdrct = unmapped.sm_seltdistlvl = 0U;
    unmapped.sm_spdlmtid01 = unmapped.sm_spdlmtid02 = unmapped.sm_speedlimit01 = unmapped.sm_speedlimit02 = 0U;
    unmapped.sm_drvrsetspd = unmapped.sm_controlwaypoint_offset01 = unmapped.sm_controlwaypoint_offset02 = 0.0F;
    EXPECT_EQ(wrapper_test::RecordText(unmapped), wrapper_test::RecordText(dpc::SM4Decision{}));
  }
  // The last sample sent is the decision the cycle kept in `objects`.
  EXPECT_EQ(wrapper_test::RecordText(received.back()), wrapper_test::RecordText(objects.provide));

  // One line per cycle; the third line reflects the peer's messages, whose values come from
  // peer_messages.
  const auto lines = ReadLines(csvPath);
  ASSERT_EQ(lines.size(), 3U);
  const auto values = SplitCsv(lines[2]);
  ASSERT_EQ(values.size(), peer_messages::kCsvValues);
  EXPECT_EQ(values[peer_messages::kCsvTargetId], "4242");
  EXPECT_EQ(values[peer_messages::kCsvOptAction], "2");
  EXPECT_EQ(values[peer_messages::kCsvLongitudinalVelocity], "12.5");
  EXPECT_EQ(values[peer_messages::kCsvMotionState], "3");
  // This column of the sent decision must match sm_drvmd of the third sample.
  EXPECT_EQ(values[peer_messages::kCsvSentDecision + 10], std::to_string(received[2].sm_drvmd));
}

}  // namespace

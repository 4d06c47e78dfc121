// Tests of the test publisher's loop body: the counter and the samples it
// sends, across the 8-bit and the 16-bit wrap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "ara/com/testing/test_binding.h"
#include "ara/log/logging.h"
#include "int_test.h"
#include "wrapper_test_support.h"

namespace {

class SetupTestLoopTest : public ::testing::Test {
 protected:
  SetupTestLoopTest() : sut("dpc_sm/dpc_sm/SM2DecisionPPort", wrapper_test::TestLog()) {
    sut.Init();
    // Subscribe keeps at most ten samples, which is why the wrap test below can only check the
    // last ten publishes.
    consumer.SM4DecisionEvent.Subscribe(10U);
  }

  // The first field of every sample the consumer has received so far.
  std::vector<int> Received() {
    // Each call drains only the samples that arrived since the previous drain, so repeated calls
    // accumulate nothing twice.
    std::vector<int> values;
    consumer.SM4DecisionEvent.GetNewSamples(
        [&](ara::com::SamplePtr<const dpc::SM4Decision> sample) { values.push_back(sample->sm_lfcmfrtavlbhvr); });
    return values;
  }

  ara::com::testing::TestBinding platform;
  ara::log::testing::ScopedLogCapture capture;
  SM_SM2Decision_PubWrapper sut;
  tavrin::ap::sample::proxy::DPCServiceProxy consumer{
      ara::com::HandleType(tavrin::ap::sample::DPCService::ServiceIdentifier, ara::com::InstanceIdentifier("3"))};
  dpc::SM4Decision data;
  uint16_t counter = 0U;
};

TEST_F(SetupTestLoopTest, FirstPublishCarriesOneAndOtherwiseZeros) {
  // The helper publishes once and advances the counter it is passed; the expectations below show
  // the counter going from 0 to 1 and the first field taking that value.
  setup_test_publish_next(sut, data, counter);

  dpc::SM4Decision expected;
  expected.sm_lfcmfrtavlbhvr = 1U;
  std::vector<std::string> received;
  // Delivery is awaited by polling; the ASSERT ends the test if no sample ever arrives.
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    consumer.SM4DecisionEvent.GetNewSamples([&](ara::com::SamplePtr<const dpc::SM4Decision> sample) {
      received.push_back(wrapper_test::RecordText(*sample));
    });
    return !received.empty();
  }));
  // Whole-record text is compared, so every field other than the first must still equal a
  // default-constructed record.
  EXPECT_THAT(received, ::testing::ElementsAre(wrapper_test::RecordText(expected)));
  EXPECT_EQ(counter, 1U);
}

TEST_F(SetupTestLoopTest, CounterWrapsAt256InTheFieldAndAt65536InTheCounter) {
  // Publish number -> {first field, counter} after that publish.
  const std::map<uint32_t, std::pair<int, int>> checks = {
      {1U, {1, 1}},     {2U, {2, 2}},           {255U, {255, 255}}, {256U, {0, 256}},
      {257U, {1, 257}}, {65535U, {255, 65535}}, {65536U, {0, 0}},   {65537U, {1, 1}},
  };
  // Publish 65536 traces as: counter 65535 plus one wraps the uint16_t to 0, and the field is 0;
  // at publish 256 the counter is 256 but the field has already wrapped to 0.
  for (uint32_t publish = 1U; publish <= 65537U; ++publish) {
    setup_test_publish_next(sut, data, counter);
    const auto check = checks.find(publish);
    if (check != checks.end()) {
      SCOPED_TRACE(publish);
      EXPECT_EQ(data.sm_lfcmfrtavlbhvr, check->second.first);
      EXPECT_EQ(counter, check->second.second);
    }
  }

  // One send per publish, including the ones that wrapped.
  EXPECT_EQ(platform.CountCalls("Send(2052)"), 65537U);
  // The consumer keeps the last ten samples: publishes 65528 to 65537.
  std::vector<int> received;
  ASSERT_TRUE(wrapper_test::WaitUntil([&] {
    for (int value : Received()) {
      received.push_back(value);
    }
    // Draining stops once the last value is 1, the field written by publish 65537.
    return !received.empty() && received.back() == 1;
  }));
  ASSERT_GE(received.size(), 10U);
  // Publishes 65528 to 65537 give fields 248 to 255, then 0 and 1 (65528 is 255 times 256 plus
  // 248).
  const std::vector<int> lastTen(received.end() - 10, received.end());
  EXPECT_THAT(lastTen, ::testing::ElementsAre(248, 249, 250, 251, 252, 253, 254, 255, 0, 1));
}

}  // namespace

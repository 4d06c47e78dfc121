// Tests of the application's start-up: the platform log set-up and the
// start-up line come before every record of the ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SMApplication.h"
#include "ara/com/testing/test_binding.h"
#include "ara/log/testing/capturing_sink.h"
#include "test_support/files.h"
#include "wrapper_test_support.h"

namespace {

TEST(StartUpTest, StartUpLineComesFirstThenTheFifteenPortsInPortTableOrder) {
  // Keep the remote back end's pipe away from a daemon of the machine.
  const test_support::TempDir pipeDir("dpc_startup_");
  setenv("DLT_PIPE_DIR", pipeDir.Path().c_str(), 1);
  ara::log::testing::ResetLoggingForTesting();
  ara::com::testing::TestBinding platform;
  ara::log::testing::ScopedLogCapture capture;

  ara::log::Logger& mainLog = startSMLogging();
  {
    GeneralWrapper gw(mainLog);

    const auto records = capture.Sink().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].appId, "DPC");
    std::vector<std::string> expected = {"info|main|Let's produce some SM data..."};
    const auto ports = wrapper_test::PortStartUpRecords();
    expected.insert(expected.end(), ports.begin(), ports.end());
    EXPECT_THAT(wrapper_test::Summaries(capture.Sink()), ::testing::ElementsAreArray(expected));
    for (const auto& record : records) {
      EXPECT_EQ(record.contextId, "main");
    }
  }
  ara::log::testing::ResetLoggingForTesting();
}

}  // namespace

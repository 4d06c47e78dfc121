// A "dds" binding that cannot start: the deployment file names a network
// interface this host lacks. Run with ARA_COM_CONFIG naming that file. The
// instances on the binding are refused with an error naming the file, the
// log says why, and the process goes on.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/com_error_domain.h"
#include "ara/log/testing/capturing_sink.h"
#include "com_test_support.h"

namespace {

using ::testing::HasSubstr;

// The text of the ComException that `action` throws, or "no exception".
template <typename Action>
std::string FailureOf(Action&& action) {
  try {
    action();
  } catch (const ara::com::ComException& error) {
    EXPECT_EQ(error.Error(), ara::com::ComErrc::kNetworkBindingFailure);
    return error.what();
  }
  return "no exception";
}

TEST(DdsStartFailure, InstancesAreRefusedWithAnErrorNamingTheFileAndTheLogSaysWhy) {
  ara::log::testing::ScopedLogCapture capture;
  const auto service = comtest::UniqueService();

  // Every use tries to start the binding again and fails the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const std::string failure = FailureOf([&] {
      ara::com::runtime::SkeletonAdapter sut(service, ara::com::InstanceIdentifier("1"),
                                             ara::com::MethodCallProcessingMode::kEvent);
    });

    EXPECT_THAT(failure, HasSubstr("binding \"dds\" named in " CONFIGURATION_PATH));
    EXPECT_THAT(failure, HasSubstr("cannot start"));
  }
  const std::string searchFailure = FailureOf([&] {
    ara::com::runtime::ProxyAdapter::StartFindService([](auto, auto) {}, service,
                                                      ara::core::InstanceSpecifier("test/any/Port"));
  });
  EXPECT_THAT(searchFailure, HasSubstr("cannot start"));
  std::string logged;
  for (const auto& record : capture.Sink().Records()) {
    if (record.level == ara::log::LogLevel::kError) {
      logged += record.text + "\n";
    }
  }
  EXPECT_THAT(logged, HasSubstr("cannot create domain 52"));
}

}  // namespace

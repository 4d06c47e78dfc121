// Start-up with a broken deployment configuration: run with ARA_COM_CONFIG
// naming a file that is not valid JSON (see CMakeLists.txt). Every use of the
// runtime fails loudly with the file and the fault; nothing falls back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/runtime/proxy_adapter.h"
#include "ara/com/runtime/skeleton_adapter.h"

namespace {

using ara::com::ComErrc;
using ara::com::ComException;
using ::testing::HasSubstr;

const ara::com::ServiceIdentifierType kService("/test/Startup");

std::string FailureOf(const std::function<void()>& action, ComErrc expected) {
  try {
    action();
  } catch (const ComException& error) {
    EXPECT_EQ(error.Error(), expected);
    return error.what();
  }
  return "no exception";
}

TEST(StartupWithBrokenConfiguration, EveryUseOfTheRuntimeFailsNamingTheFileAndTheFault) {
  const std::string file = BROKEN_CONFIGURATION_PATH;
  const std::vector<std::function<void()>> uses = {
      [] {
        ara::com::runtime::ProxyAdapter::StartFindService([](auto, auto) {}, kService,
                                                          ara::core::InstanceSpecifier("test/Port"));
      },
      [] {
        ara::com::runtime::SkeletonAdapter(kService, ara::com::InstanceIdentifier("3"),
                                           ara::com::MethodCallProcessingMode::kEvent);
      },
      [] {
        ara::com::runtime::ProxyAdapter(kService, ara::com::HandleType(kService, ara::com::InstanceIdentifier("1")));
      },
  };
  for (std::size_t i = 0; i < uses.size(); ++i) {
    SCOPED_TRACE("use " + std::to_string(i));

    const std::string what = FailureOf(uses[i], ComErrc::kInvalidConfiguration);

    EXPECT_THAT(what, HasSubstr("Invalid deployment configuration"));
    EXPECT_THAT(what, HasSubstr(file + ": not valid JSON"));
  }
}

}  // namespace

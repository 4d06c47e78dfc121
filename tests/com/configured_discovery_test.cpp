// Discovery and routing under a deployment configuration file (ARA_COM_CONFIG
// names the file that CMakeLists.txt writes): instance specifiers narrow what a
// search accepts, service instances pick their binding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/runtime/binding.h"
#include "com_test_support.h"

namespace {

using ara::com::runtime::ProxyAdapter;
using ara::core::InstanceSpecifier;
using comtest::FindRecorder;
using comtest::Provider;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Names used by the configuration file.
const ara::com::ServiceIdentifierType kMapped("/test/Mapped");
const ara::com::ServiceIdentifierType kRouted("/test/Routed");
const ara::com::ServiceIdentifierType kMisrouted("/test/Misrouted");

// Each case's expected list is what the configuration file lets that specifier accept out of the
// three offered instances; the unlisted specifier expects all three.
TEST(ConfiguredDiscovery, InstanceSpecifiersSelectTheAcceptedIdentifiers) {
  Provider one(kMapped, "1");
  Provider two(kMapped, "2");
  Provider three(kMapped, "3");
  struct Case {
    const char* specifier;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"test/port/OnlyOne", {"1"}},
      {"test/port/TwoAndThree", {"2", "3"}},
      {"test/port/Absent", {}},
      {"test/port/Unlisted", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    // A fresh recorder per case, so Last() reflects only this case's search.
    FindRecorder recorder;

    const auto handle = ProxyAdapter::StartFindService(recorder.Handler(), kMapped, InstanceSpecifier(c.specifier));

    // Read without waiting, so the first report must already have arrived before StartFindService
    // returned.
    EXPECT_EQ(recorder.Last(), c.found);
    // Stopped before the recorder leaves scope, since the handler holds a pointer to it.
    ProxyAdapter::StopFindService(handle);
  }
}

TEST(ConfiguredDiscovery, EachInstanceTravelsOverItsConfiguredBinding) {
  // Registered before the providers, so the instance the configuration routes to "second" finds
  // that binding when it is built.
  ara::com::runtime::RegisterBinding("second", ara::com::runtime::MakeInProcessBinding());
  Provider onDefault(kRouted, "1");
  Provider onSecond(kRouted, "2");
  comtest::Consumer sut(kRouted, "2");
  // Subscribed before the send, so the sample is kept for TakeAll; no wait follows, so delivery
  // must be complete by the time Send returns.
  sut.small.Subscribe(5);
  FindRecorder recorder;

  const auto handle = ProxyAdapter::StartFindService(recorder.Handler(), kRouted, InstanceSpecifier("test/port/Any"));
  onSecond.Send(22);
  sut.TakeAll();

  // The one search lists both instances although they were offered over different bindings.
  EXPECT_THAT(recorder.Last(), ElementsAre("1", "2"));
  EXPECT_THAT(sut.Received(), ElementsAre(22));
  ProxyAdapter::StopFindService(handle);
}

TEST(ConfiguredDiscovery, AnUnavailableBindingFailsNamingItAndTheFile) {
  try {
    ara::com::runtime::SkeletonAdapter sut(kMisrouted, ara::com::InstanceIdentifier("9"),
                                           ara::com::MethodCallProcessingMode::kEvent);
    FAIL() << "created on a binding that does not exist";
  } catch (const ara::com::ComException& error) {
    EXPECT_EQ(error.Error(), ara::com::ComErrc::kNetworkBindingFailure);
    // CONFIGURATION_PATH is joined with the literals around it, so it must expand to a string
    // literal.
    EXPECT_THAT(error.what(), HasSubstr("binding \"not-registered\" named in " CONFIGURATION_PATH
                                        " for /test/Misrouted instance 9 is not available"));
  }
}

}  // namespace

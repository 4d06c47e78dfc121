#include "dds_test_domain.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/dds_domain.h"
#include "test_support/files.h"

namespace comtest {
namespace {

struct DomainConfiguration {
  test_support::DdsDomain domain;
  test_support::TempDir directory{"dpc_com_dds_test_"};

  DomainConfiguration() {
    const std::string path = (directory / "deployment.json").string();
    std::ofstream(path) << "{ \"defaultBinding\": \"dds\", \"dds\": { \"domainId\": " << domain.Id() << " } }\n";
    // Read at the runtime's first use, which comes later, in a test.
    setenv("ARA_COM_CONFIG", path.c_str(), 1);
    unsetenv("CYCLONEDDS_URI");  // the platform's loopback configuration, not the environment's
  }
};

// Made before the first test; held, and its file kept, until the process ends.
DomainConfiguration& TheConfiguration() {
  static DomainConfiguration configuration;
  return configuration;
}

class DomainEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { TheConfiguration(); }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new DomainEnvironment());

}  // namespace

std::uint32_t DdsTestDomain() { return TheConfiguration().domain.Id(); }

}  // namespace comtest

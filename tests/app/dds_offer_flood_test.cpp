// dpc_sm under a flood of valid offers from a peer on Cyclone's C API alone:
// thousands of instances of DPCService, or thousands of services. dpc_sm keeps
// its bounds of them (memory stays put), reports the refusal once, and hears
// a provider that came during the flood once the flooding peer is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "dds_test_support.h"
#include "peer_messages.h"
#include "test_support/wait_until.h"

namespace {

using dds_test::CsvLineWith;
using dds_test::SampleLines;

struct Flood {
  const char* name;
  std::vector<std::string> offers;  // dpc_raw_offer_writer's arguments after the service
  const char* report;               // what dpc_sm logs once
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

// Enough offers that keeping them would cost megabytes; fewer under a
// sanitizer, where memory says nothing and each offer costs far more time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kOffers = "3000";
#else
constexpr const char* kOffers = "20000";
#endif

class DdsOfferFloodTest : public dds_test::DdsChildProcessTest, public ::testing::WithParamInterface<Flood> {};

TEST_P(DdsOfferFloodTest, DpcSmKeepsItsBoundsAndHearsAProviderThatCameDuringTheFloodOnceItIsGone) {
  const Flood& flood = GetParam();
  WriteDeployment(DeploymentPath(), "{\"dds\": {\"domainId\": " + std::to_string(Domain()) +
                                        ", \"maxInstancesPerService\": 16, \"maxOfferedInstances\": 64}}");
  // The provider keeps all it is offered, so that it hears dpc_sm through the flood.
  const auto peerDeployment = Dir() / "peer_deployment.json";
  WriteDeployment(peerDeployment, "{\"dds\": {\"domainId\": " + std::to_string(Domain()) +
                                      ", \"maxInstancesPerService\": 100000, \"maxOfferedInstances\": 100000}}");
  auto& sm = StartInDirectory("dpc_sm", {DPC_SM_PATH});
  ASSERT_TRUE(test_support::WaitUntil([&] { return !dds_test::CsvLines(Dir() / "dpc_sm").empty(); }))
      << "dpc_sm does not cycle";
  const long before = dds_test::ResidentKiB(sm.Pid());

  std::vector<std::string> argv = {DPC_RAW_OFFER_WRITER_PATH, std::to_string(Domain()),
                                   "/tavrin/ap/Service/instance/DPCService"};
  argv.insert(argv.end(), flood.offers.begin(), flood.offers.end());
  auto& writer = Start("flood", RawCycloneOptions(argv));
  // The writer prints "written" after each offer and "offered" once dpc_sm has acknowledged them all.
  ASSERT_TRUE(test_support::WaitWhileProgressing([&] { return dds_test::CountOf(writer.Output(), "offered") > 0; },
                                                 [&] { return dds_test::CountOf(writer.Output(), "written"); },
                                                 dds_test::kStepDeadline))
      << writer.Errors();
  const long after = dds_test::ResidentKiB(sm.Pid());

  // A provider of instance "1" comes during the flood: dpc_sm refuses its
  // offer (the bounds are full), though the two hear each other otherwise.
  auto& peer = Start("peer", WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "8181"}, peerDeployment));
  ASSERT_TRUE(test_support::WaitUntil([&] { return SampleLines(peer.Output()).size() >= 3U; }))
      << "the provider never heard dpc_sm" << peer.Errors();
  EXPECT_THAT(CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "8181"), ::testing::IsEmpty());

  // The flooding peer goes: its offers lapse with it, and the provider's is
  // fetched again, without the provider offering anew.
  writer.Stop(SIGKILL);
  EXPECT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "8181").empty();
  })) << "dpc_sm never heard the provider that came during the flood";

  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  // Kept, 20,000 offers took 15 MB. The sanitizers keep freed memory for a while (AddressSanitizer's
  // quarantine) or grow their own (ThreadSanitizer): no bound to check there.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(after - before, 4L * 1024) << "VmRSS " << before << " kB before, " << after << " kB after";
#endif
  const std::string log = sm.Output() + sm.Errors();
  EXPECT_EQ(dds_test::CountOf(log, flood.report), 1U) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Floods, DdsOfferFloodTest,
    ::testing::Values(Flood{"instances", {"--long", kOffers, "200"}, "offers more than 16 instances"},
                      Flood{"services", {"--services", kOffers}, "offer more than 64 instances in all"}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });

}  // namespace

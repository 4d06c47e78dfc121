// The application and its peers in processes of their own, over the "dds"
// binding on loopback: dpc_sm with dpc_test_peer (a provider killed and
// started again included), the test publisher with a listening peer, and
// dpc_sm with a client written against Cyclone DDS's C API alone. Every test runs in
// a DDS domain of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dds_test_support.h"
#include "peer_messages.h"
#include "test_support/child_process.h"
#include "test_support/dds_domain.h"
#include "test_support/files.h"
#include "test_support/report_windows.h"
#include "test_support/wait_until.h"
#include "wrapper_test_support.h"

namespace {

using dds_test::CountOf;
using dds_test::CsvLineWith;
using dds_test::DecisionFor;
using dds_test::ResidentKiB;
using dds_test::SampleLines;
using test_support::ChildOptions;

// The first value of each printed sample: sm_lfcmfrtavlbhvr, the test
// publisher's counter.
std::vector<int> Counters(const std::string& output) {
  std::vector<int> counters;
  for (const auto& values : SampleLines(output)) {
    counters.push_back(std::atoi(values.substr(0, values.find(',')).c_str()));
  }
  return counters;
}

// Whether `counters` runs up by one from its first value.
bool CountsUpByOne(const std::vector<int>& counters) {
  return std::adjacent_find(counters.begin(), counters.end(), [](int a, int b) { return b != a + 1; }) ==
         counters.end();
}

class DdsProcessTest : public dds_test::DdsChildProcessTest {};

TEST_F(DdsProcessTest, DpcSmDecidesOnAPeersMessagesAndLogsThemInItsCsv) {
  const dpc::SM4Decision expected = DecisionFor(peer_messages::Decision(), peer_messages::Ego());
  const std::string expectedText = wrapper_test::FlatValues(expected);

  StartInDirectory("dpc_sm", {DPC_SM_PATH});
  auto& peer = Start("peer", WithDeployment({DPC_TEST_PEER_PATH}));

  // The first cycle only initialises the model and sends the all-zero
  // decision; every later one sends the model's outputs.
  const std::string initial = wrapper_test::FlatValues(dpc::SM4Decision{});
  ASSERT_TRUE(test_support::WaitUntil([&] {
    const auto samples = SampleLines(peer.Output());
    return std::count(samples.begin(), samples.end(), expectedText) >= 5;
  })) << peer.Output();
  for (const auto& sample : SampleLines(peer.Output())) {
    EXPECT_THAT(sample, ::testing::AnyOf(expectedText, initial));
  }

  // dpc_sm's CSV shows the received messages, the model inputs made of them,
  // and the decision it sent.
  std::vector<std::string> line;
  // The two messages come on events of their own, found and subscribed one
  // after the other: wait for a line that holds both.
  ASSERT_TRUE(test_support::WaitUntil([&] {
    line = CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "4242");
    return !line.empty() && line[peer_messages::kCsvLongitudinalVelocity] == "12.5";
  })) << "no CSV line shows both of the peer's messages";
  EXPECT_EQ(line[peer_messages::kCsvOptAction], "2");
  EXPECT_EQ(line[peer_messages::kCsvLongitudinalVelocity], "12.5");
  EXPECT_EQ(line[peer_messages::kCsvMotionState], "3");
  EXPECT_EQ(line[peer_messages::kCsvOptActionInput], "2");
  EXPECT_EQ(line[peer_messages::kCsvStandStillInput], "1");
  std::string sent;
  for (std::size_t column = peer_messages::kCsvSentDecision; column < peer_messages::kCsvValues; ++column) {
    sent += line[column] + ",";
  }
  EXPECT_EQ(sent, expectedText);
}

TEST_F(DdsProcessTest, PeerPrintsItsOptionsOnHelpAndRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* told;  // the first line, on standard output for status 0, else on standard error
  };
  const Case cases[] = {
      {"help", {"--help"}, 0, "usage: dpc_test_peer [--listen-only] [--target-id N] [--oversize BYTES]\n"},
      {"unknown", {"--bogus"}, 2, "dpc_test_peer: unknown argument --bogus\n"},
      {"missing_value", {"--listen-only", "--target-id"}, 2, "dpc_test_peer: --target-id needs a value\n"},
      {"target_id_not_a_number",
       {"--target-id", "abc"},
       2,
       "dpc_test_peer: --target-id needs a number from 0 to 4294967295, not \"abc\"\n"},
      {"target_id_negative",
       {"--target-id", "-1"},
       2,
       "dpc_test_peer: --target-id needs a number from 0 to 4294967295, not \"-1\"\n"},
      {"target_id_out_of_range",
       {"--target-id", "4294967296"},
       2,
       "dpc_test_peer: --target-id needs a number from 0 to 4294967295, not \"4294967296\"\n"},
      {"target_id_empty",
       {"--target-id", ""},
       2,
       "dpc_test_peer: --target-id needs a number from 0 to 4294967295, not \"\"\n"},
      {"oversize_not_a_number",
       {"--oversize", "2MB"},
       2,
       "dpc_test_peer: --oversize needs a number from 1 to 268435456, not \"2MB\"\n"},
      {"oversize_zero",
       {"--oversize", "0"},
       2,
       "dpc_test_peer: --oversize needs a number from 1 to 268435456, not \"0\"\n"},
      {"oversize_out_of_range",
       {"--oversize", "268435457"},
       2,
       "dpc_test_peer: --oversize needs a number from 1 to 268435456, not \"268435457\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{DPC_TEST_PEER_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());

    auto& peer = Start(c.name, WithDeployment(argv));
    const std::optional<int> status = peer.Wait();

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << "status " << *status;
    const std::string told = c.status == 0 ? peer.Output() : peer.Errors();
    EXPECT_EQ(told.rfind(c.told, 0), 0U) << told;
    // The usage names every option.
    for (const char* option : {"--listen-only", "--target-id N", "--oversize BYTES", "--help"}) {
      EXPECT_NE(told.find(option), std::string::npos) << option;
    }
  }
}

// A program that a script starts in the background inherits SIGINT ignored;
// the two test peers stop on it all the same, withdrawing their offer.
TEST_F(DdsProcessTest, PeersStopOnSigintAlsoWhenStartedWithItIgnored) {
  struct Case {
    const char* name;
    ChildOptions options;
  };
  const Case cases[] = {
      {"dpc_test_peer", WithDeployment({DPC_TEST_PEER_PATH})},
      {"dpc_raw_client", RawCycloneOptions({DPC_RAW_CLIENT_PATH, std::to_string(Domain()), "1", "2"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options = c.options;
    const std::filesystem::path program = std::filesystem::canonical(options.argv[0]);
    // As a non-interactive shell starts a program in the background.
    options.argv.insert(options.argv.begin(), {"/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\""});
    auto& peer = Start(c.name, options);
    // Ready for it once the program runs (not the shell, nor the child before it) and SIGINT is caught by a handler
    // (dpc_raw_client) or blocked for the loop that waits for it (dpc_test_peer).
    const std::filesystem::path running = "/proc/" + std::to_string(peer.Pid()) + "/exe";
    ASSERT_TRUE(test_support::WaitUntil([&] {
      std::error_code error;
      return std::filesystem::read_symlink(running, error) == program &&
             test_support::InSignalMask(test_support::SignalMask(peer.Pid(), "SigCgt") |
                                            test_support::SignalMask(peer.Pid(), "SigBlk"),
                                        SIGINT);
    })) << peer.Errors();

    ASSERT_EQ(::kill(peer.Pid(), SIGINT), 0);
    const std::optional<int> status = peer.Wait();

    ASSERT_TRUE(status.has_value()) << "SIGINT did not stop it";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << peer.Errors();
  }
}

TEST_F(DdsProcessTest, ListeningPeerSeesTheTestPublisherCountUp) {
  auto& listener = Start("listener", WithDeployment({DPC_TEST_PEER_PATH, "--listen-only"}));
  StartInDirectory("int_test", {DPC_SM_INT_TEST_PATH});

  ASSERT_TRUE(test_support::WaitUntil([&] { return Counters(listener.Output()).size() >= 3U; })) << listener.Output();
  // It counts from 1, but events are volatile: what a new provider sends
  // before its writer has matched the listener's reader (a few milliseconds
  // after its start, far longer under sanitizers) reaches no one. From there
  // on nothing is lost, repeated or reordered, while the listener hears the
  // provider: on a starved machine the provider's 1 s lease may lapse in the
  // listener's view (it says so), and what is sent until it is heard again
  // is lost, but still nothing is repeated or reordered.
  const std::vector<int> counters = Counters(listener.Output());
  if (listener.Errors().find("instance \"3\" is no longer offered") == std::string::npos) {
    EXPECT_TRUE(CountsUpByOne(counters)) << listener.Output();
  } else {
    EXPECT_TRUE(std::is_sorted(counters.begin(), counters.end()) &&
                std::adjacent_find(counters.begin(), counters.end()) == counters.end())
        << listener.Output() << listener.Errors();
  }
}

TEST_F(DdsProcessTest, DpcSmReceivesAgainFromAProviderKilledAndStartedAgain) {
  StartInDirectory("dpc_sm", {DPC_SM_PATH});
  auto& first = Start("first_peer", WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "1111"}));
  ASSERT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "1111").empty();
  })) << "dpc_sm never received the first provider's decision message";
  first.Stop(SIGKILL);

  // The new provider of instance "1" reaches the subscriptions that dpc_sm's
  // ports made for the first one, without any call of the application.
  Start("second_peer", WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "2222"}));
  EXPECT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "2222").empty();
  })) << "dpc_sm never received the second provider's decision message";
}

TEST_F(DdsProcessTest, ClientOnCycloneCApiAloneAndDpcSmExchangeMessages) {
  const std::string expectedText =
      wrapper_test::FlatValues(DecisionFor(peer_messages::Decision(), peer_messages::Ego()));

  StartInDirectory("dpc_sm", {DPC_SM_PATH});
  auto& raw = Start("raw_client", RawCycloneOptions({DPC_RAW_CLIENT_PATH, std::to_string(Domain()), "9191", "4"}));

  ASSERT_TRUE(test_support::WaitUntil([&] {
    const auto samples = SampleLines(raw.Output());
    return std::count(samples.begin(), samples.end(), expectedText) >= 3;
  })) << raw.Output()
      << raw.Errors();
  std::vector<std::string> line;
  ASSERT_TRUE(test_support::WaitUntil([&] {
    line = CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "9191");
    return !line.empty();
  })) << "no CSV line shows the client's decision message";
  EXPECT_EQ(line[peer_messages::kCsvOptAction], "4");
  EXPECT_EQ(line[peer_messages::kCsvOptActionInput], "4");
}

TEST_F(DdsProcessTest, DpcSmDropsOverSizeSamplesAndKeepsReceivingTheGoodOnes) {
  // The peer may send samples of 1.2 MB; dpc_sm keeps the default limit of 1 MiB. Just over it: under a sanitizer
  // one costs the peer seconds, as Cyclone grows its serialisation 4 KiB at a time and the sanitizer's allocator
  // copies the whole of it each time.
  constexpr long kOversizeBytes = 1200000;
  const auto peerDeployment = Dir() / "peer_deployment.json";
  WriteDeployment(peerDeployment,
                  "{\"dds\": {\"domainId\": " + std::to_string(Domain()) + ", \"maxSampleSize\": 268435456}}");
  auto& sm = StartInDirectory("dpc_sm", {DPC_SM_PATH});
  // No drop comes before the peer starts: the log limiter's windows are counted from here.
  const test_support::ReportWindows windows;
  auto& peer =
      Start("peer",
            WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "5151", "--oversize", std::to_string(kOversizeBytes)},
                           peerDeployment));
  // The peer sends nothing else while it sends an over-size sample, which takes seconds under a sanitizer: it is
  // waited for while the peer sends them.
  const auto oversizeSent = [&] { return CountOf(peer.Output(), "sent an over-size decision"); };
  ASSERT_TRUE(test_support::WaitWhileProgressing(
      [&] { return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "5151").empty(); }, oversizeSent,
      dds_test::kStepDeadline))
      << "dpc_sm never received the peer's decision message" << peer.Errors();
  const long before = ResidentKiB(sm.Pid());

  // Four over-size samples, interleaved with forty good ones.
  ASSERT_TRUE(
      test_support::WaitWhileProgressing([&] { return oversizeSent() >= 4; }, oversizeSent, dds_test::kStepDeadline))
      << peer.Output() << peer.Errors();
  const long after = ResidentKiB(sm.Pid());
  const double sentAll = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

  // Good samples sent after them still arrive: a CSV line made later shows the good decision.
  std::vector<std::string> line;
  ASSERT_TRUE(test_support::WaitUntil([&] {
    line = CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "5151");
    return !line.empty() && std::atof(line[0].c_str()) > sentAll;
  })) << "no good decision reached dpc_sm after the over-size ones";
  EXPECT_THAT(CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId,
                          std::to_string(peer_messages::kOversizeTargetId)),
              ::testing::IsEmpty())
      << "an over-size sample reached the application";
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  // Dropped on receipt, they cost next to nothing: the process grows by less than one of them. Measured: some
  // 40 kB, against some 10 MB when dpc_sm accepts and stores them. Checked in the normal build only: under a
  // sanitizer the resident size grows with every allocation made meanwhile, kept or freed (AddressSanitizer holds
  // freed blocks in a quarantine of up to 256 MB, ThreadSanitizer's memory grows by tens of megabytes for seconds
  // after the start), so there it says how long the test took, not what dpc_sm keeps.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT((after - before) * 1024, kOversizeBytes) << "VmRSS " << before << " kB before, " << after << " kB after";
#endif
  // Cyclone reports each drop; the log limiter summarises them (without it, one line each).
  const std::string log = sm.Output() + sm.Errors();
  EXPECT_GE(CountOf(log, "oversize"), 1U) << log;
  EXPECT_LE(CountOf(log, "oversize"), windows.MostLinesOfAKind()) << log;
}

TEST_F(DdsProcessTest, DpcSmDropsAFloodOfLongOfferIdentifiersAndStillFindsANewPeer) {
  auto& sm = StartInDirectory("dpc_sm", {DPC_SM_PATH});
  ASSERT_TRUE(test_support::WaitUntil([&] { return !dds_test::CsvLines(Dir() / "dpc_sm").empty(); }))
      << "dpc_sm does not cycle";
  const long before = ResidentKiB(sm.Pid());
  const std::size_t linesBefore = CountOf(sm.Output() + sm.Errors(), "\n");

  // 256 offers of DPCService whose instance identifiers are 1,000,000 bytes
  // each, every sample under dpc_sm's limit of 1 MiB. The writer prints
  // "written" after each (it goes at the pace at which dpc_sm takes them, tens
  // of seconds in all under a sanitizer on a loaded machine) and "offered"
  // once dpc_sm has acknowledged them all.
  const ChildOptions flood = RawCycloneOptions({DPC_RAW_OFFER_WRITER_PATH, std::to_string(Domain()),
                                                "/tavrin/ap/Service/instance/DPCService", "--long", "256", "1000000"});
  // No drop comes before the flood: the log limiter's windows are counted from here.
  const test_support::ReportWindows windows;
  auto& writer = Start("flood", flood);
  ASSERT_TRUE(test_support::WaitWhileProgressing([&] { return CountOf(writer.Output(), "offered") > 0; },
                                                 [&] { return CountOf(writer.Output(), "written"); },
                                                 dds_test::kStepDeadline))
      << writer.Errors();
  const long after = ResidentKiB(sm.Pid());

  // A provider that comes now is found and heard.
  Start("peer", WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "6161"}));
  EXPECT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "6161").empty();
  })) << "dpc_sm never received the new provider's decision message";

  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  // Kept, the identifiers took gigabytes. Dropped as they arrive, they cost
  // Cyclone's reassembly of a few of them at a time. The sanitizers keep
  // freed memory for a while (AddressSanitizer's quarantine) or grow their
  // own for seconds after the start (ThreadSanitizer): no bound to check there.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(after - before, 32L * 1024) << "VmRSS " << before << " kB before, " << after << " kB after";
#endif
  // Cyclone reports the drops; the log summarises them: the first whole, then
  // a count line per 10 s window (the flood takes seconds, tens of them under
  // a sanitizer on a loaded machine). Besides them the log grows by a few
  // lines, the found provider's among them.
  const std::string log = sm.Output() + sm.Errors();
  const std::size_t dropLines = CountOf(log, "samples of /ara/com/Offer/");
  EXPECT_GE(dropLines, 1U) << log;
  EXPECT_LE(dropLines, windows.MostLinesOfAKind()) << log;
  EXPECT_LE(CountOf(log, "\n") - linesBefore - dropLines, 39U) << log;
}

TEST_F(DdsProcessTest, ABoundOfOneInstancePerServiceStillLetsDpcSmAndItsPeerHearEachOther) {
  // Each offers one instance itself and needs the other's: its own does not count.
  WriteDeployment(DeploymentPath(),
                  "{\"dds\": {\"domainId\": " + std::to_string(Domain()) + ", \"maxInstancesPerService\": 1}}");
  StartInDirectory("dpc_sm", {DPC_SM_PATH});
  auto& peer = Start("peer", WithDeployment({DPC_TEST_PEER_PATH, "--target-id", "7171"}));

  EXPECT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "7171").empty();
  })) << "dpc_sm never received the peer's decision message";
  EXPECT_TRUE(test_support::WaitUntil([&] { return !SampleLines(peer.Output()).empty(); }))
      << "the peer never received dpc_sm's decision";
}

TEST_F(DdsProcessTest, TheHighestDomainIdWorksWithoutPortErrors) {
  // Participant indexes past 62 would give ports past 65535 in domain 232.
  const test_support::DdsDomain highest(232);
  const auto deployment = Dir() / "deployment_232.json";
  WriteDeployment(deployment, "{\"dds\": {\"domainId\": 232}}");
  auto& listener = Start("listener", WithDeployment({DPC_TEST_PEER_PATH, "--listen-only"}, deployment));
  auto& publisher = Start("int_test", WithDeployment({DPC_SM_INT_TEST_PATH}, deployment));

  // A few counts take longer than a discovery round, which would try every port.
  ASSERT_TRUE(test_support::WaitUntil([&] { return Counters(listener.Output()).size() >= 4U; })) << listener.Output();
  for (const auto* child : {&listener, &publisher}) {
    const std::string log = child->Output() + child->Errors();
    EXPECT_EQ(log.find("conn_write"), std::string::npos) << log;
    EXPECT_EQ(log.find("65536"), std::string::npos) << log;
  }
}

}  // namespace

// dpc_sm and a peer on two "machines": two network namespaces joined by a
// veth pair, made by the test (as root) with addresses of its own and removed
// at the end, whatever the outcome. Each side's deployment file names its
// interface and the peers to discover. Where namespaces cannot be made, the
// test says why and is skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dds_test_support.h"
#include "peer_messages.h"
#include "test_support/child_process.h"
#include "test_support/wait_until.h"
#include "wrapper_test_support.h"

namespace {

using dds_test::CsvLineWith;
using dds_test::SampleLines;

// Two namespaces, "dpcA<pid>" and "dpcB<pid>", with a veth pair between them
// (10.213.0.1/30 in A, 10.213.0.2/30 in B). Make() reports why it failed;
// the destructor removes what was made (the pair goes with the namespaces).
class NamespacePair {
 public:
  explicit NamespacePair(const std::filesystem::path& scratch)
      : scratch_(scratch),
        suffix_(std::to_string(getpid())),
        a_("dpcA" + suffix_),
        b_("dpcB" + suffix_),
        linkA_("dpcva" + suffix_),
        linkB_("dpcvb" + suffix_) {}

  ~NamespacePair() {
    for (const auto& name : made_) {
      Ip({"netns", "del", name});
    }
  }

  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  // Makes both namespaces and joins them; "" on success, else the failing
  // command and what it said.
  std::string Make() {
    for (const auto& name : {a_, b_}) {
      if (const std::string error = Ip({"netns", "add", name}); !error.empty()) {
        return error;
      }
      made_.push_back(name);
    }
    const std::vector<std::vector<std::string>> steps = {
        {"link", "add", linkA_, "type", "veth", "peer", "name", linkB_},
        {"link", "set", linkA_, "netns", a_},
        {"link", "set", linkB_, "netns", b_},
        {"-n", a_, "addr", "add", AddressA() + "/30", "dev", linkA_},
        {"-n", b_, "addr", "add", AddressB() + "/30", "dev", linkB_},
        {"-n", a_, "link", "set", linkA_, "up"},
        {"-n", b_, "link", "set", linkB_, "up"},
        {"-n", a_, "link", "set", "lo", "up"},
        {"-n", b_, "link", "set", "lo", "up"},
    };
    for (const auto& step : steps) {
      if (const std::string error = Ip(step); !error.empty()) {
        return error;
      }
    }
    return "";
  }

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }
  const std::string& LinkA() const { return linkA_; }
  const std::string& LinkB() const { return linkB_; }
  static std::string AddressA() { return "10.213.0.1"; }
  static std::string AddressB() { return "10.213.0.2"; }

  // `argv` run inside the namespace `name`.
  static std::vector<std::string> Inside(const std::string& name, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"ip", "netns", "exec", name});
    return argv;
  }

 private:
  // Runs ip with `arguments`; "" when it succeeded.
  std::string Ip(const std::vector<std::string>& arguments) const {
    test_support::ChildOptions options({"ip"});
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.errorPath = (scratch_ / "ip.err").string();
    test_support::ChildProcess ip;
    std::string command = "ip";
    for (const auto& argument : arguments) {
      command += " " + argument;
    }
    if (const std::string error = ip.Start(options); !error.empty()) {
      return command + ": " + error;
    }
    const auto status = ip.Wait();
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      return command + ": " + ip.Errors();
    }
    return "";
  }

  std::filesystem::path scratch_;
  std::string suffix_;
  std::string a_;
  std::string b_;
  std::string linkA_;
  std::string linkB_;
  std::vector<std::string> made_;
};

class NetworkNamespaceTest : public dds_test::DdsChildProcessTest {};

TEST_F(NetworkNamespaceTest, DpcSmAndAPeerOnTwoMachinesExchangeMessagesThroughTheirDeploymentFiles) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "making network namespaces needs root; this test runs as user " << geteuid();
  }
  NamespacePair machines(Dir().Path());
  if (const std::string error = machines.Make(); !error.empty()) {
    GTEST_SKIP() << "network namespaces cannot be made here: " << error;
  }
  const std::string peers = "[\"" + NamespacePair::AddressA() + "\", \"" + NamespacePair::AddressB() + "\"]";
  const std::string domain = std::to_string(Domain());
  WriteDeployment(Dir() / "a.json", "{\"dds\": {\"domainId\": " + domain + ", \"interfaces\": [\"" + machines.LinkA() +
                                        "\"], \"peers\": " + peers + "}}");
  WriteDeployment(Dir() / "b.json", "{\"dds\": {\"domainId\": " + domain + ", \"interfaces\": [\"" + machines.LinkB() +
                                        "\"], \"peers\": " + peers + "}}");

  std::filesystem::create_directory(Dir() / "dpc_sm");
  auto smOptions = WithDeployment(NamespacePair::Inside(machines.A(), {DPC_SM_PATH}), Dir() / "a.json");
  smOptions.workingDirectory = (Dir() / "dpc_sm").string();
  Start("dpc_sm", smOptions);
  auto& peer =
      Start("peer", WithDeployment(NamespacePair::Inside(machines.B(), {DPC_TEST_PEER_PATH}), Dir() / "b.json"));

  const std::string expected =
      wrapper_test::FlatValues(dds_test::DecisionFor(peer_messages::Decision(), peer_messages::Ego()));
  ASSERT_TRUE(test_support::WaitUntil([&] {
    const auto samples = SampleLines(peer.Output());
    return std::count(samples.begin(), samples.end(), expected) >= 3;
  })) << peer.Output()
      << peer.Errors();
  EXPECT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "4242").empty();
  })) << "no CSV line shows the peer's decision message";
}

}  // namespace

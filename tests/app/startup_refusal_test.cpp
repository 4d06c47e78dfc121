// The programs started with a setting the platform refuses (deployment file,
// DDS domain, network interface, Cyclone configuration): each says why on
// standard error and ends with status 1, not an abort (nor a report of lost
// log messages), and dpc_sm leaves no CSV file of the start behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dds_test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class StartupRefusalTest : public dds_test::DdsChildProcessTest {};

TEST_F(StartupRefusalTest, EachRefusedSettingEndsTheStartWithStatusOneAndAMessageNamingTheFault) {
  const std::string domain = std::to_string(Domain());
  struct Case {
    const char* name;
    const char* deployment;         // the file's text; nullptr: the file does not exist
    const char* cycloneUri;         // CYCLONEDDS_URI, or nullptr for none
    std::vector<std::string> told;  // what standard error says
    const char* logged;             // what the console log says, or nullptr
  };
  const std::string missingInterface =
      "{\"dds\": {\"domainId\": " + domain + ", \"interfaces\": [\"nosuchif0\"], \"peers\": [\"127.0.0.1\"]}}";
  const std::string ownDomain = "{\"dds\": {\"domainId\": " + domain + "}}";
  const std::string broadcastPeer =
      "{\"dds\": {\"domainId\": " + domain + ", \"interfaces\": [\"lo\"], \"peers\": [\"255.255.255.255\"]}}";
  const std::string remotePeerOnly = "{\"dds\": {\"domainId\": " + domain + ", \"peers\": [\"10.213.0.2\"]}}";
  // Loopback and 1022 peers: one address more than a socket filter holds.
  std::string manyPeers = "{\"dds\": {\"domainId\": " + domain + ", \"peers\": [";
  for (int peer = 0; peer < 1022; ++peer) {
    manyPeers += (peer == 0 ? "\"127.1." : ", \"127.1.") + std::to_string(peer / 250) + "." +
                 std::to_string(peer % 250 + 1) + "\"";
  }
  manyPeers += "]}}";
  const std::string longBinding = "{\"defaultBinding\": \"" + std::string(100000, 'b') + "\"}";
  const std::string longInterface =
      "{\"dds\": {\"interfaces\": [\"" + std::string(100000, 'i') + "\"], \"peers\": [\"127.0.0.1\"]}}";
  const Case cases[] = {
      {"missing_file", nullptr, nullptr, {"cannot be read: No such file or directory"}, nullptr},
      {"missing_interface",
       missingInterface.c_str(),
       nullptr,
       {"binding \"dds\"", "cannot start"},
       "nosuchif0: does not match"},
      {"domain_too_high",
       "{\"dds\": {\"domainId\": 233}}",
       nullptr,
       {"\"domainId\" must be an integer from 0 to 232"},
       nullptr},
      {"domain_negative",
       "{\"dds\": {\"domainId\": -1}}",
       nullptr,
       {"\"domainId\" must be an integer from 0 to 232"},
       nullptr},
      {"broken_cyclone_uri",
       ownDomain.c_str(),
       "<Broken",
       {"binding \"dds\"", "cannot start"},
       "CYCLONEDDS_URI is set, so Cyclone's configuration comes from it alone"},
      {"invalid_json", "{\"dds\": {\"domainId\": 1", nullptr, {"not valid JSON"}, nullptr},
      {"broadcast_peer",
       broadcastPeer.c_str(),
       nullptr,
       {"peer \"255.255.255.255\" is not a unicast address"},
       nullptr},
      {"remote_peer_without_interfaces",
       remotePeerOnly.c_str(),
       nullptr,
       {"peer \"10.213.0.2\" is not on this host's loopback, so \"peers\" needs \"interfaces\""},
       nullptr},
      {"too_many_peers_for_a_socket_filter",
       manyPeers.c_str(),
       nullptr,
       {"binding \"dds\"", "cannot start"},
       "accept: too many addresses for a socket filter (1023)"},
      {"long_binding_name",
       longBinding.c_str(),
       nullptr,
       {"binding \"bbbbbbbbbb", "...\" named in", "is not available"},
       nullptr},
      {"long_interface",
       longInterface.c_str(),
       nullptr,
       {"interface \"iiiiiiiiii", "is not an interface name (at most 15 characters"},
       nullptr},
      {"key_with_nul", "{\"k\\u0000x\": 1}", nullptr, {"unknown key \"k\\x00x\" in the top level"}, nullptr},
      {"specifier_with_nul",
       "{\"instanceSpecifiers\": {\"dpc_sm/dpc_sm/DM2SMRPort\\u0000x\": [\"1\"]}}",
       nullptr,
       {"each instance specifier \"dpc_sm/dpc_sm/DM2SMRPort\\x00x\" holds a NUL character"},
       nullptr},
      {"empty_specifier",
       "{\"instanceSpecifiers\": {\"\": [\"1\"]}}",
       nullptr,
       {"each instance specifier must be a non-empty string"},
       nullptr},
  };
  struct Program {
    const char* path;
    const char* prefix;
  };
  const Program programs[] = {{DPC_SM_PATH, "dpc_sm: cannot start: "},
                              {DPC_SM_INT_TEST_PATH, "dpc_sm_int_test: cannot start: "}};
  for (const Program& program : programs) {
    for (const Case& c : cases) {
      const std::string name = std::filesystem::path(program.path).filename().string() + "_" + c.name;
      SCOPED_TRACE(name);
      const std::filesystem::path dir = Dir() / name;
      ASSERT_TRUE(std::filesystem::create_directory(dir));
      const std::filesystem::path deployment = dir / "deployment.json";
      if (c.deployment != nullptr) {
        WriteDeployment(deployment, c.deployment);
      }
      test_support::ChildOptions options = WithDeployment({program.path}, deployment);
      options.workingDirectory = dir.string();
      if (c.cycloneUri != nullptr) {
        options.environment.push_back(std::string("CYCLONEDDS_URI=") + c.cycloneUri);
        options.unset.clear();
      }

      test_support::ChildProcess& sut = Start(name, options);
      const std::optional<int> status = sut.Wait();

      ASSERT_TRUE(status.has_value()) << "still running";
      ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
      EXPECT_EQ(WEXITSTATUS(*status), 1);
      const std::string errors = sut.Errors();
      EXPECT_THAT(errors, HasSubstr(program.prefix));
      for (const std::string& text : c.told) {
        EXPECT_THAT(errors, HasSubstr(text));
      }
      EXPECT_THAT(errors, Not(HasSubstr("terminate called")));
      std::istringstream lines(errors);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 700U) << "outside text is quoted cut short: " << line.substr(0, 200);
      }
      // What the DLT library kept for a daemon that never came goes without a report of lost messages.
      EXPECT_THAT(errors, Not(HasSubstr("Lost log messages")));
      if (c.logged != nullptr) {
        EXPECT_THAT(sut.Output(), HasSubstr(c.logged));
      }
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        left.push_back(entry.path().filename().string());
      }
      const std::vector<std::string> expected =
          c.deployment != nullptr ? std::vector<std::string>{"deployment.json"} : std::vector<std::string>{};
      EXPECT_EQ(left, expected) << "no CSV file (nor anything else) of a start that never cycled";
    }
  }
}

}  // namespace

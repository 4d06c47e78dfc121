// What the tests of processes talking over the "dds" binding share: a fixture
// that runs programs in a DDS domain of the test's own, the samples a peer
// printed, dpc_sm's CSV lines, how a child ended, a child's UDP sockets, and
// the loopback configuration a Cyclone DDS program of another supplier would
// be given.
#ifndef TESTS_APP_DDS_TEST_SUPPORT_H_
#define TESTS_APP_DDS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SMSignalMapping.h"
#include "SM_Itg.h"
#include "dpc/impl_type_sm4decision.h"
#include "peer_messages.h"
#include "test_support/child_process.h"
#include "test_support/dds_domain.h"
#include "test_support/files.h"

namespace dds_test {

// The longest one step of work of megabytes or thousands of samples may take
// (one over-size sample sent, one long offer received): seconds under a
// sanitizer, more on a loaded machine. Such work is waited for while it goes
// on (test_support::WaitWhileProgressing).
constexpr std::chrono::seconds kStepDeadline{120};

// Resident memory of process `pid` (VmRSS), in KiB; 0 when it cannot be read.
inline long ResidentKiB(pid_t pid) {
  std::istringstream status(test_support::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::atol(line.c_str() + 6);
    }
  }
  return 0;
}

// How often `what` occurs in `text`.
inline std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// What dpc_sm decides once the peer's messages have reached the model: its
// outputs for the inputs that those messages map to.
inline dpc::SM4Decision DecisionFor(const dpc::Decision4SM& decision, const dpc::VED4DPC& ego) {
  SM_Itg_initialize();
  dpc::SM4Decision provide;
  for (int cycle = 0; cycle < 3; ++cycle) {
    assignSMInputsFromBA(decision);
    assignSMInputsFromCAN(ego);
    SM_Itg_step();
    assignSMOutpusToDECISION(provide);
  }
  return provide;
}

// The values of each "SM4Decision ..." line of a peer's output, in order.
inline std::vector<std::string> SampleLines(const std::string& output) {
  const std::string tag = "SM4Decision ";
  std::vector<std::string> samples;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(tag, 0) == 0) {
      samples.push_back(line.substr(tag.size()));
    }
  }
  return samples;
}

// The values of each complete line of dpc_sm's CSV file in `directory`, in
// order; lines of another length are left out.
inline std::vector<std::vector<std::string>> CsvLines(const std::filesystem::path& directory) {
  std::vector<std::vector<std::string>> lines;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().filename().string().rfind("SMLogFile", 0) != 0) {
      continue;
    }
    std::string csv = test_support::ReadFile(entry.path());
    csv.erase(csv.find_last_of('\n') == std::string::npos ? 0 : csv.find_last_of('\n') + 1);  // a part line
    std::istringstream text(csv);
    for (std::string line; std::getline(text, line);) {
      std::vector<std::string> values;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) {
        values.push_back(field);
      }
      if (values.size() == peer_messages::kCsvValues) {
        lines.push_back(std::move(values));
      }
    }
  }
  return lines;
}

// The values of the last complete line of dpc_sm's CSV file in `directory`
// whose value in `column` is `value`; empty when there is none (yet).
inline std::vector<std::string> CsvLineWith(const std::filesystem::path& directory, std::size_t column,
                                            const std::string& value) {
  std::vector<std::string> found;
  for (auto& values : CsvLines(directory)) {
    if (values[column] == value) {
      found = std::move(values);
    }
  }
  return found;
}

// How `child` ended; "" while it runs.
inline std::string Ended(test_support::ChildProcess& child) {
  if (child.Running()) {
    return "";
  }
  const int status = child.Status().value_or(-1);
  return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                             : "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

// A UDP socket of a process (over IPv4): its port, the bytes of datagrams
// waiting in its receive queue, and the datagrams the kernel dropped at it,
// its socket filter's included.
struct UdpSocket {
  unsigned port;
  unsigned long queued;
  unsigned long drops;
};

// The UDP sockets of `pid`, from its descriptors and /proc/<pid>/net/udp.
inline std::vector<UdpSocket> UdpSocketsOf(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::vector<std::string> inodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(proc / "fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.rfind("socket:[", 0) == 0) {
      inodes.push_back(target.substr(8, target.size() - 9));
    }
  }
  std::vector<UdpSocket> sockets;
  std::ifstream table(proc / "net" / "udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
    std::istringstream fields(line);
    std::vector<std::string> values;
    for (std::string value; fields >> value;) {
      values.push_back(value);
    }
    if (values.size() >= 13 && std::find(inodes.begin(), inodes.end(), values[9]) != inodes.end()) {
      const std::string& local = values[1];
      const std::string& queues = values[4];
      sockets.push_back(UdpSocket{static_cast<unsigned>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)),
                                  std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16),
                                  std::stoul(values.back())});
    }
  }
  return sockets;
}

// Cyclone DDS on loopback only, without multicast: what a Cyclone DDS program
// of another supplier gets in CYCLONEDDS_URI. By default Cyclone would take
// the first non-loopback interface and discover by multicast; and with
// ParticipantIndex auto its default maximum allows only 10 processes per
// host, too few for tests running side by side.
inline std::string LoopbackCycloneConfiguration() {
  return "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
         "<AllowMulticast>false</AllowMulticast></General>"
         "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>20</MaxAutoParticipantIndex>"
         "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>";
}

// Runs programs of the platform in a DDS domain that no other test on the
// host uses meanwhile: each started through WithDeployment reads a deployment
// file naming that domain (and nothing else), with its log's daemon pipe in
// the test's directory. TearDown checks that no child reported a sanitizer
// fault.
class DdsChildProcessTest : public test_support::ChildProcessTest {
 protected:
  void SetUp() override {
    WriteDeployment(DeploymentPath(), "{\"dds\": {\"domainId\": " + std::to_string(Domain()) + "}}");
  }

  void TearDown() override {
    for (const auto* child : children_) {
      EXPECT_EQ(child->Errors().find("Sanitizer"), std::string::npos) << child->Errors();
    }
    test_support::ChildProcessTest::TearDown();
  }

  std::uint32_t Domain() const { return domain_.Id(); }
  std::filesystem::path DeploymentPath() const { return Dir() / "deployment.json"; }

  static void WriteDeployment(const std::filesystem::path& path, const std::string& json) {
    std::ofstream(path) << json << '\n';
  }

  // `argv` reading the deployment file `deployment` (the test's by default),
  // and no Cyclone configuration of the test's environment.
  test_support::ChildOptions WithDeployment(std::vector<std::string> argv,
                                            const std::filesystem::path& deployment = {}) const {
    test_support::ChildOptions options(std::move(argv));
    options.environment = {"ARA_COM_CONFIG=" + (deployment.empty() ? DeploymentPath() : deployment).string(),
                           "DLT_PIPE_DIR=" + Dir().Path()};
    options.unset = {"CYCLONEDDS_URI"};
    return options;
  }

  // `argv`, a program on Cyclone DDS's C API alone (built without the
  // sanitizers), with the loopback configuration
  // (LoopbackCycloneConfiguration).
  static test_support::ChildOptions RawCycloneOptions(std::vector<std::string> argv) {
    test_support::ChildOptions options(std::move(argv));
    options.environment = {"CYCLONEDDS_URI=" + LoopbackCycloneConfiguration()};
    return options;
  }

  // Starts `options` as the child `name`, checked for sanitizer reports.
  test_support::ChildProcess& Start(const std::string& name, const test_support::ChildOptions& options) {
    auto& child = StartChild(name, options);
    children_.push_back(&child);
    return child;
  }

  // Starts `argv` with the test's deployment in a working directory of its
  // own, Dir() / name (where dpc_sm writes its CSV file).
  test_support::ChildProcess& StartInDirectory(const std::string& name, std::vector<std::string> argv) {
    std::filesystem::create_directory(Dir() / name);
    test_support::ChildOptions options = WithDeployment(std::move(argv));
    options.workingDirectory = (Dir() / name).string();
    return Start(name, options);
  }

 private:
  test_support::DdsDomain domain_;
  std::vector<const test_support::ChildProcess*> children_;
};

}  // namespace dds_test

#endif  // TESTS_APP_DDS_TEST_SUPPORT_H_

// dpc_sm and a peer on two "machines": two network namespaces joined by a
// veth pair, made by the test (as root) with addresses of its own and removed
// at the end, whatever the outcome. Configured, each side's deployment file
// names its interface and the peers to discover; without configuration,
// nothing from the other machine reaches dpc_sm, not even while it starts.
// Where namespaces cannot be made, the test says why and is skipped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dds_test_support.h"
#include "peer_messages.h"
#include "test_support/child_process.h"
#include "test_support/wait_until.h"
#include "wrapper_test_support.h"

namespace {

using dds_test::CsvLineWith;
using dds_test::SampleLines;
using dds_test::UdpSocket;
using dds_test::UdpSocketsOf;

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

// Runs `action` on a thread of its own inside the namespace `name`: the
// sockets it opens belong to that namespace's network. False when the
// thread cannot enter it.
bool RunInside(const std::string& name, const std::function<void()>& action) {
  bool entered = false;
  std::thread([&] {
    const int handle = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    entered = handle >= 0 && setns(handle, CLONE_NEWNET) == 0;
    if (handle >= 0) {
      close(handle);
    }
    if (entered) {
      action();
    }
  }).join();
  return entered;
}

// A descriptor that closes itself.
struct Descriptor {
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) {
      close(fd);
    }
  }
  int fd = -1;
};

// The target id of each complete line of dpc_sm's CSV file in `directory`, in order.
std::vector<std::string> CsvTargetIds(const std::filesystem::path& directory) {
  std::vector<std::string> ids;
  for (const auto& values : dds_test::CsvLines(directory)) {
    ids.push_back(values[peer_messages::kCsvTargetId]);
  }
  return ids;
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A participant announcement cut short: an RTPS header whose GUID prefix is 12
// bytes of `fill`, and a DATA submessage of the participant announcer that
// claims 256 bytes of which 16 came. Cyclone reports each one it reads as a
// malformed packet, with a dump of the header in which the prefix shows as
// "<fill><fill>..." three times.
std::string TruncatedAnnouncement(char fill) {
  std::string datagram("RTPS\x02\x01\x01\x10", 8);
  datagram += std::string(12, fill);
  datagram += std::string("\x15\x05\x00\x01", 4);  // DATA, little endian, with data, 256 bytes to the next one
  datagram += std::string("\x00\x00\x10\x00\x00\x01\x00\xc7\x00\x01\x00\xc2\x00\x00\x00\x00", 16);
  return datagram;
}

// How the GUID prefix of a TruncatedAnnouncement(fill) shows in Cyclone's
// report: "aaaaaaaa aaaaaaaa aaaaaaaa" for 0xaa. Fills of letters only make
// reports of kinds of their own in the log's summary.
std::string PrefixInReport(char fill) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(fill));
  const std::string word = std::string(hex) + hex + hex + hex;
  return word + " " + word + " " + word;
}

// Sends `datagram` from `fd` to `address`:`port`; false when it was not sent whole.
bool SendDatagram(int fd, const std::string& address, unsigned port, const std::string& datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  return sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(datagram.size());
}

class NetworkNamespaceTest : public dds_test::DdsChildProcessTest {
 protected:
  void SetUp() override {
    dds_test::DdsChildProcessTest::SetUp();
    if (geteuid() != 0) {
      GTEST_SKIP() << "making network namespaces needs root; this test runs as user " << geteuid();
    }
    machines_ = std::make_unique<NamespacePair>(Dir().Path());
    if (const std::string error = machines_->Make(); !error.empty()) {
      GTEST_SKIP() << "network namespaces cannot be made here: " << error;
    }
  }

  // Children first: the namespaces go once nothing runs in them.
  void TearDown() override {
    dds_test::DdsChildProcessTest::TearDown();
    machines_.reset();
  }

  std::unique_ptr<NamespacePair> machines_;
};

TEST_F(NetworkNamespaceTest, DpcSmAndAPeerOnTwoMachinesExchangeMessagesThroughTheirDeploymentFiles) {
  const NamespacePair& machines = *machines_;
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

// dpc_sm without interfaces or peers configured, with a peer on its own
// machine; from the other machine, a recording of an earlier local peer's
// traffic to dpc_sm (target id 7777) replayed to dpc_sm's ports on its veth
// address, then a burst of garbage. The kernel drops every one of those
// datagrams at dpc_sm's sockets: the CSV keeps the local peer's target id
// and the log stays flat.
TEST_F(NetworkNamespaceTest, DefaultDpcSmTakesNoDatagramFromAnotherMachine) {
  const NamespacePair& machines = *machines_;
  constexpr int kGarbage = 2000;
  constexpr int kBatch = 100;  // a burst the veth queue holds whole
  const unsigned firstPort = 7400 + 250 * Domain();

  // Everything dpc_sm's machine sends on its loopback, from before the first peer starts.
  Descriptor recordingSocket;
  int& recorder = recordingSocket.fd;
  ASSERT_TRUE(RunInside(machines.A(), [&] {
    recorder = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    sockaddr_ll loopback{};
    loopback.sll_family = AF_PACKET;
    loopback.sll_protocol = htons(ETH_P_IP);
    loopback.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    const int size = 16 << 20;
    if (recorder >= 0 && (bind(recorder, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
                          setsockopt(recorder, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)) {
      close(recorder);
      recorder = -1;
    }
  }));
  ASSERT_GE(recorder, 0) << "cannot record on the loopback of " << machines.A();

  std::filesystem::create_directory(Dir() / "dpc_sm");
  auto smOptions = WithDeployment(NamespacePair::Inside(machines.A(), {DPC_SM_PATH}));
  smOptions.workingDirectory = (Dir() / "dpc_sm").string();
  auto& sm = Start("dpc_sm", smOptions);
  auto& earlier =
      Start("earlier_peer",
            WithDeployment(NamespacePair::Inside(machines.A(), {DPC_TEST_PEER_PATH, "--target-id", "7777"})));
  ASSERT_TRUE(test_support::WaitUntil([&] {
    return !CsvLineWith(Dir() / "dpc_sm", peer_messages::kCsvTargetId, "7777").empty();
  })) << "dpc_sm never received the earlier peer's decision message";
  std::vector<unsigned> smPorts;
  for (const UdpSocket& socket : UdpSocketsOf(sm.Pid())) {
    if (socket.port >= firstPort && socket.port < firstPort + 250) {
      smPorts.push_back(socket.port);
    }
  }
  ASSERT_EQ(smPorts.size(), 2U) << "dpc_sm's discovery and data sockets";
  earlier.Stop(SIGKILL);

  // The recorded datagrams to dpc_sm's ports (each seen leaving and arriving: the arrivals).
  std::vector<std::pair<unsigned, std::string>> recording;
  for (;;) {
    unsigned char packet[65536];
    sockaddr_ll from{};
    socklen_t length = sizeof from;
    const ssize_t size =
        recvfrom(recorder, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (size < 0) {
      break;
    }
    const std::size_t header = (packet[0] & 0x0fU) * 4U;
    if (from.sll_pkttype == PACKET_OUTGOING || packet[9] != IPPROTO_UDP ||
        static_cast<std::size_t>(size) < header + 8) {
      continue;
    }
    const unsigned port = packet[header + 2] * 256U + packet[header + 3];
    if (std::find(smPorts.begin(), smPorts.end(), port) != smPorts.end()) {
      recording.emplace_back(port, std::string(reinterpret_cast<char*>(packet) + header + 8, size - header - 8));
    }
  }
  ASSERT_GT(recording.size(), 10U) << "too little of the earlier peer's traffic recorded";

  Start("local_peer", WithDeployment(NamespacePair::Inside(machines.A(), {DPC_TEST_PEER_PATH, "--target-id", "1234"})));
  ASSERT_TRUE(test_support::WaitUntil([&] {
    const auto ids = CsvTargetIds(Dir() / "dpc_sm");
    return !ids.empty() && ids.back() == "1234";
  })) << "dpc_sm never received the local peer's decision message";

  Descriptor sendingSocket;
  const int& sender = sendingSocket.fd;
  ASSERT_TRUE(RunInside(machines.B(), [&] { sendingSocket.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }));
  ASSERT_GE(sender, 0);
  const auto drops = [&] {
    unsigned long total = 0;
    for (const UdpSocket& socket : UdpSocketsOf(sm.Pid())) {
      total += std::find(smPorts.begin(), smPorts.end(), socket.port) != smPorts.end() ? socket.drops : 0;
    }
    return total;
  };
  const auto sendToSm = [&](unsigned port, const std::string& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, NamespacePair::AddressA().c_str(), &to.sin_addr);
    return sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
  };

  const std::size_t logLines = LineCount(sm.Output() + sm.Errors());
  const std::size_t csvLines = CsvTargetIds(Dir() / "dpc_sm").size();
  const unsigned long dropsBefore = drops();
  unsigned long sent = 0;
  for (std::size_t at = 0; at < recording.size() + kGarbage; at += kBatch) {
    for (std::size_t each = at; each < std::min<std::size_t>(at + kBatch, recording.size() + kGarbage); ++each) {
      const bool done =
          each < recording.size()
              ? sendToSm(recording[each].first, recording[each].second)
              : sendToSm(smPorts[each % 2], std::string("RTPS\2\1\1\x10") + std::string(40, static_cast<char>(each)));
      ASSERT_TRUE(done) << "sending from " << machines.B() << " failed";
      ++sent;
    }
    ASSERT_TRUE(test_support::WaitUntil([&] { return drops() - dropsBefore >= sent; }))
        << "dpc_sm's sockets dropped " << drops() - dropsBefore << " of the " << sent << " datagrams sent so far";
  }

  // Cycles after the last datagram still show the local peer's message only.
  ASSERT_TRUE(test_support::WaitUntil([&] { return CsvTargetIds(Dir() / "dpc_sm").size() >= csvLines + 20; }));
  const auto ids = CsvTargetIds(Dir() / "dpc_sm");
  EXPECT_THAT(std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(csvLines), ids.end()),
              ::testing::Each("1234"));
  EXPECT_LE(LineCount(sm.Output() + sm.Errors()), logLines + 5) << sm.Output() << sm.Errors();
}

// dpc_sm without interfaces or peers configured, started again and again
// while a sender on the other machine sends truncated participant
// announcements to its discovery and data ports without pause, from before
// the start until both sockets have dropped some. Cyclone reports each such
// datagram it reads as malformed; none is ever read. That the log is complete
// when it is checked: once the sender stopped, a truncated announcement of
// another GUID prefix goes to each socket from dpc_sm's own machine (which it
// accepts), and the check waits for both reports, which come after anything
// that was queued before them.
TEST_F(NetworkNamespaceTest, DefaultDpcSmReadsNoDatagramFromAnotherMachineWhileItStarts) {
  const NamespacePair& machines = *machines_;
  constexpr int kStarts = 5;
  const unsigned firstPort = 7400 + 250 * Domain();
  // Participant index 0: dpc_sm is alone on its machine.
  const std::vector<unsigned> ports = {firstPort + 10, firstPort + 11};
  const std::vector<char> marks = {'\xbb', '\xcc'};  // one per port

  Descriptor sendingSocket;
  Descriptor markingSocket;
  ASSERT_TRUE(RunInside(machines.B(), [&] { sendingSocket.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }));
  ASSERT_TRUE(RunInside(machines.A(), [&] { markingSocket.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }));
  ASSERT_GE(sendingSocket.fd, 0);
  ASSERT_GE(markingSocket.fd, 0);
  const char foreignFill = '\xaa';
  const std::string foreign = TruncatedAnnouncement(foreignFill);

  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::string name = "dpc_sm_" + std::to_string(start);
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> sent{0};
    std::thread sender([&] {
      while (!stop) {
        for (const unsigned port : ports) {
          if (SendDatagram(sendingSocket.fd, NamespacePair::AddressA(), port, foreign)) {
            ++sent;
          }
        }
      }
    });
    const bool sending = test_support::WaitUntil([&] { return sent.load() >= 100; });
    std::filesystem::create_directory(Dir() / name);
    auto options = WithDeployment(NamespacePair::Inside(machines.A(), {DPC_SM_PATH}));
    options.workingDirectory = (Dir() / name).string();
    auto& sm = Start(name, options);
    const auto droppedAtBoth = [&] {
      std::size_t dropping = 0;
      for (const UdpSocket& socket : UdpSocketsOf(sm.Pid())) {
        dropping += std::find(ports.begin(), ports.end(), socket.port) != ports.end() && socket.drops > 0 ? 1 : 0;
      }
      return dropping == ports.size();
    };
    const bool dropped = sending && test_support::WaitUntil(droppedAtBoth);
    stop = true;
    sender.join();
    ASSERT_TRUE(sending) << "the sender on " << machines.B() << " sends nothing";
    ASSERT_TRUE(dropped) << "dpc_sm's discovery and data sockets never dropped the sender's datagrams\n"
                         << sm.Output() << sm.Errors();

    for (std::size_t each = 0; each < ports.size(); ++each) {
      ASSERT_TRUE(SendDatagram(markingSocket.fd, "127.0.0.1", ports[each], TruncatedAnnouncement(marks[each])));
    }
    ASSERT_TRUE(test_support::WaitUntil([&] {
      const std::string log = sm.Output() + sm.Errors();
      return std::all_of(marks.begin(), marks.end(),
                         [&](char mark) { return log.find(PrefixInReport(mark)) != std::string::npos; });
    })) << "dpc_sm did not report the truncated announcements from its own machine\n"
        << sm.Output() << sm.Errors();
    // Every report of a malformed packet is one of the two from dpc_sm's own machine.
    std::vector<std::string> foreignReports;
    std::istringstream lines(sm.Output() + sm.Errors());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("malformed") != std::string::npos && std::none_of(marks.begin(), marks.end(), [&](char mark) {
            return line.find(PrefixInReport(mark)) != std::string::npos;
          })) {
        foreignReports.push_back(line);
      }
    }
    EXPECT_THAT(foreignReports, ::testing::IsEmpty())
        << "dpc_sm read datagrams of the other machine (" << PrefixInReport(foreignFill) << ") while it started; "
        << sent.load() << " were sent";
    sm.Stop(SIGTERM);
  }
}

}  // namespace

// The socket filter that keeps the "dds" binding's sockets to loopback and
// its peers, and the guard that gives it to the sockets Cyclone DDS opens for
// a domain, as they are opened, and to no other. Datagrams travel on loopback
// only; a dropped one is seen in the receiving socket's drop count, so no test
// waits for something not to come.
#include <arpa/inet.h>
#include <dds/dds.h>
#include <dds/ddsrt/sockets.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "socket_guard.h"
#include "test_support/dds_domain.h"
#include "test_support/wait_until.h"

namespace {

using ara::com::dds::AttachSourceFilter;
using ara::com::dds::SocketGuard;
using ::testing::HasSubstr;

// A UDP socket that closes itself.
class Udp {
 public:
  explicit Udp(int family) : fd_(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0)), family_(family) {}
  // Takes over `fd`, a UDP socket of `family` (-1: none).
  Udp(int family, int fd) : fd_(fd), family_(family) {}
  ~Udp() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;

  int Fd() const { return fd_; }

  // Binds to `address` on a port the system picks; false when that fails.
  bool Bind(const std::string& address) {
    sockaddr_storage local = Address(address, 0);
    return bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }

  std::uint16_t Port() const {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(family_ == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
  }

  bool SendTo(const std::string& address, std::uint16_t port) const {
    sockaddr_storage to = Address(address, port);
    const char datagram[] = "probe";
    return sendto(fd_, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(sizeof datagram);
  }

  // Whether a datagram waits to be read.
  bool Readable() const {
    char buffer[16];
    return recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_PEEK) >= 0;
  }

  // Datagrams the kernel dropped at this socket (its filter included).
  std::uint32_t Drops() const {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, info, &length);
    return info[SK_MEMINFO_DROPS];
  }

 private:
  sockaddr_storage Address(const std::string& text, std::uint16_t port) const {
    sockaddr_storage address{};
    if (family_ == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_port = htons(port);
      inet_pton(AF_INET, text.c_str(), &in->sin_addr);
    } else {
      auto* in = reinterpret_cast<sockaddr_in6*>(&address);
      in->sin6_family = AF_INET6;
      in->sin6_port = htons(port);
      inet_pton(AF_INET6, text.c_str(), &in->sin6_addr);
    }
    return address;
  }

  int fd_;
  int family_;
};

struct FilterCase {
  const char* what;
  int family;
  std::vector<std::string> sources;  // what the filter accepts
  const char* from;                  // the sender's address
  bool accepted;
};

TEST(SourceFilter, AcceptsExactlyTheIpv4DatagramsFromItsSources) {
  const std::vector<FilterCase> cases = {
      {"the one source", AF_INET, {"127.0.0.1"}, "127.0.0.1", true},
      {"another source", AF_INET, {"127.0.0.2"}, "127.0.0.1", false},
      {"a prefix", AF_INET, {"127.0.0.0/8"}, "127.0.0.3", true},
      {"outside a prefix", AF_INET, {"127.0.1.0/24"}, "127.0.0.3", false},
      {"the second of several", AF_INET, {"10.1.2.3", "127.0.0.2"}, "127.0.0.2", true},
      {"none", AF_INET, {}, "127.0.0.1", false},
      {"IPv6 loopback", AF_INET6, {"127.0.0.0/8"}, "::1", false},
  };
  // The guard attaches the filter before the socket is bound; attached to a bound socket, it works the same.
  for (const FilterCase& each : cases) {
    for (const bool beforeBind : {true, false}) {
      SCOPED_TRACE(std::string(each.what) + (beforeBind ? ", attached before the bind" : ", attached after the bind"));
      Udp sut(each.family);
      Udp sender(each.family);
      const std::string to = each.family == AF_INET ? "127.0.0.1" : "::1";
      if (beforeBind) {
        ASSERT_EQ(AttachSourceFilter(sut.Fd(), each.sources), "");
      }
      if (!sut.Bind(to) || !sender.Bind(each.from)) {
        ASSERT_EQ(each.family, AF_INET6) << "cannot bind on IPv4 loopback";
        GTEST_SKIP() << "IPv6 loopback is not available here";
      }
      if (!beforeBind) {
        ASSERT_EQ(AttachSourceFilter(sut.Fd(), each.sources), "");
      }

      ASSERT_TRUE(sender.SendTo(to, sut.Port()));
      ASSERT_TRUE(test_support::WaitUntil([&] { return sut.Readable() || sut.Drops() > 0; }));
      EXPECT_EQ(sut.Readable(), each.accepted);
      EXPECT_EQ(sut.Drops(), each.accepted ? 0U : 1U);
    }
  }
}

TEST(SourceFilter, RefusesWhatIsNotAnIpv4AddressAndTooManyAddresses) {
  Udp sut(AF_INET);
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), {"localhost"}), HasSubstr("\"localhost\" is not an IPv4 address"));
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), {"127.0.0.0/33"}), HasSubstr("is not an IPv4 address"));
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), {"::1"}), HasSubstr("is not an IPv4 address"));
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), std::vector<std::string>(2000, "10.0.0.1")),
              HasSubstr("too many addresses"));
  EXPECT_THAT(AttachSourceFilter(-1, {"127.0.0.1"}), HasSubstr("cannot attach a socket filter"));
}

// The length of the filter attached to `fd`; 0 when there is none.
socklen_t FilterLength(int fd) {
  socklen_t length = 0;
  return getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, nullptr, &length) == 0 ? length : 0;
}

// The length of the filter that AttachSourceFilter(sources) attaches.
socklen_t FilterLengthOf(const std::vector<std::string>& sources) {
  Udp probe(AF_INET);
  EXPECT_EQ(AttachSourceFilter(probe.Fd(), sources), "");
  return FilterLength(probe.Fd());
}

std::string LoopbackConfiguration() {
  return "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
         "<AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto</ParticipantIndex>"
         "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>";
}

// The IPv4 UDP sockets of this process bound to a port from `first` on, of 250: descriptor, port.
std::vector<std::pair<int, std::uint16_t>> SocketsInPorts(std::uint16_t first) {
  std::vector<std::pair<int, std::uint16_t>> found;
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
        ntohs(local.sin_port) >= first && ntohs(local.sin_port) < first + 250) {
      found.emplace_back(fd, ntohs(local.sin_port));
    }
  }
  return found;
}

// Opens UDP sockets of every shape a program may have, from a thread of its own, once Start is called: one on the
// wildcard address in a port of the domain's range that Cyclone leaves alone, then, over and over until stopped (or
// until there are 200), one bound to 127.0.0.1 and one connected to a loopback port. All of them stay open until the
// object goes.
class ForeignSockets {
 public:
  explicit ForeignSockets(std::uint16_t domainPorts) : domainPorts_(domainPorts), thread_([this] { Run(); }) {}
  ~ForeignSockets() { Stop(); }

  void Start() { started_ = true; }
  void Stop() {
    started_ = true;
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  // Sockets opened so far; the first three are one of each shape.
  std::size_t Opened() const { return opened_.load(); }
  // Every socket opened; call after Stop.
  std::vector<int> Fds() const {
    std::vector<int> fds;
    for (const auto& each : sockets_) {
      fds.push_back(each->Fd());
    }
    return fds;
  }

 private:
  void Run() {
    while (!started_) {
      std::this_thread::yield();
    }
    auto wildcard = std::make_unique<Udp>(AF_INET);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<std::uint16_t>(domainPorts_ + 240));
    if (bind(wildcard->Fd(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      return;  // Opened() stays 0
    }
    Keep(std::move(wildcard));
    while (!stop_ && sockets_.size() < 200) {
      auto bound = std::make_unique<Udp>(AF_INET);
      bound->Bind("127.0.0.1");
      auto connected = std::make_unique<Udp>(AF_INET);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(9);
      inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
      connect(connected->Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to);
      Keep(std::move(bound));
      Keep(std::move(connected));
    }
  }
  void Keep(std::unique_ptr<Udp> socket) {
    sockets_.push_back(std::move(socket));
    ++opened_;
  }

  const std::uint16_t domainPorts_;
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> opened_{0};
  std::vector<std::unique_ptr<Udp>> sockets_;  // the thread's until it is joined
  std::thread thread_;
};

TEST(SocketGuard, TakesExactlyCyclonesSocketsOfItsDomainWhateverOtherThreadsOpenMeanwhile) {
  const test_support::DdsDomain domain;
  const auto firstPort = static_cast<std::uint16_t>(7400 + 250 * domain.Id());
  // A socket on the discovery port of participant index 0: Cyclone tries it, finds it taken and moves on to 1.
  Udp taken(AF_INET);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<std::uint16_t>(firstPort + 10));
  ASSERT_EQ(bind(taken.Fd(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  const std::vector<std::string> sources = {"127.0.0.0/8", "10.213.0.2"};
  const std::string xml = LoopbackConfiguration();
  ForeignSockets foreign(firstPort);

  SocketGuard sut(sources);
  ASSERT_EQ(sut.Fault(), "");
  // One foreign socket of each shape opened by another thread after the guard began, and more while the domain is
  // created: only the thread they were opened on tells them from Cyclone's.
  foreign.Start();
  ASSERT_TRUE(test_support::WaitUntil([&] { return foreign.Opened() >= 3; }));
  const dds_entity_t created = dds_create_domain(domain.Id(), xml.c_str());
  ASSERT_GT(created, 0) << dds_strretcode(created);
  const dds_entity_t participant = dds_create_participant(domain.Id(), nullptr, nullptr);
  ASSERT_GT(participant, 0) << dds_strretcode(participant);
  std::size_t filtered = 0;
  const std::string fault = sut.Check(domain.Id(), &filtered);
  foreign.Stop();

  EXPECT_EQ(fault, "");
  // Cyclone 0.10.2: a discovery and a data socket (participant index 1) and its transmit socket.
  EXPECT_EQ(filtered, 3U);
  const socklen_t ours = FilterLengthOf(sources);
  std::vector<std::uint16_t> filteredPorts;
  for (const auto& [fd, port] : SocketsInPorts(firstPort)) {
    if (FilterLength(fd) != 0) {
      EXPECT_EQ(FilterLength(fd), ours) << "port " << port;
      filteredPorts.push_back(port);
    }
  }
  EXPECT_THAT(filteredPorts, ::testing::UnorderedElementsAre(firstPort + 12, firstPort + 13));
  EXPECT_EQ(FilterLength(taken.Fd()), 0U);
  for (const int fd : foreign.Fds()) {
    EXPECT_EQ(FilterLength(fd), 0U) << "a foreign socket was taken";
  }
  dds_delete(created);
}

TEST(SocketGuard, GuardsOfTwoThreadsTakeTheSocketsOfTheirOwnDomainsOnly) {
  const test_support::DdsDomain first;
  const test_support::DdsDomain second;
  const std::string xml = LoopbackConfiguration();
  struct Outcome {
    dds_entity_t domain = 0;
    std::string fault = "not run";
    std::size_t filtered = 0;
  };
  const auto create = [&xml](std::uint32_t id, const std::vector<std::string>& sources, Outcome& outcome) {
    SocketGuard guard(sources);
    outcome.domain = dds_create_domain(id, xml.c_str());
    outcome.fault = guard.Check(id, &outcome.filtered);
  };
  const std::vector<std::string> firstSources = {"127.0.0.0/8"};
  const std::vector<std::string> secondSources = {"127.0.0.0/8", "10.0.0.1", "10.0.0.2"};
  Outcome a;
  Outcome b;

  std::thread other([&] { create(second.Id(), secondSources, b); });
  create(first.Id(), firstSources, a);
  other.join();

  ASSERT_GT(a.domain, 0);
  ASSERT_GT(b.domain, 0);
  EXPECT_EQ(a.fault, "");
  EXPECT_EQ(b.fault, "");
  EXPECT_EQ(a.filtered, 3U);
  EXPECT_EQ(b.filtered, 3U);
  for (const auto& [domain, sources] :
       {std::make_pair(first.Id(), firstSources), std::make_pair(second.Id(), secondSources)}) {
    SCOPED_TRACE(domain);
    const auto sockets = SocketsInPorts(static_cast<std::uint16_t>(7400 + 250 * domain));
    EXPECT_EQ(sockets.size(), 2U);
    for (const auto& socket : sockets) {
      EXPECT_EQ(FilterLength(socket.first), FilterLengthOf(sources));
    }
  }
  dds_delete(a.domain);
  dds_delete(b.domain);
}

TEST(SocketGuard, FailsWhenCycloneWasNotSeenOpeningTheDomainsSockets) {
  Udp meanwhile(AF_INET);
  ASSERT_TRUE(meanwhile.Bind("0.0.0.0"));
  {
    SocketGuard sut({"127.0.0.0/8"});
    EXPECT_THAT(sut.Check(7), HasSubstr("Cyclone was not seen opening the sockets of domain 7"));
  }
  EXPECT_EQ(FilterLength(meanwhile.Fd()), 0U);
}

// An IPv4 UDP socket opened through Cyclone's call (the binding's definition); -1 when the call fails.
int CycloneSocket() {
  ddsrt_socket_t fd = -1;
  return ddsrt_socket(&fd, AF_INET, SOCK_DGRAM, 0) == DDS_RETCODE_OK ? fd : -1;
}

TEST(SocketGuard, FiltersEachSocketOpenedOnItsThreadBeforeItIsBoundAndNoOther) {
  const std::vector<std::string> sources = {"127.0.0.2"};
  int guarded = -1;
  int onAnotherThread = -1;
  int afterCheck = -1;
  {
    SocketGuard sut(sources);
    ASSERT_EQ(sut.Fault(), "");
    guarded = CycloneSocket();
    std::thread([&] { onAnotherThread = CycloneSocket(); }).join();
    EXPECT_THAT(sut.Check(7), HasSubstr("(1 noted)"));  // no domain was created, but the one socket was seen
    afterCheck = CycloneSocket();
  }
  Udp sut(AF_INET, guarded);
  const Udp other(AF_INET, onAnotherThread);
  const Udp later(AF_INET, afterCheck);
  ASSERT_GE(sut.Fd(), 0);
  ASSERT_GE(other.Fd(), 0);
  ASSERT_GE(later.Fd(), 0);
  EXPECT_EQ(sut.Port(), 0) << "not bound yet";
  EXPECT_EQ(FilterLength(sut.Fd()), FilterLengthOf(sources));
  EXPECT_EQ(FilterLength(other.Fd()), 0U);
  EXPECT_EQ(FilterLength(later.Fd()), 0U);

  // Bound later, as Cyclone binds it, it drops what the filter does not accept.
  ASSERT_TRUE(sut.Bind("127.0.0.1"));
  Udp sender(AF_INET);
  ASSERT_TRUE(sender.Bind("127.0.0.1"));
  ASSERT_TRUE(sender.SendTo("127.0.0.1", sut.Port()));
  ASSERT_TRUE(test_support::WaitUntil([&] { return sut.Drops() > 0; }));
  EXPECT_FALSE(sut.Readable());
}

TEST(SocketGuard, WhatMakesTheFilterUnusableIsKnownBeforeAnySocketIsOpened) {
  // The kernel takes programs of at most 4096 instructions: 5 and 4 per address, so 1022 addresses (loopback and
  // 1021 peers).
  const std::vector<std::string> fits(1022, "10.0.0.1");
  const std::vector<std::string> tooMany(1023, "10.0.0.1");
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    const char* fault;
  };
  const Case cases[] = {
      {"a host name", {"127.0.0.0/8", "localhost"}, "\"localhost\" is not an IPv4 address"},
      {"one address too many", tooMany, "too many addresses for a socket filter (1023)"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const SocketGuard sut(each.sources);
    EXPECT_THAT(sut.Fault(), HasSubstr(each.fault));
  }
  // As many as one program holds: refused only where the kernel allows a socket less filter memory than this one.
  const SocketGuard largest(fits);
  EXPECT_THAT(largest.Fault(), ::testing::AnyOf("", HasSubstr("cannot attach a socket filter")));
}

TEST(SocketGuard, RefusesCycloneEverySocketWhenTheFilterIsUnusable) {
  const test_support::DdsDomain domain;
  const auto firstPort = static_cast<std::uint16_t>(7400 + 250 * domain.Id());
  const std::string xml = LoopbackConfiguration();
  dds_entity_t created = 0;
  std::string fault;
  int opened = 0;
  {
    SocketGuard sut({"127.0.0.0/8", "localhost"});
    ASSERT_THAT(sut.Fault(), HasSubstr("is not an IPv4 address"));
    opened = CycloneSocket();
    created = dds_create_domain(domain.Id(), xml.c_str());
    fault = sut.Check(domain.Id());
  }

  EXPECT_EQ(opened, -1);
  EXPECT_LT(created, 0) << "Cyclone created the domain without sockets";
  EXPECT_THAT(fault, HasSubstr("\"localhost\" is not an IPv4 address"));
  EXPECT_THAT(SocketsInPorts(firstPort), ::testing::IsEmpty()) << "a socket of the domain was left open";
  if (created > 0) {
    dds_delete(created);
  }
}

}  // namespace

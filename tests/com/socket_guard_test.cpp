// The socket filter that keeps the "dds" binding's sockets to loopback and
// its peers, and the guard that finds the sockets Cyclone DDS opens for a
// domain. Datagrams travel on loopback only; a dropped one is seen in the
// receiving socket's drop count, so no test waits for something not to come.
#include <arpa/inet.h>
#include <dds/dds.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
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

TEST(SourceFilter, AcceptsExactlyTheDatagramsFromItsSources) {
  const std::vector<FilterCase> cases = {
      {"the one source", AF_INET, {"127.0.0.1"}, "127.0.0.1", true},
      {"another source", AF_INET, {"127.0.0.2"}, "127.0.0.1", false},
      {"a prefix", AF_INET, {"127.0.0.0/8"}, "127.0.0.3", true},
      {"outside a prefix", AF_INET, {"127.0.1.0/24"}, "127.0.0.3", false},
      {"the second of several", AF_INET, {"10.1.2.3", "127.0.0.2", "::1"}, "127.0.0.2", true},
      {"an IPv6 source only", AF_INET, {"::1"}, "127.0.0.1", false},
      {"an IPv4-mapped source", AF_INET, {"::ffff:127.0.0.1"}, "127.0.0.1", true},
      {"none", AF_INET, {}, "127.0.0.1", false},
      {"IPv6 loopback", AF_INET6, {"127.0.0.0/8", "::1"}, "::1", true},
      {"IPv6, another source", AF_INET6, {"127.0.0.0/8", "::2"}, "::1", false},
  };
  for (const FilterCase& each : cases) {
    SCOPED_TRACE(each.what);
    Udp sut(each.family);
    Udp sender(each.family);
    const std::string to = each.family == AF_INET ? "127.0.0.1" : "::1";
    if (!sut.Bind(to) || !sender.Bind(each.from)) {
      ASSERT_EQ(each.family, AF_INET6) << "cannot bind on IPv4 loopback";
      GTEST_SKIP() << "IPv6 loopback is not available here";
    }
    ASSERT_EQ(AttachSourceFilter(sut.Fd(), each.sources), "");

    ASSERT_TRUE(sender.SendTo(to, sut.Port()));
    ASSERT_TRUE(test_support::WaitUntil([&] { return sut.Readable() || sut.Drops() > 0; }));
    EXPECT_EQ(sut.Readable(), each.accepted);
    EXPECT_EQ(sut.Drops(), each.accepted ? 0U : 1U);
  }
}

TEST(SourceFilter, RefusesWhatIsNotAnAddressAndTooManyAddresses) {
  Udp sut(AF_INET);
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), {"localhost"}), HasSubstr("\"localhost\" is not an IP address"));
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), {"127.0.0.0/33"}), HasSubstr("is not an IP address"));
  EXPECT_THAT(AttachSourceFilter(sut.Fd(), std::vector<std::string>(2000, "10.0.0.1")),
              HasSubstr("too many addresses"));
  EXPECT_THAT(AttachSourceFilter(-1, {"127.0.0.1"}), HasSubstr("cannot attach a socket filter"));
}

// The length of the filter attached to `fd`; 0 when there is none.
socklen_t FilterLength(int fd) {
  socklen_t length = 0;
  return getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, nullptr, &length) == 0 ? length : 0;
}

TEST(SocketGuard, FiltersTheSocketsCycloneOpensForTheDomainAndNoOther) {
  const test_support::DdsDomain domain;
  const std::uint16_t firstPort = static_cast<std::uint16_t>(7400 + 250 * domain.Id());
  const std::string xml =
      "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
      "<AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto</ParticipantIndex>"
      "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>";
  Udp before(AF_INET);
  ASSERT_TRUE(before.Bind("127.0.0.1"));

  SocketGuard sut;
  Udp unrelated(AF_INET);  // opened meanwhile, on no port of the domain
  ASSERT_TRUE(unrelated.Bind("0.0.0.0"));
  const dds_entity_t created = dds_create_domain(domain.Id(), xml.c_str());
  ASSERT_GT(created, 0) << dds_strretcode(created);
  const dds_entity_t participant = dds_create_participant(domain.Id(), nullptr, nullptr);
  ASSERT_GT(participant, 0) << dds_strretcode(participant);
  std::size_t restricted = 0;
  EXPECT_EQ(sut.Restrict(domain.Id(), {"10.213.0.2"}, &restricted), "");

  // Cyclone 0.10.2: a discovery and a data socket, and its transmit socket.
  EXPECT_EQ(restricted, 3U);
  std::size_t inRange = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET &&
        ntohs(local.sin_port) >= firstPort && ntohs(local.sin_port) < firstPort + 250) {
      ++inRange;
      EXPECT_GT(FilterLength(fd), 0U) << "port " << ntohs(local.sin_port);
    }
  }
  EXPECT_EQ(inRange, 2U);
  EXPECT_EQ(FilterLength(before.Fd()), 0U);
  EXPECT_EQ(FilterLength(unrelated.Fd()), 0U);
  dds_delete(created);
}

TEST(SocketGuard, FailsWhenNoSocketOfTheDomainWasOpened) {
  SocketGuard sut;
  EXPECT_THAT(sut.Restrict(7, {}), HasSubstr("none of its sockets of domain 7 found"));
}

}  // namespace

// Socket filters on the sockets Cyclone DDS opened for a domain.
//
// Why a BPF filter on the source address rather than SO_BINDTODEVICE "lo":
// a socket takes one device, while a configured set-up must accept loopback
// (this host's other programs) and its peers on another interface; the
// filter says both in one mechanism, leaves the route Cyclone sends on alone,
// needs no privilege on any kernel, and covers the transmit socket that
// Cyclone reads too. Accepting 127.0.0.0/8 and ::1 is accepting loopback
// only: Linux drops packets with a loopback source (and, without
// accept_local, with one of this host's addresses) that arrive on any other
// device before they reach a socket.
#include "socket_guard.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "participant_index.h"

namespace ara {
namespace com {
namespace dds {
namespace {

constexpr std::uint32_t kAccept = 0xffffffffU;  // the whole datagram
constexpr std::uint32_t kDrop = 0;
constexpr std::uint32_t kIpv4Source = 12;  // offsets in the IP header
constexpr std::uint32_t kIpv6Source = 8;

sock_filter Statement(std::uint16_t code, std::uint32_t k) { return sock_filter{code, 0, 0, k}; }
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
  return sock_filter{code, jt, jf, k};
}
// The 32-bit word at `offset` in the network header, in host order.
sock_filter LoadNetworkWord(std::uint32_t offset) {
  return Statement(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF) + offset);
}

struct Ipv4Source {
  std::uint32_t address;  // host order, masked
  std::uint32_t mask;
};

std::string SystemReason() { return std::system_category().message(errno); }

// `text` as an IPv4 address with an optional prefix length, or an IPv6
// address; false when it is neither.
bool ParseSource(const std::string& text, std::vector<Ipv4Source>& v4, std::vector<in6_addr>& v6) {
  const std::size_t slash = text.find('/');
  const std::string address = text.substr(0, slash);
  in_addr a4{};
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) {
    unsigned long prefix = 32;
    if (slash != std::string::npos) {
      const std::string digits = text.substr(slash + 1);
      if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
      }
      prefix = std::stoul(digits);
      if (prefix > 32) {
        return false;
      }
    }
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    v4.push_back(Ipv4Source{ntohl(a4.s_addr) & mask, mask});
    return true;
  }
  in6_addr a6{};
  if (slash != std::string::npos || inet_pton(AF_INET6, address.c_str(), &a6) != 1) {
    return false;
  }
  if (IN6_IS_ADDR_V4MAPPED(&a6)) {
    // Such a peer's datagrams reach a dual-stack socket as IPv4.
    std::uint32_t mapped = 0;
    std::memcpy(&mapped, &a6.s6_addr[12], sizeof mapped);
    v4.push_back(Ipv4Source{ntohl(mapped), ~std::uint32_t{0}});
  }
  v6.push_back(a6);
  return true;
}

// The program: the IP version picks a block of checks, each check accepts
// when it matches and otherwise falls through to the next, the block's end
// drops. Jumps stay short, so the number of sources is bounded only by the
// kernel's program size.
std::vector<sock_filter> Program(const std::vector<Ipv4Source>& v4, const std::vector<in6_addr>& v6) {
  std::vector<sock_filter> ipv4;
  for (const Ipv4Source& source : v4) {
    ipv4.push_back(LoadNetworkWord(kIpv4Source));
    ipv4.push_back(Statement(BPF_ALU | BPF_AND | BPF_K, source.mask));
    ipv4.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, source.address, 0, 1));
    ipv4.push_back(Statement(BPF_RET | BPF_K, kAccept));
  }
  ipv4.push_back(Statement(BPF_RET | BPF_K, kDrop));

  std::vector<sock_filter> program = {
      Statement(BPF_LD | BPF_B | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF)),
      Statement(BPF_ALU | BPF_RSH | BPF_K, 4),
      Jump(BPF_JMP | BPF_JEQ | BPF_K, 4, 1, 0),
      Statement(BPF_JMP | BPF_JA, static_cast<std::uint32_t>(ipv4.size())),
  };
  program.insert(program.end(), ipv4.begin(), ipv4.end());
  // The accumulator still holds the version here.
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, 6, 1, 0));
  program.push_back(Statement(BPF_RET | BPF_K, kDrop));
  for (const in6_addr& source : v6) {
    for (std::uint8_t word = 0; word < 4; ++word) {
      std::uint32_t value = 0;
      std::memcpy(&value, &source.s6_addr[4 * word], sizeof value);
      program.push_back(LoadNetworkWord(kIpv6Source + 4U * word));
      // On a mismatch, past the rest of this check and its accept.
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, ntohl(value), 0, static_cast<std::uint8_t>(7 - 2 * word)));
    }
    program.push_back(Statement(BPF_RET | BPF_K, kAccept));
  }
  program.push_back(Statement(BPF_RET | BPF_K, kDrop));
  return program;
}

// The process's open sockets: descriptor and inode (a descriptor closed and
// used again meanwhile is a new socket).
std::vector<std::pair<int, ino_t>> Sockets() {
  std::vector<std::pair<int, ino_t>> sockets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int fd = std::stoi(name);
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
      sockets.emplace_back(fd, status.st_ino);
    }
  }
  return sockets;
}

std::mutex& GuardMutex() {
  static std::mutex mutex;
  return mutex;
}

// The local port of a UDP socket over IPv4 or IPv6, and whether it is bound
// to a specific address; false for any other socket.
bool UdpPort(int fd, std::uint32_t& port, bool& specific) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM) {
    return false;
  }
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return false;
  }
  if (local.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&local);
    port = ntohs(in->sin_port);
    specific = in->sin_addr.s_addr != htonl(INADDR_ANY);
    return true;
  }
  if (local.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&local);
    port = ntohs(in->sin6_port);
    specific = !IN6_IS_ADDR_UNSPECIFIED(&in->sin6_addr);
    return true;
  }
  return false;
}

}  // namespace

std::string AttachSourceFilter(int socket, const std::vector<std::string>& sources) {
  std::vector<Ipv4Source> v4;
  std::vector<in6_addr> v6;
  for (const std::string& source : sources) {
    if (!ParseSource(source, v4, v6)) {
      return "\"" + source + "\" is not an IP address";
    }
  }
  std::vector<sock_filter> program = Program(v4, v6);
  if (program.size() > BPF_MAXINSNS) {
    return "too many addresses for a socket filter (" + std::to_string(sources.size()) + ")";
  }
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) != 0) {
    return "cannot attach a socket filter: " + SystemReason();
  }
  return "";
}

std::vector<std::string> AcceptedSources(const std::vector<std::string>& peers) {
  std::vector<std::string> sources = {"127.0.0.0/8", "::1"};
  sources.insert(sources.end(), peers.begin(), peers.end());
  return sources;
}

SocketGuard::SocketGuard() : serialized_(GuardMutex()), before_(Sockets()) {}

std::string SocketGuard::Restrict(std::uint32_t domainId, const std::vector<std::string>& peers,
                                  std::size_t* restricted) {
  const std::uint32_t first = kPortBase + kDomainGain * domainId;
  std::vector<int> found;
  std::size_t inRange = 0;
  for (const auto& socket : Sockets()) {
    bool known = false;
    for (const auto& old : before_) {
      known = known || old == socket;
    }
    std::uint32_t port = 0;
    bool specific = false;
    if (known || !UdpPort(socket.first, port, specific)) {
      continue;
    }
    const bool ours = port >= first && port < first + kDomainGain;
    if (ours || specific) {
      found.push_back(socket.first);
      inRange += ours ? 1 : 0;
    }
  }
  if (inRange == 0) {
    return "none of its sockets of domain " + std::to_string(domainId) + " found";
  }
  const std::vector<std::string> sources = AcceptedSources(peers);
  for (const int fd : found) {
    if (const std::string fault = AttachSourceFilter(fd, sources); !fault.empty()) {
      return fault;
    }
  }
  if (restricted != nullptr) {
    *restricted = found.size();
  }
  return "";
}

}  // namespace dds
}  // namespace com
}  // namespace ara

// Socket filters on the sockets Cyclone DDS opened for a domain.
//
// Why a BPF filter on the source address rather than SO_BINDTODEVICE "lo":
// a socket takes one device, while a configured set-up must accept loopback
// (this host's other programs) and its peers on another interface; the
// filter says both in one mechanism, leaves the route Cyclone sends on alone,
// needs no privilege on any kernel, and covers the transmit socket that
// Cyclone reads too. Accepting 127.0.0.0/8 is accepting loopback only: Linux
// drops packets with a loopback source (and, without accept_local, with one
// of this host's addresses) that arrive on any other device before they reach
// a socket.
//
// Why the sockets are noted as Cyclone opens them, rather than found among
// the process's sockets afterwards: another thread of the program may open a
// socket meanwhile, on any address and, from domain 102 on, even on a port of
// the domain's range (which then lies in Linux's ephemeral ports); only the
// call that opens it tells whose it is.
#include "socket_guard.h"

#include <arpa/inet.h>
#include <dds/ddsrt/sockets.h>
#include <dlfcn.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "participant_index.h"

namespace ara {
namespace com {
namespace dds {
namespace {

constexpr std::uint32_t kAccept = 0xffffffffU;  // the whole datagram
constexpr std::uint32_t kDrop = 0;
constexpr std::uint32_t kIpv4Source = 12;  // offset in the IP header

sock_filter Statement(std::uint16_t code, std::uint32_t k) { return sock_filter{code, 0, 0, k}; }
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
  return sock_filter{code, jt, jf, k};
}

struct Ipv4Source {
  std::uint32_t address;  // host order, masked
  std::uint32_t mask;
};

std::string SystemReason() { return std::system_category().message(errno); }

// `text` as an IPv4 address with an optional prefix length; false when it is not one.
bool ParseSource(const std::string& text, std::vector<Ipv4Source>& sources) {
  const std::size_t slash = text.find('/');
  const std::string address = text.substr(0, slash);
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    return false;
  }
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
  sources.push_back(Ipv4Source{ntohl(parsed.s_addr) & mask, mask});
  return true;
}

// The program: anything but IPv4 is dropped; then each check accepts when its
// source matches and otherwise falls through to the next; the end drops.
// Jumps stay short, so the number of sources is bounded only by the kernel's
// program size.
std::vector<sock_filter> Program(const std::vector<Ipv4Source>& sources) {
  std::vector<sock_filter> program = {
      Statement(BPF_LD | BPF_B | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF)),
      Statement(BPF_ALU | BPF_RSH | BPF_K, 4),
      Jump(BPF_JMP | BPF_JEQ | BPF_K, 4, 1, 0),
      Statement(BPF_RET | BPF_K, kDrop),
  };
  for (const Ipv4Source& source : sources) {
    program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF) + kIpv4Source));
    program.push_back(Statement(BPF_ALU | BPF_AND | BPF_K, source.mask));
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, source.address, 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, kAccept));
  }
  program.push_back(Statement(BPF_RET | BPF_K, kDrop));
  return program;
}

// The local port of a UDP socket over IPv4; false for any other socket.
bool Ipv4UdpPort(int fd, std::uint32_t& port) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) {
    return false;
  }
  port = ntohs(local.sin_port);
  return true;
}

// The guard of this thread, while one lives.
thread_local SocketGuard::Noted* tNoting = nullptr;

using SocketCall = dds_return_t (*)(ddsrt_socket_t*, int, int, int);

}  // namespace

std::string AttachSourceFilter(int socket, const std::vector<std::string>& sources) {
  std::vector<Ipv4Source> parsed;
  for (const std::string& source : sources) {
    if (!ParseSource(source, parsed)) {
      return "\"" + source + "\" is not an IPv4 address";
    }
  }
  std::vector<sock_filter> program = Program(parsed);
  if (program.size() > BPF_MAXINSNS) {
    return "too many addresses for a socket filter (" + std::to_string(sources.size()) + ")";
  }
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) != 0) {
    return "cannot attach a socket filter: " + SystemReason();
  }
  return "";
}

SocketGuard::SocketGuard() : outer_(tNoting) { tNoting = &noted_; }

SocketGuard::~SocketGuard() { tNoting = outer_; }

std::string SocketGuard::Restrict(std::uint32_t domainId, const std::vector<std::string>& sources,
                                  std::size_t* restricted) {
  tNoting = outer_;  // what opens sockets from here on is not Cyclone's domain creation
  if (noted_.lost) {
    return "a socket Cyclone opened could not be noted";
  }
  const std::uint32_t first = kPortBase + kDomainGain * domainId;
  std::vector<int> held;
  bool domainPorts = false;
  for (const auto& socket : noted_.sockets) {
    struct stat status {};
    std::uint32_t port = 0;
    // A socket Cyclone closed again (one it tried while looking for a free
    // participant index) is gone, or its descriptor is another socket now.
    if (fstat(socket.first, &status) != 0 || status.st_ino != socket.second) {
      continue;
    }
    held.push_back(socket.first);
    domainPorts = domainPorts || (Ipv4UdpPort(socket.first, port) && port >= first && port < first + kDomainGain);
  }
  if (held.empty() || !domainPorts) {
    return "Cyclone was not seen opening the sockets of domain " + std::to_string(domainId) + " (" +
           std::to_string(held.size()) + " noted)";
  }
  for (const int fd : held) {
    if (const std::string fault = AttachSourceFilter(fd, sources); !fault.empty()) {
      return fault;
    }
  }
  if (restricted != nullptr) {
    *restricted = held.size();
  }
  return "";
}

}  // namespace dds
}  // namespace com
}  // namespace ara

// Cyclone's call for opening a socket, in place of the library's (see
// SocketGuard): passes the call on and notes the socket for the guard of the
// calling thread, if any.
extern "C" dds_return_t ddsrt_socket(ddsrt_socket_t* sockptr, int domain, int type, int protocol) {
  using ara::com::dds::SocketCall;
  using ara::com::dds::tNoting;
  static const auto library = reinterpret_cast<SocketCall>(dlsym(RTLD_NEXT, "ddsrt_socket"));
  if (library == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  const dds_return_t result = library(sockptr, domain, type, protocol);
  if (result == DDS_RETCODE_OK && tNoting != nullptr) {
    struct stat status {};
    try {
      if (fstat(*sockptr, &status) != 0) {
        tNoting->lost = true;
      } else {
        tNoting->sockets.emplace_back(*sockptr, status.st_ino);
      }
    } catch (...) {
      tNoting->lost = true;  // out of memory: the guard refuses rather than leave a socket open
    }
  }
  return result;
}

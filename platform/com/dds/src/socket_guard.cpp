// Socket filters on the sockets Cyclone DDS opens for a domain.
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
// Why the filter goes on as Cyclone opens a socket: Cyclone 0.10.2
// (ddsi_udp_create_conn) opens a socket, sets its options, binds it and hands
// it to its receive threads, which read it at once; a socket receives nothing
// before it is bound, and the kernel runs a socket's filter on every datagram
// before queueing it, so a filter attached before the bind sees every
// datagram the socket ever gets. Attached after the domain exists, it would
// leave a window in which Cyclone reads whatever arrives.
//
// Why the sockets are taken as Cyclone opens them, rather than found among
// the process's sockets: another thread of the program may open a socket
// meanwhile, on any address and, from domain 102 on, even on a port of the
// domain's range (which then lies in Linux's ephemeral ports); only the call
// that opens it tells whose it is.
#include "socket_guard.h"

#include <arpa/inet.h>
#include <dds/ddsrt/sockets.h>
#include <dlfcn.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string SystemReason(int error = errno) { return std::system_category().message(error); }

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

// The program for `sources` in `program`; "" or why there is none.
std::string Compile(const std::vector<std::string>& sources, std::vector<sock_filter>& program) {
  std::vector<Ipv4Source> parsed;
  for (const std::string& source : sources) {
    if (!ParseSource(source, parsed)) {
      return "\"" + source + "\" is not an IPv4 address";
    }
  }
  program = Program(parsed);
  if (program.size() > BPF_MAXINSNS) {
    program.clear();
    return "too many addresses for a socket filter (" + std::to_string(sources.size()) + ")";
  }
  return "";
}

// Attaches `program` (not empty) to `socket`; 0 or the system's error number.
int Attach(int socket, const std::vector<sock_filter>& program) {
  sock_fprog filter{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
  return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0 ? 0 : errno;
}

std::string AttachFault(int error) { return "cannot attach a socket filter: " + SystemReason(error); }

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

// The guard of this thread, from its construction to its Check.
thread_local SocketGuard::State* tGuarding = nullptr;

using SocketCall = dds_return_t (*)(ddsrt_socket_t*, int, int, int);

}  // namespace

std::string AttachSourceFilter(int socket, const std::vector<std::string>& sources) {
  std::vector<sock_filter> program;
  if (std::string fault = Compile(sources, program); !fault.empty()) {
    return fault;
  }
  const int error = Attach(socket, program);
  return error == 0 ? "" : AttachFault(error);
}

SocketGuard::SocketGuard(const std::vector<std::string>& sources) : outer_(tGuarding) {
  state_.fault = Compile(sources, state_.program);
  if (state_.fault.empty()) {
    // The same filter on a socket of the guard's own, opened past the hook: whether the kernel takes it (its size, the
    // memory it may hold per socket) does not depend on which socket it is.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
      state_.fault = "cannot open a socket to try the socket filter on: " + SystemReason();
    } else if (const int error = Attach(probe, state_.program); error != 0) {
      state_.fault = AttachFault(error);
    }
    if (probe >= 0) {
      close(probe);
    }
  }
  if (!state_.fault.empty()) {
    state_.program.clear();
  }
  tGuarding = &state_;
}

SocketGuard::~SocketGuard() {
  if (tGuarding == &state_) {
    tGuarding = outer_;
  }
}

std::string SocketGuard::Check(std::uint32_t domainId, std::size_t* filtered) {
  if (tGuarding == &state_) {
    tGuarding = outer_;  // what opens sockets from here on is not Cyclone's domain creation
  }
  if (!state_.fault.empty()) {
    return state_.fault;
  }
  if (state_.lost) {
    return "a socket Cyclone opened could not be noted";
  }
  const std::uint32_t first = kPortBase + kDomainGain * domainId;
  std::size_t held = 0;
  bool domainPorts = false;
  for (const auto& socket : state_.sockets) {
    struct stat status {};
    std::uint32_t port = 0;
    // A socket Cyclone closed again (one it tried while looking for a free
    // participant index) is gone, or its descriptor is another socket now.
    if (fstat(socket.first, &status) != 0 || status.st_ino != socket.second) {
      continue;
    }
    ++held;
    domainPorts = domainPorts || (Ipv4UdpPort(socket.first, port) && port >= first && port < first + kDomainGain);
  }
  if (held == 0 || !domainPorts) {
    return "Cyclone was not seen opening the sockets of domain " + std::to_string(domainId) + " (" +
           std::to_string(held) + " noted)";
  }
  if (filtered != nullptr) {
    *filtered = held;
  }
  return "";
}

}  // namespace dds
}  // namespace com
}  // namespace ara

// Cyclone's call for opening a socket, in place of the library's (see
// SocketGuard): passes the call on and, while the calling thread has a guard,
// attaches the guard's filter to the new socket before handing it to Cyclone;
// a socket that cannot get it is closed again and Cyclone is refused it.
extern "C" dds_return_t ddsrt_socket(ddsrt_socket_t* sockptr, int domain, int type, int protocol) {
  using ara::com::dds::SocketCall;
  using ara::com::dds::tGuarding;
  static const auto library = reinterpret_cast<SocketCall>(dlsym(RTLD_NEXT, "ddsrt_socket"));
  if (library == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  const dds_return_t result = library(sockptr, domain, type, protocol);
  ara::com::dds::SocketGuard::State* const guard = tGuarding;
  if (result != DDS_RETCODE_OK || guard == nullptr) {
    return result;
  }
  const int fd = *sockptr;
  // An empty program: the guard's fault says why there is no filter.
  if (const int error = guard->program.empty() ? EINVAL : ara::com::dds::Attach(fd, guard->program); error != 0) {
    close(fd);
    *sockptr = DDSRT_INVALID_SOCKET;
    try {
      if (guard->fault.empty()) {
        guard->fault = ara::com::dds::AttachFault(error);
      }
    } catch (...) {
      guard->lost = true;  // out of memory: the guard's Check refuses all the same
    }
    return DDS_RETCODE_NOT_ALLOWED;
  }
  struct stat status {};
  try {
    if (fstat(fd, &status) != 0) {
      guard->lost = true;
    } else {
      guard->sockets.emplace_back(fd, status.st_ino);
    }
  } catch (...) {
    guard->lost = true;  // out of memory: the socket is filtered, but the guard's Check refuses
  }
  return result;
}

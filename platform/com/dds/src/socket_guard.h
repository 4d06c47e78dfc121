// What the "dds" binding's sockets accept: Cyclone DDS 0.10.2 binds its UDP
// sockets to the wildcard address and has no setting to bind them to an
// interface, so the binding finds the sockets Cyclone opened for its domain
// and attaches a socket filter that lets through only datagrams from
// loopback and the configured peers.
#ifndef ARA_COM_DDS_SRC_SOCKET_GUARD_H_
#define ARA_COM_DDS_SRC_SOCKET_GUARD_H_

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ara {
namespace com {
namespace dds {

// Attaches to `socket` a classic BPF filter that accepts only the IPv4 and
// IPv6 datagrams whose source address is one of `sources`: addresses
// ("10.0.0.2", "::1"), IPv4 ones with a prefix length too ("127.0.0.0/8").
// Anything else (other sources, other network protocols) is dropped by the
// kernel before the socket's owner reads it. "" on success, else the fault.
std::string AttachSourceFilter(int socket, const std::vector<std::string>& sources);

// The sources a domain's sockets accept: loopback (127.0.0.0/8 and ::1) and
// `peers`.
std::vector<std::string> AcceptedSources(const std::vector<std::string>& peers);

// Finds the sockets that Cyclone opens for a domain: construct it before the
// domain is created, call Restrict once it is. Cyclone 0.10.2 opens them all
// while creating the domain (measured: one discovery and one data socket in
// the domain's port range, bound to the wildcard address, and one transmit
// socket bound to the interface's address on a port the system picks, which
// Cyclone reads too); further participants, readers, writers and discovered
// peers open none. Guards of one process run one at a time, so two domains
// created at once never take each other's sockets.
class SocketGuard {
 public:
  SocketGuard();
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;

  // Attaches AttachSourceFilter(AcceptedSources(peers)) to the UDP sockets
  // opened since construction that are Cyclone's for `domainId`: those whose
  // port lies in the domain's range (7400 + 250 x domain, 250 ports), and
  // those bound to a specific address (its transmit sockets). "" on success;
  // the fault when there is none in the domain's range or a filter cannot be
  // attached. `restricted`, when given, receives the number of sockets.
  std::string Restrict(std::uint32_t domainId, const std::vector<std::string>& peers,
                       std::size_t* restricted = nullptr);

 private:
  std::lock_guard<std::mutex> serialized_;
  std::vector<std::pair<int, ino_t>> before_;  // the process's sockets: descriptor, inode
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_SOCKET_GUARD_H_

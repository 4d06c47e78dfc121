// What the "dds" binding's sockets accept: Cyclone DDS 0.10.2 binds its UDP
// sockets to the wildcard address and has no setting to bind them to an
// interface, so the binding takes the sockets Cyclone opens for its domain
// and attaches a socket filter that lets through only datagrams from
// loopback and the configured peers.
#ifndef ARA_COM_DDS_SRC_SOCKET_GUARD_H_
#define ARA_COM_DDS_SRC_SOCKET_GUARD_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ara {
namespace com {
namespace dds {

// Attaches to `socket` a classic BPF filter that accepts only the IPv4
// datagrams whose source address is one of `sources`: addresses ("10.0.0.2"),
// with a prefix length too ("127.0.0.0/8"). Anything else (other sources,
// other network protocols) is dropped by the kernel before the socket's owner
// reads it. "" on success, else the fault.
std::string AttachSourceFilter(int socket, const std::vector<std::string>& sources);

// Takes exactly the sockets that Cyclone opens for a domain: construct it on
// the thread that creates the domain, right before creating it, and call
// Restrict on that thread once the domain and its participant exist.
//
// How it knows them: Cyclone opens every socket through its own function
// ddsrt_socket, which libddsc calls through its PLT, so the definition in this
// binding (socket_guard.cpp) takes the library's place in every program that
// links the binding and passes each call on to the library's. While a guard
// lives, the sockets opened on its thread are noted (descriptor and inode).
// Cyclone 0.10.2 opens all of a domain's sockets on the creating thread while
// it creates the domain (measured: a discovery and a data socket in the
// domain's port range, bound to the wildcard address, and a transmit socket
// bound to the interface's address, which Cyclone reads too; sockets it
// tries and closes while looking for a free participant index; none for a
// participant, reader, writer or discovered peer). Sockets that other threads
// open meanwhile, Cyclone's for other domains included, are never taken.
class SocketGuard {
 public:
  SocketGuard();
  ~SocketGuard();
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;

  // Attaches AttachSourceFilter(sources) to every socket that Cyclone opened
  // on this thread since construction and still holds. "" on success; the
  // fault when Cyclone opened none that it still holds, none in the ports of
  // domain `domainId` (its discovery and data sockets: then the guard did not
  // see Cyclone's sockets being opened), or a filter cannot be attached.
  // `restricted`, when given, receives the number of sockets.
  std::string Restrict(std::uint32_t domainId, const std::vector<std::string>& sources,
                       std::size_t* restricted = nullptr);

  // What the guard notes; public for the hook in socket_guard.cpp.
  struct Noted {
    std::vector<std::pair<int, ino_t>> sockets;  // descriptor, inode
    bool lost = false;                           // a socket could not be noted
  };

 private:
  Noted noted_;
  Noted* outer_;  // a guard of this thread that lives around this one
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_SOCKET_GUARD_H_

// What the "dds" binding's sockets accept: Cyclone DDS 0.10.2 binds its UDP
// sockets to the wildcard address and has no setting to bind them to an
// interface, so the binding attaches to each socket Cyclone opens for its
// domain, as Cyclone opens it and before Cyclone binds it, a socket filter
// that lets through only datagrams from loopback and the configured peers.
#ifndef ARA_COM_DDS_SRC_SOCKET_GUARD_H_
#define ARA_COM_DDS_SRC_SOCKET_GUARD_H_

#include <linux/filter.h>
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

// Gives exactly the sockets that Cyclone opens for a domain the filter of
// AttachSourceFilter(sources), each before Cyclone binds it, so that no
// datagram from another source is ever queued on it. Construct it on the
// thread that creates the domain, right before creating it; create the domain
// only when its Fault() is empty, and call Check on that thread right after.
//
// How it sees them: Cyclone opens every socket through its own function
// ddsrt_socket, which libddsc calls through its PLT, so the definition in this
// binding (socket_guard.cpp) takes the library's place in every program that
// links the binding and passes each call on to the library's. While a guard
// lives and until its Check, each socket opened on its thread gets the filter
// as soon as it exists; one that cannot get it is closed again and Cyclone is
// told that the socket could not be opened, so it never binds or reads it and
// creating the domain fails. Cyclone 0.10.2 opens all of a domain's sockets
// on the creating thread while it creates the domain (measured: a discovery
// and a data socket in the domain's port range, bound to the wildcard
// address, and a transmit socket bound to the interface's address, which
// Cyclone reads too; sockets it tries and closes again while looking for a
// free participant index; none for a participant, reader, writer or
// discovered peer). Sockets that other threads open meanwhile, Cyclone's for
// other domains included, are never touched.
class SocketGuard {
 public:
  // Builds the filter and tries it on a socket of the guard's own, so that
  // what makes it unusable (an address that is not IPv4, more addresses than
  // one filter holds, a kernel that refuses it) is known before the domain is
  // created. From here on the thread's sockets get it.
  explicit SocketGuard(const std::vector<std::string>& sources);
  ~SocketGuard();
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;

  // "" while every socket opened under the guard got the filter; else why the
  // filter is unusable (known at construction: then create no domain, since
  // Cyclone would be refused every socket) or why a socket could not get it
  // (Cyclone was refused that socket).
  const std::string& Fault() const { return state_.fault; }

  // Stops giving sockets the filter: what this thread opens from here on is
  // not Cyclone's domain creation. Call it once the domain exists. "" when
  // every socket opened under the guard got the filter and those that Cyclone
  // still holds include the sockets of domain `domainId` (its discovery and
  // data sockets); else the fault: Fault(), or "Cyclone was not seen opening
  // the sockets of domain N" (the guard's ddsrt_socket was not called for
  // them, so they have no filter). `filtered`, when given, receives the number
  // of sockets Cyclone still holds.
  std::string Check(std::uint32_t domainId, std::size_t* filtered = nullptr);

  // What the guard holds; public for the hook in socket_guard.cpp.
  struct State {
    std::vector<sock_filter> program;            // empty: the filter is unusable
    std::string fault;                           // see Fault()
    std::vector<std::pair<int, ino_t>> sockets;  // descriptor, inode of each socket filtered
    bool lost = false;                           // a socket filtered could not be noted
  };

 private:
  State state_;
  State* outer_;  // a guard of this thread that lives around this one
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_SOCKET_GUARD_H_

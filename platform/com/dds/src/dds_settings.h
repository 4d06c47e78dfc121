// The "dds" binding's settings: its object of the deployment configuration and
// the rules that the configuration's check, Cyclone's configuration and the
// socket guard share. Private to the "dds" binding (its tests include it).
#ifndef ARA_COM_DDS_SRC_DDS_SETTINGS_H_
#define ARA_COM_DDS_SRC_DDS_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "participant_index.h"

namespace ara {
namespace com {
namespace dds {

// The largest serialized sample received by default: many times the largest record the application sends in real
// use (tens of KiB), so that one hostile sample cannot cost each cycle tens of megabytes. The range a deployment may
// set: the records with fixed-size arrays only always fit above its low end, and above its high end a single sample
// would cost more memory than the process has to spare.
constexpr std::int64_t kDefaultMaxSampleSize = 1024 * 1024;
constexpr std::int64_t kMinMaxSampleSize = 64 * 1024;
constexpr std::int64_t kMaxMaxSampleSize = 256 * 1024 * 1024;
// Instances of one service that other processes offer and this one tracks: far above any real system's, low enough
// that the bound means something.
constexpr std::int64_t kDefaultMaxInstancesPerService = 256;
constexpr std::int64_t kMaxMaxInstancesPerService = 100000;
// Instances of all services that other processes offer and this one keeps: a few megabytes at most by default.
constexpr std::int64_t kDefaultMaxOfferedInstances = 4096;
constexpr std::int64_t kMaxMaxOfferedInstances = 100000;

// The "dds" object of the deployment configuration, checked.
struct DdsSettings {
  std::uint32_t domainId = 0;  // 0 to kMaxDomainId
  // Network interfaces (names or IPv4 addresses) and unicast IPv4 peers; both
  // empty: loopback only. Peers beyond loopback come with interfaces.
  std::vector<std::string> interfaces;
  std::vector<std::string> peers;
  // Received samples whose serialized form is larger are dropped before they are stored.
  std::uint32_t maxSampleSize = kDefaultMaxSampleSize;
  // Instances offered by other processes that are kept, of one service and of all; offers of further ones are ignored.
  std::size_t maxInstancesPerService = kDefaultMaxInstancesPerService;
  std::size_t maxOfferedInstances = kDefaultMaxOfferedInstances;
};

// Reads the binding's object (JSON text as the configuration hands it over;
// empty: the defaults). Throws internal::SettingsFault whose text names the
// fault in the configuration's form ("\"dds\": \"domainId\" must be ...").
DdsSettings ReadDdsSettings(const std::string& section);

// The check the binding registers with its factory: "" or ReadDdsSettings' fault.
std::string CheckDdsSettings(const std::string& section);

// The rules. The binding's Cyclone runs on IPv4 only.
bool IsIpv4Address(const std::string& text);
// An interface as Cyclone's configuration names it: as long as Linux allows
// (15 bytes) and plain text only (letters, digits, '.', ':', '-', '_'), since
// it goes into the XML as it stands. An IPv4 address passes too.
bool IsInterfaceName(const std::string& text);
// An IPv4 address a datagram can be sent to alone: not 0.0.0.0/8, multicast
// (224.0.0.0/4) or reserved (240.0.0.0/4, the broadcast address among them).
bool IsUnicastIpv4(const std::string& text);
// An address of this host's loopback network (127.0.0.0/8).
bool IsLoopbackIpv4(const std::string& text);

// The sources whose datagrams the domain's sockets accept: loopback
// (127.0.0.0/8) and the peers, as AttachSourceFilter takes them.
std::vector<std::string> AcceptedSources(const DdsSettings& settings);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_DDS_SETTINGS_H_

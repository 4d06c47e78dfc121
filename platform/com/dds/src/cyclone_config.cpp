/*
 * Builds Cyclone's XML configuration as one string from the settings, filling in defaults for
 * empty interface and peer lists and appending fixed discovery, lease and sample-size elements.
 */
#include "cyclone_config.h"

#include <vector>

namespace ara {
namespace com {
namespace dds {

std::string MakeCycloneXml(const DdsSettings& settings) {
  std::vector<std::string> interfaces = settings.interfaces;
  std::vector<std::string> peers = settings.peers;
  // Empty lists fall back to loopback, so discovery then stays on this host.
  if (interfaces.empty()) {
    interfaces.push_back("lo");
  }
  if (peers.empty()) {
    peers.push_back("127.0.0.1");
  }
  std::string xml = "<General><Interfaces>";
  for (const std::string& each : interfaces) {
    xml += std::string("<NetworkInterface ") + (IsIpv4Address(each) ? "address" : "name") + "=\"" + each +
           "\" multicast=\"false\"/>";
  }
  xml +=
      "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto"
      "</ParticipantIndex><MaxAutoParticipantIndex>" +
      std::to_string(MaxAutoParticipantIndex(settings.domainId)) + "</MaxAutoParticipantIndex><Peers>";
  for (const std::string& each : peers) {
    xml += "<Peer address=\"" + each + "\"/>";
  }
  // The size gets the unit " B", so 65536 becomes "65536 B".
  xml += "</Peers><LeaseDuration>1 s</LeaseDuration></Discovery><Internal><MaxSampleSize>" +
         std::to_string(settings.maxSampleSize) + " B</MaxSampleSize></Internal>";
  return xml;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

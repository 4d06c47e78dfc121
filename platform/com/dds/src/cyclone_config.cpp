#include "cyclone_config.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <utility>
#include <vector>

namespace ara {
namespace com {
namespace dds {
namespace {

// Texts that go into Cyclone's XML as they stand.
bool PlainText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':' || c == '-' || c == '_';
  });
}

bool IsAddress(const std::string& text) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

CycloneXml Refused(std::string fault) { return CycloneXml{std::string(), std::move(fault)}; }

}  // namespace

CycloneXml MakeCycloneXml(const runtime::BindingSettings& settings) {
  std::vector<std::string> interfaces = settings.interfaces;
  std::vector<std::string> peers = settings.peers;
  if (interfaces.empty()) {
    interfaces.push_back("lo");
  }
  if (peers.empty()) {
    peers.push_back("127.0.0.1");
  }
  std::string xml = "<General><Interfaces>";
  for (const std::string& each : interfaces) {
    if (!PlainText(each)) {
      return Refused("interface \"" + each + "\" of " + settings.source + " is not a plain name or address");
    }
    xml += std::string("<NetworkInterface ") + (IsAddress(each) ? "address" : "name") + "=\"" + each +
           "\" multicast=\"false\"/>";
  }
  xml +=
      "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto"
      "</ParticipantIndex><MaxAutoParticipantIndex>" +
      std::to_string(MaxAutoParticipantIndex(settings.domainId)) + "</MaxAutoParticipantIndex><Peers>";
  for (const std::string& each : peers) {
    if (!IsAddress(each)) {
      return Refused("peer \"" + each + "\" of " + settings.source + " is not an IP address");
    }
    xml += "<Peer address=\"" + each + "\"/>";
  }
  xml += "</Peers><LeaseDuration>1 s</LeaseDuration></Discovery><Internal><MaxSampleSize>" +
         std::to_string(settings.maxSampleSize) + " B</MaxSampleSize></Internal>";
  return CycloneXml{std::move(xml), std::string()};
}

}  // namespace dds
}  // namespace com
}  // namespace ara

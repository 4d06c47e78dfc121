/*
 * Reads the binding's "dds" JSON object into a DdsSettings and holds the address rules that other
 * parts of the binding share. ReadDdsSettings starts from the defaults and rejects unknown keys.
 * It then reads each optional integer within its bounds, and reads the two address lists, where
 * each entry must pass an IPv6 test and then a check for its own list. Last come the cross-rules
 * between interfaces and peers. CheckDdsSettings runs the same reading and turns a fault into
 * text.
 */
#include "dds_settings.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "ara/core/printable.h"
#include "settings_json.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using ara::core::Quoted;
using internal::SettingsFault;
using nlohmann::json;

// The address in host order; false when `text` is not a dotted IPv4 address.
bool ParseIpv4(const std::string& text, std::uint32_t& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
    return false;
  }
  address = ntohl(parsed.s_addr);
  return true;
}

bool IsIpv6Address(const std::string& text) {
  in6_addr parsed{};
  return inet_pton(AF_INET6, text.c_str(), &parsed) == 1;
}

[[noreturn]] void Fault(const std::string& fault) { throw SettingsFault("\"dds\": " + fault); }

}  // namespace

bool IsIpv4Address(const std::string& text) {
  std::uint32_t address = 0;
  return ParseIpv4(text, address);
}

bool IsInterfaceName(const std::string& text) {
  // On Linux IFNAMSIZ counts the terminating NUL, so a name must be shorter than it: 15 characters
  // at most. Dotted IPv4 text passes too, since digits and '.' are allowed.
  return !text.empty() && text.size() < IFNAMSIZ && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':' || c == '-' || c == '_';
  });
}

bool IsUnicastIpv4(const std::string& text) {
  std::uint32_t address = 0;
  if (!ParseIpv4(text, address)) {
    return false;
  }
  const std::uint32_t first = address >> 24U;
  return first != 0 && first < 224;
}

bool IsLoopbackIpv4(const std::string& text) {
  std::uint32_t address = 0;
  return ParseIpv4(text, address) && (address >> 24U) == 127;
}

DdsSettings ReadDdsSettings(const std::string& section) {
  DdsSettings settings;
  // Empty text means the defaults, without parsing; json::parse would throw on it.
  if (section.empty()) {
    return settings;
  }
  // Malformed text throws json::exception rather than SettingsFault, and CheckDdsSettings catches
  // it separately.
  const json dds = json::parse(section);
  if (!dds.is_object()) {
    throw SettingsFault("\"dds\" must be an object");
  }
  internal::RejectUnknownKeys(dds,
                              {"domainId", "interfaces", "peers", "maxSampleSize", "maxInstancesPerService",
                               "maxOfferedInstances"},
                              "\"dds\"");
  // The label names the key as the configuration writes it, such as "dds": "domainId", so a range
  // fault points at that key.
  const auto integer = [&dds](const char* key, std::int64_t low, std::int64_t high) {
    return internal::IntegerIn(dds[key], low, high, std::string("\"dds\": \"") + key + "\"");
  };
  // Every key is optional; an absent one keeps the struct's default.
  if (dds.contains("domainId")) {
    settings.domainId = static_cast<std::uint32_t>(integer("domainId", 0, kMaxDomainId));
  }
  if (dds.contains("maxSampleSize")) {
    settings.maxSampleSize = static_cast<std::uint32_t>(integer("maxSampleSize", kMinMaxSampleSize, kMaxMaxSampleSize));
  }
  if (dds.contains("maxInstancesPerService")) {
    settings.maxInstancesPerService =
        static_cast<std::size_t>(integer("maxInstancesPerService", 1, kMaxMaxInstancesPerService));
  }
  if (dds.contains("maxOfferedInstances")) {
    settings.maxOfferedInstances = static_cast<std::size_t>(integer("maxOfferedInstances", 1, kMaxMaxOfferedInstances));
  }
  // The list under `key`, each entry of which is `what` (for faults) and passes `check` (which returns the fault or
  // "").
  const auto list = [&dds](const char* key, const std::string& what, auto check) {
    std::vector<std::string> texts;
    if (dds.contains(key)) {
      texts = internal::NonEmptyTexts(dds[key], std::string("\"dds\": \"") + key + "\"");
    }
    for (const std::string& each : texts) {
      // IPv6 is tested before the list's own check so that the fault gives the real reason.
      // "fe80::1" uses only letters, digits and ':' and would otherwise pass as an interface name.
      if (IsIpv6Address(each)) {
        Fault(what + " " + Quoted(each) + " is an IPv6 address; the dds binding uses IPv4 only");
      }
      if (const std::string fault = check(each); !fault.empty()) {
        Fault(what + " " + Quoted(each) + " " + fault);
      }
    }
    return texts;
  };
  settings.interfaces = list("interfaces", "interface", [](const std::string& each) {
    return IsInterfaceName(each) ? ""
                                 : "is not an interface name (at most 15 characters: letters, digits, \".\", \":\", "
                                   "\"-\", \"_\") or an IPv4 address";
  });
  settings.peers = list("peers", "peer", [](const std::string& each) {
    // Peer checks run in order: not IPv4 at all, then IPv4 but not a single host.
    return !IsIpv4Address(each)   ? "is not an IP address"
           : !IsUnicastIpv4(each) ? "is not a unicast address (a peer is one host)"
                                  : "";
  });
  // Without multicast, discovery reaches only the listed peers: interfaces
  // without peers would find no one beyond this host.
  if (!settings.interfaces.empty() && settings.peers.empty()) {
    Fault("\"interfaces\" needs \"peers\" (the addresses to discover, this host's included)");
  }
  // Without interfaces the binding sends on loopback only, where a peer on
  // another host is never reached.
  const auto remote = std::find_if(settings.peers.begin(), settings.peers.end(),
                                   [](const std::string& peer) { return !IsLoopbackIpv4(peer); });
  if (settings.interfaces.empty() && remote != settings.peers.end()) {
    Fault("peer " + Quoted(*remote) +
          " is not on this host's loopback, so \"peers\" needs \"interfaces\" (the interfaces to reach it on)");
  }
  return settings;
}

std::string CheckDdsSettings(const std::string& section) {
  try {
    // The settings are discarded; only whether reading throws matters here.
    ReadDdsSettings(section);
  } catch (const SettingsFault& fault) {
    // The fault's text already begins with the "dds" prefix that Fault adds.
    return fault.what();
  } catch (const json::exception& error) {
    // The configuration hands over valid JSON; anything else is no "dds" object.
    return std::string("\"dds\" is not valid JSON: ") + ara::core::Printable(error.what(), 200);
  }
  return "";
}

std::vector<std::string> AcceptedSources(const DdsSettings& settings) {
  // Loopback is accepted even when there are no peers; each peer is appended as given, as one host
  // address.
  std::vector<std::string> sources = {"127.0.0.0/8"};
  sources.insert(sources.end(), settings.peers.begin(), settings.peers.end());
  return sources;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

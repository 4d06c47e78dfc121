// Reading and validating the deployment configuration file (JSON).
#include "deployment_configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "ara/com/runtime/binding.h"
#include "ara/core/printable.h"

namespace ara {
namespace com {
namespace internal {
namespace {

using nlohmann::json;

// Longest fault text and longest name of the file in an error text: a hostile file must not turn into a megabyte
// of standard error. Pieces of the file are quoted with at most ara::core::kQuotedTextBytes bytes each.
constexpr std::size_t kFaultLength = 400;
constexpr std::size_t kSourceLength = 200;
// Deepest nesting of objects and lists accepted. The configuration needs a handful of levels; a file nested
// hundreds of thousands deep would cost a second and tens of megabytes before any other check.
constexpr int kMaxNesting = 64;

using ara::core::Printable;
using ara::core::Quoted;

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw ConfigurationError(Printable(source, kSourceLength) + ": " + Printable(fault, kFaultLength));
}

// The parser's message quotes the whole token it stopped in ("last read: '...'"), which may be the whole file.
std::string ShortParseError(const std::string& message) {
  const std::string marker = "; last read: '";
  const std::size_t start = message.find(marker);
  if (start == std::string::npos) return message;
  const std::size_t tokenStart = start + marker.size();
  // The message may go on with "; expected ':'" after the token.
  std::size_t tokenEnd = message.rfind("'; expected ");
  if (tokenEnd == std::string::npos) tokenEnd = message.rfind('\'');
  if (tokenEnd == std::string::npos || tokenEnd < tokenStart) return message;
  return message.substr(0, tokenStart) +
         Printable(message.substr(tokenStart, tokenEnd - tokenStart), ara::core::kQuotedTextBytes) +
         message.substr(tokenEnd);
}

// Parses one JSON value that must fill the whole text, nested at most kMaxNesting deep. A NUL byte ends the parser's
// input early, so anything after it would go unread: refuse it. A key repeated in one object would silently let the
// last value win.
json ParseStrict(const std::string& text, const std::string& source) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    Fail(source, "holds a NUL byte at offset " + std::to_string(nul) + "; a configuration file is JSON text");
  }
  std::vector<std::set<std::string>> openObjects;  // the keys seen so far in each enclosing object
  const json::parser_callback_t keys = [&](int depth, json::parse_event_t event, json& parsed) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && depth >= kMaxNesting) {
      Fail(source, "nests objects and lists deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    if (event == json::parse_event_t::object_start) {
      openObjects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      openObjects.pop_back();
    } else if (event == json::parse_event_t::key) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!openObjects.back().insert(key).second) {
        Fail(source, "repeats the key " + Quoted(key) + " in one object");
      }
    }
    return true;
  };
  try {
    return json::parse(text, keys);
  } catch (const json::exception& error) {
    Fail(source, "not valid JSON: " + ShortParseError(error.what()));
  }
}

void RejectUnknownKeys(const json& object, const std::set<std::string>& known, const std::string& where,
                       const std::string& source) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (known.count(it.key()) == 0) {
      Fail(source, "unknown key " + Quoted(it.key()) + " in " + where);
    }
  }
}

std::string NonEmptyText(const json& value, const std::string& what, const std::string& source) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    Fail(source, what + " must be a non-empty string");
  }
  return value.get<std::string>();
}

std::vector<std::string> NonEmptyTexts(const json& value, const std::string& what, const std::string& source) {
  if (!value.is_array()) {
    Fail(source, what + " must be a list of non-empty strings");
  }
  std::vector<std::string> texts;
  for (const json& each : value) {
    texts.push_back(NonEmptyText(each, "each entry of " + what, source));
  }
  return texts;
}

// The highest domain id whose ports (7400 + 250 * id + ...) fit in 16 bits.
constexpr std::uint32_t kMaxDomainId = 232;
// Far above any real system's instances of one service, low enough that a
// configuration cannot make the bound meaningless.
constexpr std::int64_t kMaxInstancesPerService = 100000;

std::int64_t IntegerIn(const json& value, std::int64_t low, std::int64_t high, const std::string& what,
                       const std::string& source) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high ||
      (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))) {
    Fail(source, what + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value.get<std::int64_t>();
}

// The binding's Cyclone runs on IPv4 only: an IPv6 address would pass here and never reach anyone.
bool IsIpv4Address(const std::string& text) {
  unsigned char address[sizeof(struct in_addr)];
  return inet_pton(AF_INET, text.c_str(), address) == 1;
}

bool IsIpv6Address(const std::string& text) {
  unsigned char address[sizeof(struct in6_addr)];
  return inet_pton(AF_INET6, text.c_str(), address) == 1;
}

void ParseDdsSettings(const json& dds, const std::string& source, runtime::BindingSettings& settings) {
  if (!dds.is_object()) {
    Fail(source, "\"dds\" must be an object");
  }
  RejectUnknownKeys(dds, {"domainId", "interfaces", "peers", "maxSampleSize", "maxInstancesPerService"}, "\"dds\"",
                    source);
  if (dds.contains("domainId")) {
    settings.domainId =
        static_cast<std::uint32_t>(IntegerIn(dds["domainId"], 0, kMaxDomainId, "\"dds\": \"domainId\"", source));
  }
  if (dds.contains("maxSampleSize")) {
    settings.maxSampleSize =
        static_cast<std::uint32_t>(IntegerIn(dds["maxSampleSize"], runtime::kMinMaxSampleSize,
                                             runtime::kMaxMaxSampleSize, "\"dds\": \"maxSampleSize\"", source));
  }
  if (dds.contains("maxInstancesPerService")) {
    settings.maxInstancesPerService =
        static_cast<std::size_t>(IntegerIn(dds["maxInstancesPerService"], 1, kMaxInstancesPerService,
                                           "\"dds\": \"maxInstancesPerService\"", source));
  }
  if (dds.contains("interfaces")) {
    settings.interfaces = NonEmptyTexts(dds["interfaces"], "\"dds\": \"interfaces\"", source);
    for (const std::string& each : settings.interfaces) {
      const bool plain = std::all_of(each.begin(), each.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':' || c == '-' || c == '_';
      });
      if (!plain) {
        Fail(source, "\"dds\": interface " + Quoted(each) + " is not a plain interface name or address");
      }
      if (IsIpv6Address(each)) {
        Fail(source, "\"dds\": interface " + Quoted(each) + " is an IPv6 address; the dds binding uses IPv4 only");
      }
    }
  }
  if (dds.contains("peers")) {
    settings.peers = NonEmptyTexts(dds["peers"], "\"dds\": \"peers\"", source);
    for (const std::string& each : settings.peers) {
      if (IsIpv6Address(each)) {
        Fail(source, "\"dds\": peer " + Quoted(each) + " is an IPv6 address; the dds binding uses IPv4 only");
      }
      if (!IsIpv4Address(each)) {
        Fail(source, "\"dds\": peer " + Quoted(each) + " is not an IP address");
      }
    }
  }
  // Without multicast, discovery reaches only the listed peers: interfaces
  // without peers would find no one beyond this host.
  if (!settings.interfaces.empty() && settings.peers.empty()) {
    Fail(source, "\"dds\": \"interfaces\" needs \"peers\" (the addresses to discover, this host's included)");
  }
}

}  // namespace

DeploymentConfiguration::DeploymentConfiguration()
    : source_("built-in defaults"), defaultBinding_(runtime::kDdsBindingName) {
  settings_.source = source_;
}

DeploymentConfiguration DeploymentConfiguration::Parse(const std::string& text, const std::string& source) {
  const json root = ParseStrict(text, source);
  if (!root.is_object()) {
    Fail(source, "the top level must be an object");
  }
  RejectUnknownKeys(root, {"defaultBinding", "instanceSpecifiers", "serviceInstances", "dds"}, "the top level", source);

  DeploymentConfiguration config;
  config.source_ = source;
  config.settings_.source = source;
  if (root.contains("dds")) {
    ParseDdsSettings(root["dds"], source, config.settings_);
  }
  if (root.contains("defaultBinding")) {
    config.defaultBinding_ = NonEmptyText(root["defaultBinding"], "\"defaultBinding\"", source);
  }
  if (root.contains("instanceSpecifiers")) {
    const json& specifiers = root["instanceSpecifiers"];
    if (!specifiers.is_object()) {
      Fail(source, "\"instanceSpecifiers\" must be an object mapping specifiers to lists of instance identifiers");
    }
    for (auto it = specifiers.begin(); it != specifiers.end(); ++it) {
      const std::string where = "instance specifier " + Quoted(it.key());
      if (!it.value().is_array() || it.value().empty()) {
        Fail(source, where + " must map to a non-empty list of instance identifiers");
      }
      std::set<std::string>& accepted = config.specifiers_[it.key()];
      for (const json& identifier : it.value()) {
        accepted.insert(NonEmptyText(identifier, "each instance identifier of " + where, source));
      }
    }
  }
  if (root.contains("serviceInstances")) {
    const json& instances = root["serviceInstances"];
    if (!instances.is_array()) {
      Fail(source, "\"serviceInstances\" must be a list");
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
      const json& entry = instances[i];
      const std::string where = "\"serviceInstances\" entry " + std::to_string(i);
      if (!entry.is_object()) {
        Fail(source, where + " must be an object");
      }
      RejectUnknownKeys(entry, {"service", "instance", "binding"}, where, source);
      for (const char* key : {"service", "instance", "binding"}) {
        if (!entry.contains(key)) {
          Fail(source, where + " lacks \"" + key + "\"");
        }
      }
      auto key = std::make_pair(NonEmptyText(entry["service"], where + ": \"service\"", source),
                                NonEmptyText(entry["instance"], where + ": \"instance\"", source));
      std::string binding = NonEmptyText(entry["binding"], where + ": \"binding\"", source);
      if (!config.instanceBindings_.emplace(key, binding).second) {
        Fail(source, where + " repeats service " + Quoted(key.first) + " instance " + Quoted(key.second));
      }
    }
  }
  return config;
}

DeploymentConfiguration DeploymentConfiguration::LoadFile(const std::string& path) {
  // Non-blocking, so that a FIFO put in the file's place cannot hold start-up; no effect on a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Fail(path, std::string("cannot be read: ") + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    Fail(path, std::string("cannot be read: ") + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    Fail(path, "is not a regular file");
  }
  const std::string tooLarge = "is larger than the limit of " + std::to_string(kMaxConfigurationFileSize) + " bytes";
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxConfigurationFileSize) {
    Fail(path, tooLarge + " (" + std::to_string(status.st_size) + " bytes)");
  }
  // The size stat gives may be wrong (files under /proc show 0, a file may grow): read at most one byte past
  // the limit.
  std::string text;
  char chunk[65536];
  for (;;) {
    const std::size_t room = kMaxConfigurationFileSize + 1 - text.size();
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, room));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > kMaxConfigurationFileSize) {
      Fail(path, tooLarge);
    }
  }
  return Parse(text, path);
}

DeploymentConfiguration DeploymentConfiguration::LoadForProcess() {
  const char* named = std::getenv(kConfigurationEnvironmentVariable);
  if (named != nullptr && *named != '\0') {
    return LoadFile(named);
  }
  return LoadIfPresent(kDefaultConfigurationPath);
}

DeploymentConfiguration DeploymentConfiguration::LoadIfPresent(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return LoadFile(path);
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    return DeploymentConfiguration();
  }
  // There may be a file we cannot see (e.g. EACCES): running on the defaults
  // instead would hide a deployment mistake.
  Fail(path, std::string("cannot be read: ") + std::strerror(errno));
}

std::optional<std::set<std::string>> DeploymentConfiguration::AcceptedInstances(const std::string& specifier) const {
  auto found = specifiers_.find(specifier);
  if (found == specifiers_.end()) {
    return std::nullopt;
  }
  return found->second;
}

const std::string& DeploymentConfiguration::BindingFor(const std::string& service, const std::string& instance) const {
  auto found = instanceBindings_.find(std::make_pair(service, instance));
  return found != instanceBindings_.end() ? found->second : defaultBinding_;
}

std::vector<std::string> DeploymentConfiguration::BindingsOf(const std::string& service) const {
  std::vector<std::string> names{defaultBinding_};
  for (const auto& entry : instanceBindings_) {
    if (entry.first.first == service && std::find(names.begin(), names.end(), entry.second) == names.end()) {
      names.push_back(entry.second);
    }
  }
  return names;
}

}  // namespace internal
}  // namespace com
}  // namespace ara

// Reading and validating the deployment configuration file (JSON).
#include "deployment_configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "ara/com/runtime/binding.h"
#include "ara/core/printable.h"
#include "settings_json.h"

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

// `read` under the configuration's rules, its faults reported as the file's.
template <typename Read>
auto Checked(const std::string& source, Read&& read) {
  try {
    return read();
  } catch (const SettingsFault& fault) {
    Fail(source, fault.what());
  }
}

}  // namespace

DeploymentConfiguration::DeploymentConfiguration()
    : source_("built-in defaults"), defaultBinding_(runtime::kDdsBindingName) {}

DeploymentConfiguration DeploymentConfiguration::Parse(const std::string& text, const std::string& source,
                                                       const SettingsChecks& checks) {
  const json root = ParseStrict(text, source);
  if (!root.is_object()) {
    Fail(source, "the top level must be an object");
  }
  std::set<std::string> known = {"defaultBinding", "instanceSpecifiers", "serviceInstances"};
  for (const auto& check : checks) {
    known.insert(check.first);
  }
  Checked(source, [&] { RejectUnknownKeys(root, known, "the top level"); });

  DeploymentConfiguration config;
  config.source_ = source;
  for (const auto& check : checks) {
    if (root.contains(check.first)) {
      std::string section = root[check.first].dump();
      if (const std::string fault = check.second(section); !fault.empty()) {
        Fail(source, fault);
      }
      config.sections_.emplace(check.first, std::move(section));
    }
  }
  if (root.contains("defaultBinding")) {
    config.defaultBinding_ =
        Checked(source, [&] { return NonEmptyText(root["defaultBinding"], "\"defaultBinding\""); });
  }
  if (root.contains("instanceSpecifiers")) {
    const json& specifiers = root["instanceSpecifiers"];
    if (!specifiers.is_object()) {
      Fail(source, "\"instanceSpecifiers\" must be an object mapping specifiers to lists of instance identifiers");
    }
    for (auto it = specifiers.begin(); it != specifiers.end(); ++it) {
      // A specifier is a text of the file like the others: a program would never ask for an empty one, and one with
      // a NUL could not be told from its part before the NUL in a C string.
      Checked(source, [&] { return NonEmptyText(json(it.key()), "each instance specifier"); });
      const std::string where = "instance specifier " + Quoted(it.key());
      if (!it.value().is_array() || it.value().empty()) {
        Fail(source, where + " must map to a non-empty list of instance identifiers");
      }
      std::set<std::string>& accepted = config.specifiers_[it.key()];
      for (const json& identifier : it.value()) {
        accepted.insert(
            Checked(source, [&] { return NonEmptyText(identifier, "each instance identifier of " + where); }));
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
      Checked(source, [&] { RejectUnknownKeys(entry, {"service", "instance", "binding"}, where); });
      for (const char* key : {"service", "instance", "binding"}) {
        if (!entry.contains(key)) {
          Fail(source, where + " lacks \"" + key + "\"");
        }
      }
      const auto text = [&](const char* key) {
        return Checked(source, [&] { return NonEmptyText(entry[key], where + ": \"" + key + "\""); });
      };
      auto key = std::make_pair(text("service"), text("instance"));
      std::string binding = text("binding");
      if (!config.instanceBindings_.emplace(key, binding).second) {
        Fail(source, where + " repeats service " + Quoted(key.first) + " instance " + Quoted(key.second));
      }
    }
  }
  return config;
}

DeploymentConfiguration DeploymentConfiguration::LoadFile(const std::string& path, const SettingsChecks& checks) {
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
  return Parse(text, path, checks);
}

DeploymentConfiguration DeploymentConfiguration::LoadForProcess(const SettingsChecks& checks) {
  const char* named = std::getenv(kConfigurationEnvironmentVariable);
  if (named != nullptr && *named != '\0') {
    return LoadFile(named, checks);
  }
  return LoadIfPresent(kDefaultConfigurationPath, checks);
}

DeploymentConfiguration DeploymentConfiguration::LoadIfPresent(const std::string& path, const SettingsChecks& checks) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return LoadFile(path, checks);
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

runtime::BindingSettings DeploymentConfiguration::SettingsFor(const std::string& name) const {
  auto found = sections_.find(name);
  return runtime::BindingSettings{source_, found != sections_.end() ? found->second : std::string()};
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

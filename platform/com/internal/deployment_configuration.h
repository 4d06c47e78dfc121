// DeploymentConfiguration: the platform's deployment configuration, which maps
// instance specifiers to the instance identifiers a search accepts and names
// the binding of each service instance. Private to ara_com (tests include it).
#ifndef ARA_COM_INTERNAL_DEPLOYMENT_CONFIGURATION_H_
#define ARA_COM_INTERNAL_DEPLOYMENT_CONFIGURATION_H_

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ara/com/runtime/binding.h"

namespace ara {
namespace com {
namespace internal {

// Environment variable naming the configuration file.
constexpr const char* kConfigurationEnvironmentVariable = "ARA_COM_CONFIG";
// Where the file is looked for when the variable is unset or empty.
constexpr const char* kDefaultConfigurationPath = "/etc/ara/com/deployment.json";

// Largest configuration file read; a larger one is refused before any of it is read.
constexpr std::size_t kMaxConfigurationFileSize = 1024 * 1024;

// The registered bindings' checks of their objects in the file, by binding name.
using SettingsChecks = std::map<std::string, runtime::SettingsCheck>;

// A configuration file that cannot be read or is not valid; what() names the
// file and the fault.
class ConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeploymentConfiguration {
 public:
  // The built-in defaults: every search accepts any instance of its service,
  // every instance uses the "dds" binding with its defaults.
  DeploymentConfiguration();

  // Parses `text`, which must be one JSON object with no NUL byte, nothing after it and no key twice in one
  // object; `source` names it in error texts, which quote at most ara::core::kQuotedTextBytes bytes of each piece
  // of it. Besides its own keys the object may hold one object per binding in `checks`, named like the binding,
  // which that check accepts. Throws ConfigurationError.
  static DeploymentConfiguration Parse(const std::string& text, const std::string& source,
                                       const SettingsChecks& checks = {});
  // Reads and parses the regular file at `path` (at most kMaxConfigurationFileSize bytes). Throws
  // ConfigurationError, which says whether the file could not be read (and why), is too large or is invalid.
  static DeploymentConfiguration LoadFile(const std::string& path, const SettingsChecks& checks = {});
  // The process's configuration: the file named by ARA_COM_CONFIG (it must
  // exist), else LoadIfPresent(kDefaultConfigurationPath). Throws
  // ConfigurationError.
  static DeploymentConfiguration LoadForProcess(const SettingsChecks& checks = {});
  // The file at `path` if there is one (LoadFile), else the built-in defaults.
  // Only a path that does not exist (ENOENT, ENOTDIR) counts as no file; any
  // other failure to look at it throws ConfigurationError naming the file and
  // the error.
  static DeploymentConfiguration LoadIfPresent(const std::string& path, const SettingsChecks& checks = {});

  // The identifiers a search through `specifier` accepts; nullopt: any.
  std::optional<std::set<std::string>> AcceptedInstances(const std::string& specifier) const;
  // The binding name of one service instance.
  const std::string& BindingFor(const std::string& service, const std::string& instance) const;
  // Every binding name that an instance of `service` may use, default first.
  std::vector<std::string> BindingsOf(const std::string& service) const;
  // What the binding `name` is told when it starts: its object of the file.
  runtime::BindingSettings SettingsFor(const std::string& name) const;
  // The file the configuration came from, or "built-in defaults".
  const std::string& Source() const noexcept { return source_; }

 private:
  std::string source_;
  std::string defaultBinding_;
  std::map<std::string, std::string> sections_;  // each binding's object, as JSON text
  std::map<std::string, std::set<std::string>> specifiers_;
  std::map<std::pair<std::string, std::string>, std::string> instanceBindings_;
};

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_DEPLOYMENT_CONFIGURATION_H_

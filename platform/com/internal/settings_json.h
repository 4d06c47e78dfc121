// Typed reads of the deployment configuration's JSON, one set of rules for the
// configuration itself and for the bindings that check their own objects in
// it. Private to ara_com and its bindings.
#ifndef ARA_COM_INTERNAL_SETTINGS_JSON_H_
#define ARA_COM_INTERNAL_SETTINGS_JSON_H_

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ara {
namespace com {
namespace internal {

// A value of the configuration that breaks a rule; what() is the fault without
// the file's name ("\"domainId\" must be an integer from 0 to 232"), which the
// configuration adds. Pieces of the file in it are quoted with ara::core::Quoted.
class SettingsFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `what` names the value in the fault ("\"dds\": \"peers\"", "each entry of ...").
void RejectUnknownKeys(const nlohmann::json& object, const std::set<std::string>& known, const std::string& where);
// A string that is not empty and holds no NUL character: every text of the
// configuration is a name, an identifier or an address.
std::string NonEmptyText(const nlohmann::json& value, const std::string& what);
// A list of such strings.
std::vector<std::string> NonEmptyTexts(const nlohmann::json& value, const std::string& what);
// An integer from `low` to `high`.
std::int64_t IntegerIn(const nlohmann::json& value, std::int64_t low, std::int64_t high, const std::string& what);

}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_SETTINGS_JSON_H_

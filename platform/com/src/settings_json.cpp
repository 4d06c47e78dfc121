// The typed reads of the configuration: see settings_json.h.
#include "settings_json.h"

#include "ara/core/printable.h"

namespace ara {
namespace com {
namespace internal {

using nlohmann::json;

// Throws on the first key that is not in known. An empty object passes.
void RejectUnknownKeys(const json& object, const std::set<std::string>& known, const std::string& where) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (known.count(it.key()) == 0) {
      throw SettingsFault("unknown key " + ara::core::Quoted(it.key()) + " in " + where);
    }
  }
}

std::string NonEmptyText(const json& value, const std::string& what) {
  // Non-strings and empty strings are both refused.
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    throw SettingsFault(what + " must be a non-empty string");
  }
  const std::string& text = value.get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) {
    // A C string would end at the NUL and name something else.
    throw SettingsFault(what + " " + ara::core::Quoted(text) + " holds a NUL character");
  }
  return text;
}

// Every entry must pass NonEmptyText. An empty list is accepted and gives an empty vector.
std::vector<std::string> NonEmptyTexts(const json& value, const std::string& what) {
  if (!value.is_array()) {
    throw SettingsFault(what + " must be a list of non-empty strings");
  }
  std::vector<std::string> texts;
  for (const json& each : value) {
    texts.push_back(NonEmptyText(each, "each entry of " + what));
  }
  return texts;
}

// The bounds are inclusive. Floats, strings and other types are refused. The unsigned check
// catches values above INT64_MAX: for example, 18446744073709551615 reads as -1 through
// get<std::int64_t>() and would pass any range whose low is at most -1.
std::int64_t IntegerIn(const json& value, std::int64_t low, std::int64_t high, const std::string& what) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high ||
      (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))) {
    throw SettingsFault(what + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value.get<std::int64_t>();
}

}  // namespace internal
}  // namespace com
}  // namespace ara

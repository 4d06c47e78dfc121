// The service description read with a JSON parser of its own, apart from the
// tests so that its parser compiles in a unit of its own.
#include "service_description.h"

#include <fstream>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

namespace dpc_test {

// Parses the description once and indexes every entry by qualified name, so every query below is a
// map lookup plus recursion over type references.
class Description::Impl {
 public:
  Impl() {
    // A missing or unreadable file leaves the stream empty, and nlohmann's parse throws on empty
    // input.
    std::ifstream in(DPC_DESCRIPTION_PATH);
    raw_ = nlohmann::json::parse(in);
    // All five sections share one map, so a name defined in two sections keeps the later one; an
    // entry with namespace "dpc" and name "Lane" is keyed "dpc::Lane", one without a namespace by
    // its bare name.
    for (const char* section : {"scalars", "arrays", "vectors", "matrices", "records"}) {
      for (const auto& entry : raw_.at(section)) {
        const std::string ns = entry.value("namespace", "");
        entries_[ns.empty() ? entry.at("name").get<std::string>() : ns + "::" + entry.at("name").get<std::string>()] = {
            section, entry};
      }
    }
  }

  // std::map iterates in key order, so the names come out sorted, matching the sorted list the
  // test builds.
  std::vector<std::string> RecordNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
      if (entry.first == "records") {
        names.push_back(name);
      }
    }
    return names;
  }

  std::size_t EventCount() const { return raw_.at("service").at("events").size(); }

  std::vector<std::string> FieldTypes(const std::string& record) const {
    std::vector<std::string> types;
    for (const auto& field : Entry(record).at("fields")) {
      types.push_back(Structural(field.at("type")));
    }
    return types;
  }

  // Only one level of array is unwrapped, so an array of arrays or of records gives false, as does
  // a String scalar; a record with no fields gives true.
  bool PlaneByRule(const std::string& record) const {
    for (const auto& field : Entry(record).at("fields")) {
      std::string type = field.at("type");
      if (Section(type) == "arrays") {
        type = Entry(type).at("element");
      }
      if (Section(type) != "scalars" || Structural(type) == "String") {
        return false;
      }
    }
    return true;
  }

  // Recurses through element and row types; anything else is treated as a record and owns storage
  // if any field does, so a record with no fields gives false.
  bool OwnsStorage(const std::string& type) const {
    const auto& section = Section(type);
    const auto& entry = Entry(type);
    if (section == "vectors") {
      return true;
    }
    if (section == "scalars") {
      return Structural(type) == "String";
    }
    if (section == "arrays") {
      return OwnsStorage(entry.at("element"));
    }
    if (section == "matrices") {
      return OwnsStorage(entry.at("row"));
    }
    for (const auto& field : entry.at("fields")) {
      if (OwnsStorage(field.at("type"))) {
        return true;
      }
    }
    return false;
  }

 private:
  nlohmann::json raw_;
  std::map<std::string, std::pair<std::string, nlohmann::json>> entries_;

  // at throws std::out_of_range for a name missing from the description, so an unknown type fails
  // the test with an exception.
  const std::string& Section(const std::string& type) const { return entries_.at(type).first; }
  const nlohmann::json& Entry(const std::string& type) const { return entries_.at(type).second; }

  // Scalar aliases are followed until a builtin is reached; a matrix becomes an Array of its row
  // type with rows as the count, and a record returns its own qualified name.
  std::string Structural(const std::string& type) const {
    static const std::map<std::string, std::string> kBuiltins = {
        {"std::uint8_t", "UInt8"},   {"std::uint16_t", "UInt16"},
        {"std::uint32_t", "UInt32"}, {"std::uint64_t", "UInt64"},
        {"std::int8_t", "Int8"},     {"std::int32_t", "Int32"},
        {"float", "Float"},          {"double", "Double"},
        {"bool", "Boolean"},         {"ara::core::String", "String"}};
    const auto& section = Section(type);
    const auto& entry = Entry(type);
    if (section == "scalars") {
      const std::string target = entry.at("type");
      return kBuiltins.count(target) != 0 ? kBuiltins.at(target) : Structural(target);
    }
    if (section == "arrays") {
      return "Array<" + Structural(entry.at("element")) + "," + std::to_string(entry.at("size").get<int>()) + ">";
    }
    if (section == "matrices") {
      return "Array<" + Structural(entry.at("row")) + "," + std::to_string(entry.at("rows").get<int>()) + ">";
    }
    if (section == "vectors") {
      return "Vector<" + Structural(entry.at("element")) + ">";
    }
    return type;
  }
};

// Each Description parses the file again; copies share the one parsed, immutable Impl.
Description::Description() : impl_(std::make_shared<const Impl>()) {}

std::vector<std::string> Description::RecordNames() const { return impl_->RecordNames(); }

std::size_t Description::EventCount() const { return impl_->EventCount(); }

std::vector<std::string> Description::FieldTypes(const std::string& record) const { return impl_->FieldTypes(record); }

bool Description::PlaneByRule(const std::string& record) const { return impl_->PlaneByRule(record); }

bool Description::OwnsStorage(const std::string& type) const { return impl_->OwnsStorage(type); }

}  // namespace dpc_test

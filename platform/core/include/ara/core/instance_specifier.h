// ara::core::InstanceSpecifier: the path of a port in the application's model
// (e.g. "dpc_sm/dpc_sm/DM2SMRPort"), which the platform's deployment
// configuration resolves to service instances.
#ifndef ARA_CORE_INSTANCE_SPECIFIER_H_
#define ARA_CORE_INSTANCE_SPECIFIER_H_

#include "ara/core/string.h"
#include "ara/core/string_view.h"

namespace ara {
namespace core {

class InstanceSpecifier {
 public:
  // Keeps a copy of `path`; any text is accepted, resolution happens when the
  // platform uses the specifier.
  explicit InstanceSpecifier(StringView path) : path_(path) {}

  // The path as given; valid while this object lives.
  StringView ToString() const noexcept { return path_; }

  bool operator==(const InstanceSpecifier& other) const noexcept { return path_ == other.path_; }
  bool operator!=(const InstanceSpecifier& other) const noexcept { return path_ != other.path_; }
  bool operator<(const InstanceSpecifier& other) const noexcept { return path_ < other.path_; }

 private:
  String path_;
};

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_INSTANCE_SPECIFIER_H_

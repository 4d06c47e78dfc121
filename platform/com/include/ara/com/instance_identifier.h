// ara::com::InstanceIdentifier: the identifier of one service instance (e.g.
// "1"), and the container of several.
#ifndef ARA_COM_INSTANCE_IDENTIFIER_H_
#define ARA_COM_INSTANCE_IDENTIFIER_H_

#include <memory>

#include "ara/core/string.h"
#include "ara/core/string_view.h"
#include "ara/core/vector.h"

namespace ara {
namespace com {

class InstanceIdentifier {
 public:
  // Keeps a copy of `text`. The text never changes, so copies of an
  // identifier share it: the lists and handles of every search that holds
  // one identifier cost one copy of its text. Two identifiers are equal when
  // their texts are.
  explicit InstanceIdentifier(ara::core::StringView text) : text_(std::make_shared<const ara::core::String>(text)) {}

  // The text as given; valid while this object or a copy of it lives. A
  // moved-from identifier reads as "".
  ara::core::StringView ToString() const noexcept {
    return text_ ? ara::core::StringView(*text_) : ara::core::StringView();
  }

  bool operator==(const InstanceIdentifier& other) const noexcept {
    return text_ == other.text_ || ToString() == other.ToString();
  }
  bool operator!=(const InstanceIdentifier& other) const noexcept { return !(*this == other); }
  bool operator<(const InstanceIdentifier& other) const noexcept { return ToString() < other.ToString(); }

 private:
  std::shared_ptr<const ara::core::String> text_;
};

using InstanceIdentifierContainer = ara::core::Vector<InstanceIdentifier>;

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INSTANCE_IDENTIFIER_H_

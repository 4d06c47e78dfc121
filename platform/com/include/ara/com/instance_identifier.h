// ara::com::InstanceIdentifier: the identifier of one service instance (e.g.
// "1"), and the container of several.
#ifndef ARA_COM_INSTANCE_IDENTIFIER_H_
#define ARA_COM_INSTANCE_IDENTIFIER_H_

#include "ara/core/string.h"
#include "ara/core/string_view.h"
#include "ara/core/vector.h"

namespace ara {
namespace com {

class InstanceIdentifier {
 public:
  // Keeps a copy of `text`; two identifiers are equal when their texts are.
  explicit InstanceIdentifier(ara::core::StringView text) : text_(text) {}

  // The text as given; valid while this object lives.
  ara::core::StringView ToString() const noexcept { return text_; }

  bool operator==(const InstanceIdentifier& other) const noexcept { return text_ == other.text_; }
  bool operator!=(const InstanceIdentifier& other) const noexcept { return text_ != other.text_; }
  bool operator<(const InstanceIdentifier& other) const noexcept { return text_ < other.text_; }

 private:
  ara::core::String text_;
};

using InstanceIdentifierContainer = ara::core::Vector<InstanceIdentifier>;

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INSTANCE_IDENTIFIER_H_

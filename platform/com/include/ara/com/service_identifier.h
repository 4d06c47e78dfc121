// ara::com::ServiceIdentifierType and ServiceVersionType: the constant texts
// that name a service interface and its version.
#ifndef ARA_COM_SERVICE_IDENTIFIER_H_
#define ARA_COM_SERVICE_IDENTIFIER_H_

#include "ara/core/string.h"
#include "ara/core/string_view.h"

namespace ara {
namespace com {
namespace detail {

// A text fixed at construction. It keeps its own copy, so it may be made from
// any null-terminated string, not only from a literal.
class ConstantText {
 public:
  explicit ConstantText(const char* text) : text_(text != nullptr ? text : "") {}

  // The text; valid while this object lives.
  ara::core::StringView toString() const noexcept { return text_; }

  bool operator==(const ConstantText& other) const noexcept { return text_ == other.text_; }
  bool operator!=(const ConstantText& other) const noexcept { return text_ != other.text_; }
  bool operator<(const ConstantText& other) const noexcept { return text_ < other.text_; }

 private:
  ara::core::String text_;
};

}  // namespace detail

// Names a service interface, e.g. "/tavrin/ap/Service/instance/DPCService".
class ServiceIdentifierType : public detail::ConstantText {
 public:
  explicit ServiceIdentifierType(const char* text) : detail::ConstantText(text) {}
};

// The version of a service interface, e.g. "1.1".
class ServiceVersionType : public detail::ConstantText {
 public:
  explicit ServiceVersionType(const char* text) : detail::ConstantText(text) {}
};

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_SERVICE_IDENTIFIER_H_

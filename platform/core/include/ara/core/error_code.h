// ara::core::ErrorCode: one error as a number within an error domain, with
// optional support data from the place that raised it.
#ifndef ARA_CORE_ERROR_CODE_H_
#define ARA_CORE_ERROR_CODE_H_

#include <exception>
#include <type_traits>

#include "ara/core/error_domain.h"
#include "ara/core/string_view.h"

namespace ara {
namespace core {

class ErrorCode {
 public:
  // From an error enumerator of some domain: the domain's namespace provides
  // MakeErrorCode(enumerator, supportData), found by argument-dependent lookup
  // (e.g. ErrorCode(ara::com::ComErrc::kNetworkBindingFailure, 0)).
  template <typename EnumT, typename = std::enable_if_t<std::is_enum<EnumT>::value>>
  ErrorCode(EnumT code, ErrorDomain::SupportDataType supportData = 0) noexcept  // NOLINT: implicit on purpose
      : ErrorCode(MakeErrorCode(code, supportData)) {}

  constexpr ErrorCode(ErrorDomain::CodeType value, const ErrorDomain& domain,
                      ErrorDomain::SupportDataType supportData = 0) noexcept
      : value_(value), supportData_(supportData), domain_(&domain) {}

  constexpr ErrorDomain::CodeType Value() const noexcept { return value_; }
  constexpr ErrorDomain::SupportDataType SupportData() const noexcept { return supportData_; }
  constexpr const ErrorDomain& Domain() const noexcept { return *domain_; }
  // The domain's text for this code.
  StringView Message() const noexcept { return domain_->Message(value_); }
  // Throws the domain's exception type carrying this code.
  [[noreturn]] void ThrowAsException() const noexcept(false) {
    domain_->ThrowAsException(*this);
    std::terminate();  // only reached through a domain that broke its contract
  }

  // Equal when domain and value are; the support data is not compared.
  constexpr bool operator==(const ErrorCode& other) const noexcept {
    return value_ == other.value_ && *domain_ == *other.domain_;
  }
  constexpr bool operator!=(const ErrorCode& other) const noexcept { return !(*this == other); }

 private:
  ErrorDomain::CodeType value_;
  ErrorDomain::SupportDataType supportData_;
  const ErrorDomain* domain_;
};

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_ERROR_CODE_H_

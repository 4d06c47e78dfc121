// ara::com errors: the codes ComErrc, their domain and ComException, which the
// communication layer throws.
#ifndef ARA_COM_COM_ERROR_DOMAIN_H_
#define ARA_COM_COM_ERROR_DOMAIN_H_

#include <cstdint>
#include <string>

#include "ara/core/error_code.h"
#include "ara/core/error_domain.h"
#include "ara/core/exceptions.h"

namespace ara {
namespace com {

enum class ComErrc : ara::core::ErrorDomain::CodeType {
  kServiceNotAvailable = 1,    // no offered instance behind the handle
  kMaxSamplesExceeded = 2,     // a subscription cannot hold the requested samples
  kNetworkBindingFailure = 3,  // a binding refused or failed an operation
  kServiceNotOffered = 4,      // Send on a skeleton that does not offer its instance
  kNotSubscribed = 5,          // sample access on an event that is not subscribed
  kInvalidConfiguration = 6,   // the deployment configuration is unreadable or invalid
  kWrongPayloadType = 7,       // an event id is used with two different payload records
};

class ComException : public ara::core::Exception {
 public:
  explicit ComException(ara::core::ErrorCode error) : ara::core::Exception(error) {}
  ComException(ara::core::ErrorCode error, const std::string& detail) : ara::core::Exception(error, detail) {}
};

class ComErrorDomain final : public ara::core::ErrorDomain {
 public:
  static constexpr IdType kId = 0x8000000000001267ULL;

  constexpr ComErrorDomain() noexcept : ara::core::ErrorDomain(kId) {}

  const char* Name() const noexcept override { return "Com"; }
  const char* Message(CodeType code) const noexcept override {
    switch (static_cast<ComErrc>(code)) {
      case ComErrc::kServiceNotAvailable:
        return "Service is not available";
      case ComErrc::kMaxSamplesExceeded:
        return "Maximum number of samples exceeded";
      case ComErrc::kNetworkBindingFailure:
        return "Network binding failure";
      case ComErrc::kServiceNotOffered:
        return "Service is not offered";
      case ComErrc::kNotSubscribed:
        return "Event is not subscribed";
      case ComErrc::kInvalidConfiguration:
        return "Invalid deployment configuration";
      case ComErrc::kWrongPayloadType:
        return "Event used with a different payload type";
    }
    return "Unknown communication error";
  }
  [[noreturn]] void ThrowAsException(const ara::core::ErrorCode& error) const noexcept(false) override {
    throw ComException(error);
  }
};

// The one domain object of ComErrc.
inline const ara::core::ErrorDomain& GetComErrorDomain() noexcept {
  static const ComErrorDomain domain;
  return domain;
}

inline ara::core::ErrorCode MakeErrorCode(ComErrc code, ara::core::ErrorDomain::SupportDataType supportData) noexcept {
  return ara::core::ErrorCode(static_cast<ara::core::ErrorDomain::CodeType>(code), GetComErrorDomain(), supportData);
}

}  // namespace com
}  // namespace ara

#endif  // ARA_COM_COM_ERROR_DOMAIN_H_

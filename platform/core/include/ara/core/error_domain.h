// ara::core::ErrorDomain: the abstract family that gives error codes of one origin
// their name, their messages and the exception they are thrown as.
#ifndef ARA_CORE_ERROR_DOMAIN_H_
#define ARA_CORE_ERROR_DOMAIN_H_

#include <cstdint>

namespace ara {
namespace core {

class ErrorCode;

// Each domain is one process-wide object, identified by a 64-bit id; codes of
// different domains never compare equal even when their numbers do.
class ErrorDomain {
 public:
  using IdType = std::uint64_t;
  using CodeType = std::int32_t;
  using SupportDataType = std::int32_t;

  ErrorDomain(const ErrorDomain&) = delete;
  ErrorDomain& operator=(const ErrorDomain&) = delete;

  constexpr IdType Id() const noexcept { return id_; }

  // The domain's short name, e.g. "Com".
  virtual const char* Name() const noexcept = 0;
  // A fixed text describing `code`; never null, also for unknown codes.
  virtual const char* Message(CodeType code) const noexcept = 0;
  // Throws the exception type of this domain carrying `error`.
  [[noreturn]] virtual void ThrowAsException(const ErrorCode& error) const noexcept(false) = 0;

  constexpr bool operator==(const ErrorDomain& other) const noexcept { return id_ == other.id_; }
  constexpr bool operator!=(const ErrorDomain& other) const noexcept { return id_ != other.id_; }

 protected:
  constexpr explicit ErrorDomain(IdType id) noexcept : id_(id) {}
  ~ErrorDomain() = default;

 private:
  IdType id_;
};

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_ERROR_DOMAIN_H_

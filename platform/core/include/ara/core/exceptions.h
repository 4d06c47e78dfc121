// ara::core::Exception: the base of every exception the platform throws; it
// carries the ErrorCode that caused it.
#ifndef ARA_CORE_EXCEPTIONS_H_
#define ARA_CORE_EXCEPTIONS_H_

#include <exception>
#include <stdexcept>
#include <string>

#include "ara/core/error_code.h"

namespace ara {
namespace core {

class Exception : public std::exception {
 public:
  // what() gives the domain's message for `error`.
  explicit Exception(ErrorCode error) : error_(error), text_(std::string(error.Message())) {}
  // what() gives the domain's message followed by ": " and `detail` (e.g. the
  // file and the fault of a broken configuration).
  Exception(ErrorCode error, const std::string& detail)
      : error_(error), text_(std::string(error.Message()) + ": " + detail) {}

  const ErrorCode& Error() const noexcept { return error_; }
  const char* what() const noexcept override { return text_.what(); }

 private:
  ErrorCode error_;
  std::runtime_error text_;  // copies without throwing
};

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_EXCEPTIONS_H_

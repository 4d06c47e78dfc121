// ara::core::Result: either a value of T or an error of E (by default an
// ErrorCode); Result<void, E> is either success or an error.
#ifndef ARA_CORE_RESULT_H_
#define ARA_CORE_RESULT_H_

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "ara/core/error_code.h"

namespace ara {
namespace core {
namespace detail {

// Value() on an error result throws the error's own exception when E is an
// ErrorCode, and std::logic_error for other error types; Error() on a value
// result throws std::logic_error. Both are misuse, but misuse that can be
// caught instead of undefined behaviour.
template <typename E>
[[noreturn]] void ThrowError(const E& error) {
  if constexpr (std::is_same<E, ErrorCode>::value) {
    error.ThrowAsException();
  } else {
    throw std::logic_error("ara::core::Result: Value() called on an error result");
  }
}

[[noreturn]] inline void ThrowNoError() {
  throw std::logic_error("ara::core::Result: Error() called on a result holding a value");
}

}  // namespace detail

template <typename T, typename E = ErrorCode>
class Result {
  static_assert(!std::is_same<T, E>::value, "value and error types must differ");

 public:
  using value_type = T;
  using error_type = E;

  Result(const T& value) : data_(std::in_place_index<0>, value) {}        // NOLINT: implicit on purpose
  Result(T&& value) : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(const E& error) : data_(std::in_place_index<1>, error) {}        // NOLINT
  Result(E&& error) : data_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  static Result FromValue(const T& value) { return Result(value); }
  static Result FromValue(T&& value) { return Result(std::move(value)); }
  static Result FromError(const E& error) { return Result(error); }
  static Result FromError(E&& error) { return Result(std::move(error)); }

  bool HasValue() const noexcept { return data_.index() == 0; }
  explicit operator bool() const noexcept { return HasValue(); }

  // The value; throws (see detail::ThrowError) when the result holds an error.
  const T& Value() const& {
    if (!HasValue()) detail::ThrowError(std::get<1>(data_));
    return std::get<0>(data_);
  }
  T& Value() & {
    if (!HasValue()) detail::ThrowError(std::get<1>(data_));
    return std::get<0>(data_);
  }
  T&& Value() && {
    if (!HasValue()) detail::ThrowError(std::get<1>(data_));
    return std::get<0>(std::move(data_));
  }
  const T& operator*() const& { return Value(); }
  const T* operator->() const { return &Value(); }

  // The error; throws std::logic_error when the result holds a value.
  const E& Error() const& {
    if (HasValue()) detail::ThrowNoError();
    return std::get<1>(data_);
  }

  template <typename U>
  T ValueOr(U&& alternative) const& {
    return HasValue() ? std::get<0>(data_) : static_cast<T>(std::forward<U>(alternative));
  }
  // The value, or the error thrown as its exception.
  const T& ValueOrThrow() const& { return Value(); }

 private:
  std::variant<T, E> data_;
};

template <typename E>
class Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() noexcept = default;
  Result(const E& error) : error_(error) {}        // NOLINT: implicit on purpose
  Result(E&& error) : error_(std::move(error)) {}  // NOLINT

  static Result FromValue() { return Result(); }
  static Result FromError(const E& error) { return Result(error); }
  static Result FromError(E&& error) { return Result(std::move(error)); }

  bool HasValue() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return HasValue(); }

  // Does nothing on success; throws (see detail::ThrowError) on an error.
  void Value() const {
    if (error_) detail::ThrowError(*error_);
  }
  void ValueOrThrow() const { Value(); }

  // The error; throws std::logic_error on success.
  const E& Error() const& {
    if (!error_) detail::ThrowNoError();
    return *error_;
  }

 private:
  std::optional<E> error_;
};

}  // namespace core
}  // namespace ara

#endif  // ARA_CORE_RESULT_H_

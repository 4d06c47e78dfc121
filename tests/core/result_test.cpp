// ara::core results and error codes, over error domains of the test's own, so
// that the core types are tested without the layers that build on them.
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/core/error_code.h"
#include "ara/core/error_domain.h"
#include "ara/core/exceptions.h"
#include "ara/core/instance_specifier.h"
#include "ara/core/result.h"

namespace core_test {

// A domain shaped like the platform's: an enumeration, its domain with an
// exception type of its own, and MakeErrorCode for argument-dependent lookup.
enum class TestErrc : ara::core::ErrorDomain::CodeType {
  // The values are sparse on purpose of the tests below: ErrorCode::Value() for kRefused must give
  // 3, not an index.
  kNotReady = 1,
  kRefused = 3,
  kBrokenInput = 5,
};

class TestException : public ara::core::Exception {
 public:
  using ara::core::Exception::Exception;
};

// Its id 0x4321 differs from OtherDomain's 0x1234. Codes with the same number in the two domains
// must therefore compare unequal.
class TestErrorDomain final : public ara::core::ErrorDomain {
 public:
  constexpr TestErrorDomain() noexcept : ara::core::ErrorDomain(0x4321) {}
  const char* Name() const noexcept override { return "Test"; }
  // A number outside the enumeration matches no case and falls through to "Unknown test error".
  const char* Message(CodeType code) const noexcept override {
    switch (static_cast<TestErrc>(code)) {
      case TestErrc::kNotReady:
        return "Not ready";
      case TestErrc::kRefused:
        return "Refused";
      case TestErrc::kBrokenInput:
        return "Broken input";
    }
    return "Unknown test error";
  }
  // Throws the domain's own exception type. Both ErrorCode::ThrowAsException and Result::Value on
  // an error come through here, which is why the tests catch TestException.
  [[noreturn]] void ThrowAsException(const ara::core::ErrorCode& error) const noexcept(false) override {
    throw TestException(error);
  }
};

const TestErrorDomain kTestDomain;

ara::core::ErrorCode MakeErrorCode(TestErrc code, ara::core::ErrorDomain::SupportDataType supportData) noexcept {
  return ara::core::ErrorCode(static_cast<ara::core::ErrorDomain::CodeType>(code), kTestDomain, supportData);
}

}  // namespace core_test

namespace {

using ara::core::ErrorCode;
using ara::core::Result;
using core_test::TestErrc;
using core_test::TestException;
using ::testing::StrEq;

// A second domain whose codes share numbers with TestErrc.
class OtherDomain final : public ara::core::ErrorDomain {
 public:
  // kOtherDomain has code 3 too, the same number as kRefused, which is what makes the inequality
  // at 542 meaningful.
  constexpr OtherDomain() noexcept : ara::core::ErrorDomain(0x1234) {}
  const char* Name() const noexcept override { return "Other"; }
  const char* Message(CodeType) const noexcept override { return "other"; }
  [[noreturn]] void ThrowAsException(const ErrorCode& error) const noexcept(false) override {
    throw ara::core::Exception(error);
  }
};
const OtherDomain kOtherDomain;

TEST(ErrorCode, EqualOnlyWithTheSameDomainAndValue) {
  const ErrorCode sut(TestErrc::kRefused, 5);

  EXPECT_EQ(sut.Value(), 3);
  EXPECT_EQ(sut.SupportData(), 5);
  // Support data 5 against 0 still compares equal: equality looks only at domain and value.
  EXPECT_EQ(sut, ErrorCode(TestErrc::kRefused, 0)) << "support data is not compared";
  EXPECT_NE(sut, ErrorCode(TestErrc::kNotReady));
  EXPECT_NE(sut, ErrorCode(3, kOtherDomain));
  EXPECT_EQ(sut.Message(), "Refused");
  EXPECT_THAT(sut.Domain().Name(), StrEq("Test"));
}

TEST(ErrorCode, ThrowsTheExceptionOfItsDomain) {
  const ErrorCode sut(TestErrc::kRefused, 0);

  try {
    sut.ThrowAsException();
    FAIL() << "nothing thrown";
  } catch (const TestException& error) {
    EXPECT_EQ(error.Error(), sut);
    EXPECT_THAT(error.what(), StrEq("Refused"));
  }
}

TEST(Exception, CarriesADetailAfterTheMessage) {
  const ara::core::Exception sut(TestErrc::kBrokenInput, "/etc/x.json: not valid JSON");

  EXPECT_THAT(sut.what(), StrEq("Broken input: /etc/x.json: not valid JSON"));
}

TEST(Result, HoldsAValueOrAnError) {
  const Result<std::size_t> value(std::size_t{4});
  const Result<std::size_t> error(ErrorCode(TestErrc::kNotReady));

  ASSERT_TRUE(value.HasValue());
  EXPECT_EQ(value.Value(), 4u);
  EXPECT_EQ(value.ValueOr(9), 4u);
  ASSERT_FALSE(error.HasValue());
  EXPECT_EQ(error.Error(), TestErrc::kNotReady);
  EXPECT_EQ(error.ValueOr(9), 9u);
}

TEST(Result, MisuseThrowsInsteadOfReadingTheWrongAlternative) {
  const Result<int> value(1);
  const Result<int> error(ErrorCode(TestErrc::kNotReady));

  // Misuse splits by side: Error() on a value throws std::logic_error, while Value() on an error
  // throws through the error's domain.
  EXPECT_THROW(value.Error(), std::logic_error);
  EXPECT_THROW(error.Value(), TestException);
}

TEST(Result, VoidResultIsSuccessOrAnError) {
  // A default-constructed void Result counts as success.
  const Result<void, ErrorCode> success;
  const Result<void, ErrorCode> failure(ErrorCode(TestErrc::kRefused));

  EXPECT_TRUE(success.HasValue());
  EXPECT_NO_THROW(success.Value());
  EXPECT_THROW(success.Error(), std::logic_error);
  ASSERT_FALSE(failure.HasValue());
  EXPECT_EQ(failure.Error(), TestErrc::kRefused);
  EXPECT_THROW(failure.Value(), TestException);
}

TEST(InstanceSpecifier, KeepsItsPath) {
  std::string path = "dpc_sm/dpc_sm/DM2SMRPort";
  const ara::core::InstanceSpecifier sut(path);
  // The caller's string is cleared after construction, so the check below shows that the specifier
  // does not depend on it.
  path.clear();

  EXPECT_EQ(sut.ToString(), "dpc_sm/dpc_sm/DM2SMRPort");
  EXPECT_EQ(sut, ara::core::InstanceSpecifier("dpc_sm/dpc_sm/DM2SMRPort"));
}

}  // namespace

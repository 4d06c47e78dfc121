// ara::core results and error codes.
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/com_error_domain.h"
#include "ara/core/instance_specifier.h"
#include "ara/core/result.h"

namespace {

using ara::com::ComErrc;
using ara::core::ErrorCode;
using ara::core::Result;
using ::testing::StrEq;

// A second domain whose codes share numbers with ComErrc.
class OtherDomain final : public ara::core::ErrorDomain {
 public:
  constexpr OtherDomain() noexcept : ara::core::ErrorDomain(0x1234) {}
  const char* Name() const noexcept override { return "Other"; }
  const char* Message(CodeType) const noexcept override { return "other"; }
  [[noreturn]] void ThrowAsException(const ErrorCode& error) const noexcept(false) override {
    throw ara::core::Exception(error);
  }
};
const OtherDomain kOtherDomain;

TEST(ErrorCode, EqualOnlyWithTheSameDomainAndValue) {
  const ErrorCode sut(ComErrc::kNetworkBindingFailure, 5);

  EXPECT_EQ(sut.Value(), 3);
  EXPECT_EQ(sut.SupportData(), 5);
  EXPECT_EQ(sut, ErrorCode(ComErrc::kNetworkBindingFailure, 0)) << "support data is not compared";
  EXPECT_NE(sut, ErrorCode(ComErrc::kServiceNotAvailable));
  EXPECT_NE(sut, ErrorCode(3, kOtherDomain));
  EXPECT_EQ(sut.Message(), "Network binding failure");
  EXPECT_THAT(sut.Domain().Name(), StrEq("Com"));
}

TEST(ErrorCode, ThrowsTheExceptionOfItsDomain) {
  const ErrorCode sut(ComErrc::kNetworkBindingFailure, 0);

  try {
    sut.ThrowAsException();
    FAIL() << "nothing thrown";
  } catch (const ara::com::ComException& error) {
    EXPECT_EQ(error.Error(), sut);
    EXPECT_THAT(error.what(), StrEq("Network binding failure"));
  }
}

TEST(ComException, CarriesADetailAfterTheMessage) {
  const ara::com::ComException sut(ComErrc::kInvalidConfiguration, "/etc/x.json: not valid JSON");

  EXPECT_THAT(sut.what(), StrEq("Invalid deployment configuration: /etc/x.json: not valid JSON"));
}

TEST(Result, HoldsAValueOrAnError) {
  const Result<std::size_t> value(std::size_t{4});
  const Result<std::size_t> error(ErrorCode(ComErrc::kNotSubscribed));

  ASSERT_TRUE(value.HasValue());
  EXPECT_EQ(value.Value(), 4u);
  EXPECT_EQ(value.ValueOr(9), 4u);
  ASSERT_FALSE(error.HasValue());
  EXPECT_EQ(error.Error(), ComErrc::kNotSubscribed);
  EXPECT_EQ(error.ValueOr(9), 9u);
}

TEST(Result, MisuseThrowsInsteadOfReadingTheWrongAlternative) {
  const Result<int> value(1);
  const Result<int> error(ErrorCode(ComErrc::kNotSubscribed));

  EXPECT_THROW(value.Error(), std::logic_error);
  EXPECT_THROW(error.Value(), ara::com::ComException);
}

TEST(Result, VoidResultIsSuccessOrAnError) {
  const Result<void, ErrorCode> success;
  const Result<void, ErrorCode> failure(ErrorCode(ComErrc::kNetworkBindingFailure));

  EXPECT_TRUE(success.HasValue());
  EXPECT_NO_THROW(success.Value());
  EXPECT_THROW(success.Error(), std::logic_error);
  ASSERT_FALSE(failure.HasValue());
  EXPECT_EQ(failure.Error(), ComErrc::kNetworkBindingFailure);
  EXPECT_THROW(failure.Value(), ara::com::ComException);
}

TEST(InstanceSpecifier, KeepsItsPath) {
  std::string path = "dpc_sm/dpc_sm/DM2SMRPort";
  const ara::core::InstanceSpecifier sut(path);
  path.clear();

  EXPECT_EQ(sut.ToString(), "dpc_sm/dpc_sm/DM2SMRPort");
  EXPECT_EQ(sut, ara::core::InstanceSpecifier("dpc_sm/dpc_sm/DM2SMRPort"));
}

}  // namespace

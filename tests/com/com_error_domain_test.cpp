// ara::com's error domain: its name, its texts and the exception it throws.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/com_error_domain.h"
#include "ara/core/result.h"

namespace {

using ara::com::ComErrc;
using ara::core::ErrorCode;
using ::testing::StrEq;

TEST(ComErrorDomain, NamesItselfAndTextsItsCodes) {
  // The 5 passed after the enumerator does not enter Value() or Message(); both come from the
  // enumerator alone here.
  const ErrorCode sut(ComErrc::kNetworkBindingFailure, 5);

  EXPECT_EQ(sut.Value(), 3);
  EXPECT_EQ(sut.Message(), "Network binding failure");
  EXPECT_THAT(sut.Domain().Name(), StrEq("Com"));
  // Comparing addresses checks that the code refers to the very object GetComErrorDomain returns,
  // not to a copy of the domain.
  EXPECT_EQ(&sut.Domain(), &ara::com::GetComErrorDomain());
}

TEST(ComErrorDomain, ThrowsComException) {
  const ErrorCode sut(ComErrc::kNetworkBindingFailure, 0);

  try {
    sut.ThrowAsException();
    // Reached only if ThrowAsException returns; an exception of any other type escapes the catch
    // and fails the test as well.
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

TEST(ComErrorDomain, AResultOfAComErrorThrowsComExceptionOnValue) {
  const ara::core::Result<int> error(ErrorCode(ComErrc::kNotSubscribed));

  EXPECT_EQ(error.Error(), ComErrc::kNotSubscribed);
  // Value() on a Result holding an error throws through that error's domain, so a com error
  // surfaces as ComException.
  EXPECT_THROW(error.Value(), ara::com::ComException);
}

}  // namespace

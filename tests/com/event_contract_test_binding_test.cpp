// The event half of the contract over the test binding, which takes over every instance while
// it exists.
#include "ara/com/testing/test_binding.h"
#include "pub_sub_contract.h"

namespace contract {

struct TestBindingPlatform {
  ara::com::testing::TestBinding binding;
};

INSTANTIATE_TYPED_TEST_SUITE_P(TestBinding, EventContract, TestBindingPlatform);

}  // namespace contract

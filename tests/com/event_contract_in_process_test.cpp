// The event half of the contract over the in-process binding, as this test program's
// configuration file selects it.
#include "pub_sub_contract.h"

namespace contract {

struct InProcessPlatform {};

INSTANTIATE_TYPED_TEST_SUITE_P(InProcess, EventContract, InProcessPlatform);

}  // namespace contract

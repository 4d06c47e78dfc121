// The discovery half of the contract over the "dds" binding, as this test program's configuration
// file selects it (loopback, a domain of its own): providers and consumers of
// one process meet through Cyclone DDS.
#include "pub_sub_contract.h"

namespace contract {

struct DdsPlatform {};

INSTANTIATE_TYPED_TEST_SUITE_P(Dds, DiscoveryContract, DdsPlatform);

}  // namespace contract

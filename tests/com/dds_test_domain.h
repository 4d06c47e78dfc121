// The DDS domain of a test program of the "dds" binding.
#ifndef TESTS_COM_DDS_TEST_DOMAIN_H_
#define TESTS_COM_DDS_TEST_DOMAIN_H_

#include <cstdint>

namespace comtest {

// A domain id that no other test process on the host holds (DdsDomain), held
// until the process ends. Before the first test, the program's deployment
// configuration (ARA_COM_CONFIG, the "dds" binding on loopback) is made to
// name it, so the binding and raw Cyclone participants of the test meet there.
std::uint32_t DdsTestDomain();

}  // namespace comtest

#endif  // TESTS_COM_DDS_TEST_DOMAIN_H_

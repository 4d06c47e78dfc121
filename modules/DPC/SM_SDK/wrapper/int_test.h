// setup_test: the stand-alone test publisher, which sends a dpc::SM4Decision
// with a counting first field every 300 ms, forever; and its loop body.
#ifndef SM_SDK_WRAPPER_INT_TEST_H_
#define SM_SDK_WRAPPER_INT_TEST_H_

#include <cstdint>

#include "SM_GeneralWrapper.h"

// Sets up the platform log ("DPC"/"SM_TEST", context "main") and the fifteen
// ports, then publishes once every 300 ms. Never returns; throws what the
// port set-up throws. The application itself never calls it.
[[noreturn]] void setup_test();

// One pass of setup_test's loop, without the pause: counts `counter` up by one
// (wrapping at 65536), puts its low 8 bits into `data.sm_lfcmfrtavlbhvr`, then
// stores `data` in `port` and publishes it. Thread of the port's user.
void setup_test_publish_next(SM_SM2Decision_PubWrapper& port, dpc::SM4Decision& data, uint16_t& counter);

#endif  // SM_SDK_WRAPPER_INT_TEST_H_

// The description of a payload type outlives the process's exit handlers and
// static destructors: a sender still running while the process exits walks it.
// Built with -fno-lifetime-dse, so that a destroyed description would be
// caught (its calls would reach the abstract base) instead of passing unseen.
#include <cstdlib>
#include <cstdio>

#include <gtest/gtest.h>

#include "ara/com/runtime/payload.h"

namespace {

// Used by this test only, so that its description is first made in the child.
struct LateRecord {
  int value = 0;
  template <typename F>
  void enumerate(F& visit) {
    visit(value);
  }
};

// Registered before the description exists, so it runs after the
// description's destructor would have run.
void UseDescriptionDuringExit() {
  const ara::com::runtime::PayloadType& type = ara::com::runtime::PayloadTypeOf<LateRecord>();
  std::fprintf(stderr, "%zu fields, %s\n", type.CountFields(), type.IsPlane() ? "plane" : "not plane");
}

TEST(PayloadExit, TheDescriptionOfAPayloadTypeOutlivesTheExit) {
  EXPECT_EXIT(
      {
        std::atexit(UseDescriptionDuringExit);
        static_cast<void>(ara::com::runtime::PayloadTypeOf<LateRecord>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "1 fields, not plane");
}

}  // namespace

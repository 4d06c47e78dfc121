// The automatic participant indexes of the platform's Cyclone configuration keep every port below 65536 in every
// domain a deployment may name.
#include "participant_index.h"

#include <gtest/gtest.h>

namespace {

using ara::com::dds::MaxAutoParticipantIndex;

// The data port of participant index `index` in `domain`, the higher of its two.
constexpr std::int64_t DataPort(std::uint32_t domain, int index) { return 7400 + 250 * domain + 11 + 2 * index; }

TEST(MaxAutoParticipantIndex, IsTheHighestIndexWhosePortsFitAtMostOneHundred) {
  struct Case {
    std::uint32_t domain;
    int expected;
  };
  const Case cases[] = {{0, 100}, {1, 100}, {231, 100}, {232, 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);

    const int sut = MaxAutoParticipantIndex(c.domain);

    EXPECT_EQ(sut, c.expected);
    EXPECT_LE(DataPort(c.domain, sut), 65535);
    if (sut < 100) {
      EXPECT_GT(DataPort(c.domain, sut + 1), 65535) << "not the highest that fits";
    }
  }
}

}  // namespace

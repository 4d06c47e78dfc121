// Cyclone's ports of a domain and the limit of automatic participant indexes in the platform's Cyclone configuration.
// Private to the "dds" binding (its tests include it).
#ifndef ARA_COM_DDS_SRC_PARTICIPANT_INDEX_H_
#define ARA_COM_DDS_SRC_PARTICIPANT_INDEX_H_

#include <algorithm>
#include <cstdint>

namespace ara {
namespace com {
namespace dds {

// Cyclone's port arithmetic with the default gains: domain d has the 250 ports from 7400 + 250 * d on; participant
// index i takes 7400 + 250 * d + 10 + 2 * i for discovery and the next one for data.
constexpr std::uint32_t kPortBase = 7400;
constexpr std::uint32_t kDomainGain = 250;

// The highest domain id whose ports fit in 16 bits at all: participant index 0 takes 7400 + 250 * d + 11 as its
// data port.
constexpr std::uint32_t kMaxDomainId = (65535 - kPortBase - 11) / kDomainGain;

// Processes of one domain on one host: enough for every application and tool of the system.
constexpr std::int64_t kPreferredMaxAutoParticipantIndex = 100;

// The highest automatic participant index in `domainId`: 100, or less where the ports would pass 65535. A process
// takes the first free index, and Cyclone sends discovery to every index up to the highest, on ports 7400 + 250 *
// domain + 10 + 2 * index (and one above for data); an index whose ports do not fit would make every discovery round
// fail to write. Domain 232 allows 62; no domain above it has room for any index.
constexpr int MaxAutoParticipantIndex(std::uint32_t domainId) {
  const std::int64_t dataPortOfIndexZero = kPortBase + 11 + kDomainGain * static_cast<std::int64_t>(domainId);
  const std::int64_t highest = (65535 - dataPortOfIndexZero) / 2;
  return static_cast<int>(std::max<std::int64_t>(0, std::min(kPreferredMaxAutoParticipantIndex, highest)));
}

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_PARTICIPANT_INDEX_H_

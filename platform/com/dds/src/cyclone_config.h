// The platform's own Cyclone configuration (README, "The DDS wire mapping").
// Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_
#define ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_

#include <string>

#include "dds_settings.h"

namespace ara {
namespace com {
namespace dds {

// Cyclone's XML configuration for `settings` as ReadDdsSettings returns them
// (whose rules keep every text that goes into the XML plain): no multicast,
// discovery through unicast peers (127.0.0.1 by default) on the given
// interfaces ("lo" by default; each by name or by address), a short
// participant lease, automatic participant indexes whose ports fit the domain
// (MaxAutoParticipantIndex), samples up to settings.maxSampleSize bytes
// serialized. Pure: reads nothing but `settings`.
std::string MakeCycloneXml(const DdsSettings& settings);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_

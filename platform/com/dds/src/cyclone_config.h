// The platform's own Cyclone configuration (README, "The DDS wire mapping").
// Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_
#define ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_

#include <string>

#include "ara/com/runtime/binding.h"
#include "participant_index.h"

namespace ara {
namespace com {
namespace dds {

// Cyclone's XML configuration for `settings`, or why there is none.
struct CycloneXml {
  std::string xml;    // empty when refused
  std::string fault;  // empty when accepted; names settings.source
};

// No multicast, discovery through unicast peers (127.0.0.1 by default) on
// the given interfaces ("lo" by default; each by name or by address), a short
// participant lease, automatic participant indexes whose ports fit the
// domain (MaxAutoParticipantIndex), samples up to settings.maxSampleSize
// bytes serialized. Refuses an interface that is not plain text and a peer
// that is not an IP address, since both go into the XML as they stand.
// Pure: reads nothing but `settings`.
CycloneXml MakeCycloneXml(const runtime::BindingSettings& settings);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_CYCLONE_CONFIG_H_

// Cyclone's own log, routed to the "COM" logger. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_CYCLONE_LOG_H_
#define ARA_COM_DDS_SRC_CYCLONE_LOG_H_

namespace ara {
namespace com {
namespace dds {

// From now on Cyclone's warnings and errors go to the "COM" logger instead of
// standard error, through the limiter of repeated reports (the first of a
// kind whole, then one count line per kind every 10 s); its reports of
// samples that fail its check against the reader's type become error records
// naming the topic or type. Idempotent.
void RouteCycloneLog();

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_CYCLONE_LOG_H_

#include "qos.h"

#include <algorithm>

namespace ara {
namespace com {
namespace dds {

Qos OfferWriterQos() {
  Qos qos;
  dds_qset_reliability(qos.Get(), DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
  dds_qset_durability(qos.Get(), DDS_DURABILITY_TRANSIENT_LOCAL);
  dds_qset_history(qos.Get(), DDS_HISTORY_KEEP_LAST, 1);
  dds_qset_liveliness(qos.Get(), DDS_LIVELINESS_AUTOMATIC, kOfferLease);
  // Withdrawing unregisters: the instance stays offered while another
  // process offers it too.
  dds_qset_writer_data_lifecycle(qos.Get(), false);
  return qos;
}

Qos OfferReaderQos() {
  Qos qos = OfferWriterQos();
  dds_qset_liveliness(qos.Get(), DDS_LIVELINESS_AUTOMATIC, DDS_INFINITY);
  return qos;
}

Qos EventWriterQos() {
  Qos qos;
  // Never wait for readers: a stalled one loses the oldest samples instead.
  dds_qset_reliability(qos.Get(), DDS_RELIABILITY_RELIABLE, 0);
  dds_qset_durability(qos.Get(), DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos.Get(), DDS_HISTORY_KEEP_LAST, kWriterDepth);
  return qos;
}

std::int32_t EventReaderDepth(std::size_t maxSampleCount) {
  return static_cast<std::int32_t>(std::min(maxSampleCount, kMaxReaderDepth));
}

Qos EventReaderQos(std::size_t maxSampleCount) {
  Qos qos;
  dds_qset_reliability(qos.Get(), DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
  dds_qset_durability(qos.Get(), DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos.Get(), DDS_HISTORY_KEEP_LAST, EventReaderDepth(maxSampleCount));
  return qos;
}

Qos PartitionQos(const std::string& instance) {
  Qos qos;
  dds_qset_partition1(qos.Get(), instance.c_str());
  return qos;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

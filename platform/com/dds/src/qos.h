// The QoS of every entity of the "dds" binding, as the README's "The DDS wire
// mapping" gives them; keep the two in step. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_QOS_H_
#define ARA_COM_DDS_SRC_QOS_H_

#include <dds/dds.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ara {
namespace com {
namespace dds {

// A withdrawn provider that could not say so (killed) is noticed after this.
constexpr dds_duration_t kOfferLease = DDS_SECS(1);
// Samples a writer keeps for readers that have not acknowledged them yet;
// older ones are overwritten, so a stalled reader never blocks the writer.
constexpr std::int32_t kWriterDepth = 16;
// Far above any subscription's needs; the runtime's queue bounds each one.
constexpr std::size_t kMaxReaderDepth = 10000;

// One QoS object, freed with its owner.
class Qos {
 public:
  Qos() : qos_(dds_create_qos()) {}
  ~Qos() { dds_delete_qos(qos_); }
  Qos(Qos&& other) noexcept : qos_(other.qos_) { other.qos_ = nullptr; }
  Qos(const Qos&) = delete;
  Qos& operator=(const Qos&) = delete;
  Qos& operator=(Qos&&) = delete;

  dds_qos_t* Get() const noexcept { return qos_; }

 private:
  dds_qos_t* qos_;
};

// The writer of "/ara/com/Offer": RELIABLE, TRANSIENT_LOCAL, KEEP_LAST 1,
// liveliness AUTOMATIC with kOfferLease, auto-dispose off.
Qos OfferWriterQos();
// The reader of "/ara/com/Offer": the writer's, with liveliness AUTOMATIC
// and an infinite lease.
Qos OfferReaderQos();
// An event's writer: RELIABLE never blocking, VOLATILE, KEEP_LAST kWriterDepth.
Qos EventWriterQos();
// The depth of an event reader for a subscription's maxSampleCount: the
// count, at most kMaxReaderDepth.
std::int32_t EventReaderDepth(std::size_t maxSampleCount);
// An event's reader: RELIABLE, VOLATILE, KEEP_LAST EventReaderDepth.
Qos EventReaderQos(std::size_t maxSampleCount);
// The publisher or subscriber of one service instance: the partition named
// by the instance identifier.
Qos PartitionQos(const std::string& instance);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_QOS_H_

// The provider side of one event: a DDS writer and the C struct it sends
// from. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_EVENT_WRITER_H_
#define ARA_COM_DDS_SRC_EVENT_WRITER_H_

#include <dds/dds.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ara/com/dds/wire_type.h"
#include "ara/com/runtime/payload.h"
#include "ara/core/result.h"

namespace ara {
namespace com {
namespace dds {

// Creates a writer (EventWriterQos) of `topic` in `publisher`; `what` names
// both for the log record of a failure.
ara::core::Result<dds_entity_t> CreateEventWriter(dds_entity_t publisher, dds_entity_t topic, const std::string& what);

// Owns `writer` (deleted with this object; harmless once the participant is
// gone). Used by one thread at a time: the one that sends on the skeleton.
class EventWriter {
 public:
  // `what` names the topic and partition in log records.
  EventWriter(dds_entity_t writer, const WireType& wire, const runtime::PayloadType& type, std::string what);
  ~EventWriter();
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;

  const runtime::PayloadType& Type() const noexcept { return type_; }
  // Converts `record`, of Type(), with the wire type and writes it. When
  // Cyclone refuses it or memory runs out the sample is lost: the failure is
  // reported with Cyclone's reason (summarised, since a writer that fails
  // once tends to fail every cycle) and returned as kNetworkBindingFailure.
  ara::core::Result<void> Write(const void* record);

 private:
  dds_entity_t writer_;
  dds_entity_t participant_;  // the writer's, gone first when the binding stops
  std::string what_;
  const WireType& wire_;
  const runtime::PayloadType& type_;
  std::vector<std::max_align_t> buffer_;  // the C struct, reused
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_EVENT_WRITER_H_

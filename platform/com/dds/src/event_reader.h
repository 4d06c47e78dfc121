// The consumer side of one event: a DDS reader shared by the subscriptions of
// this process, and its listeners. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_EVENT_READER_H_
#define ARA_COM_DDS_SRC_EVENT_READER_H_

#include <dds/dds.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ara/com/dds/wire_type.h"
#include "ara/com/runtime/binding.h"
#include "ara/core/result.h"
#include "receiver_list.h"

namespace ara {
namespace com {
namespace dds {

// One DDS reader of one event of one instance in this process, shared by
// the local subscriptions of that record type that its depth serves (at
// least the depth each asks): a sample is converted once per reader and the
// one record handed to every subscription of the reader. Its listeners (Cyclone's
// thread, or the writing thread for a writer in this process) take the
// samples, convert them and hand them to the receivers, which queue them; the
// runtime's receive threads run the handlers.
struct ReaderEntry {
  std::string what;  // topic and partition, for log records
  const WireType* wire = nullptr;
  const runtime::PayloadType* type = nullptr;
  std::int32_t depth = 0;  // KEEP_LAST
  dds_entity_t reader = 0;
  internal::ReceiverList receivers;

  // Reports samples of this reader that were dropped, through the limiter of
  // repeated reports (the first of a kind whole, then a count every 10 s): a
  // peer that keeps sending what we cannot read must not flood the log.
  void ReportDropped(const std::string& why) const;
};

// Creates the reader of `entry` (EventReaderQos(maxSampleCount)) with its
// listeners; `entry` must outlive the reader. Logs a failure.
ara::core::Result<dds_entity_t> CreateEventReader(dds_entity_t subscriber, dds_entity_t topic,
                                                  std::size_t maxSampleCount, ReaderEntry& entry);

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_EVENT_READER_H_

#include "event_reader.h"

#include <exception>
#include <memory>
#include <string>

#include "callback_guard.h"
#include "com_log.h"
#include "dds_error.h"
#include "qos.h"
#include "take_loop.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using runtime::Sample;

// Converts one sample and hands the record to the receivers; a sample that does not convert is dropped and reported.
void HandOver(const ReaderEntry& entry, const void* sample) {
  std::shared_ptr<const void> record;
  try {
    record = entry.wire->fromWire(sample);
  } catch (const std::exception& error) {
    entry.ReportDropped(std::string("cannot convert: ") + error.what());
  } catch (...) {
    entry.ReportDropped("cannot convert");
  }
  if (record != nullptr) {
    entry.receivers.Deliver(Sample{record, entry.type});
  }
}

// Cyclone calls the listeners below holding locks of its own: each runs through GuardCallback, and one sample that
// fails (memory is out) drops only itself.
void OnEventData(dds_entity_t reader, void* arg) {
  auto* entry = static_cast<ReaderEntry*>(arg);
  GuardCallback(ARA_COM_HERE, entry->what, [reader, entry] {
    const dds_return_t taken =
        TakeAll(reader, [entry](void* const* samples, const dds_sample_info_t* infos, std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) {
            if (infos[i].valid_data) {
              GuardCallback(ARA_COM_HERE, entry->what, [entry, sample = samples[i]] { HandOver(*entry, sample); });
            }
          }
        });
    if (taken < 0) {
      static_cast<void>(Summarised(ARA_COM_HERE, "cannot take the samples of " + entry->what, taken));
    }
  });
}

// Cyclone checks received data against the type before it stores a sample;
// what it rejects shows here (data of a writer whose type only has our type's
// name, a malformed payload).
void OnSampleRejected(dds_entity_t /*reader*/, const dds_sample_rejected_status_t status, void* arg) {
  const auto* entry = static_cast<const ReaderEntry*>(arg);
  GuardCallback(ARA_COM_HERE, entry->what, [entry, &status] {
    entry->ReportDropped("rejected by the DDS reader (" + std::to_string(status.total_count) + " so far)");
  });
}

void OnSampleLost(dds_entity_t /*reader*/, const dds_sample_lost_status_t status, void* arg) {
  const auto* entry = static_cast<const ReaderEntry*>(arg);
  GuardCallback(ARA_COM_HERE, entry->what, [entry, &status] {
    entry->ReportDropped("lost or not decodable (" + std::to_string(status.total_count) + " so far)");
  });
}

}  // namespace

void ReaderEntry::ReportDropped(const std::string& why) const {
  internal::LogRepeatedReport(ara::log::LogLevel::kError, ARA_COM_HERE, "dds: samples of " + what + " dropped: " + why);
}

ara::core::Result<dds_entity_t> CreateEventReader(dds_entity_t subscriber, dds_entity_t topic,
                                                  std::size_t maxSampleCount, ReaderEntry& entry) {
  const Qos qos = EventReaderQos(maxSampleCount);
  dds_listener_t* listener = dds_create_listener(&entry);
  dds_lset_data_available(listener, &OnEventData);
  dds_lset_sample_rejected(listener, &OnSampleRejected);
  dds_lset_sample_lost(listener, &OnSampleLost);
  const dds_entity_t reader = dds_create_reader(subscriber, topic, qos.Get(), listener);
  dds_delete_listener(listener);
  return Created(ARA_COM_HERE, "cannot create the reader of " + entry.what, reader);
}

}  // namespace dds
}  // namespace com
}  // namespace ara

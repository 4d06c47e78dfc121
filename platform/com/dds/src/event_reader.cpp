#include "event_reader.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "com_log.h"
#include "dds_error.h"
#include "qos.h"
#include "take_loop.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using internal::ComLogger;
using runtime::Sample;
using runtime::SampleReceiver;

void OnEventData(dds_entity_t reader, void* arg) {
  auto* entry = static_cast<ReaderEntry*>(arg);
  const dds_return_t taken =
      TakeAll(reader, [entry](void* const* samples, const dds_sample_info_t* infos, std::size_t count) {
        const std::shared_ptr<const Receivers> receivers = entry->Current();
        for (std::size_t i = 0; i < count; ++i) {
          if (!infos[i].valid_data) {
            continue;
          }
          std::shared_ptr<const void> record;
          try {
            record = entry->wire->fromWire(samples[i]);
          } catch (const std::exception& error) {
            entry->LogOnce(std::string("cannot convert: ") + error.what());
          } catch (...) {
            entry->LogOnce("cannot convert");
          }
          if (record != nullptr && receivers != nullptr) {
            for (const std::shared_ptr<SampleReceiver>& receiver : *receivers) {
              receiver->Deliver(Sample{record, entry->type});
            }
          }
        }
      });
  if (taken < 0) {
    entry->LogOnce(std::string("taking failed: ") + dds_strretcode(taken));
  }
}

// Cyclone checks received data against the type before it stores a sample;
// what it rejects shows here (data of a writer whose type only has our type's
// name, a malformed payload).
void OnSampleRejected(dds_entity_t /*reader*/, const dds_sample_rejected_status_t status, void* arg) {
  static_cast<ReaderEntry*>(arg)->LogOnce("rejected by the DDS reader (" + std::to_string(status.total_count) +
                                          " so far)");
}

void OnSampleLost(dds_entity_t /*reader*/, const dds_sample_lost_status_t status, void* arg) {
  static_cast<ReaderEntry*>(arg)->LogOnce("lost or not decodable (" + std::to_string(status.total_count) + " so far)");
}

}  // namespace

std::shared_ptr<const Receivers> ReaderEntry::Current() {
  std::lock_guard<std::mutex> lock(mutex);
  return receivers;
}

void ReaderEntry::Add(std::shared_ptr<SampleReceiver> receiver) {
  std::lock_guard<std::mutex> lock(mutex);
  auto next = receivers ? std::make_shared<Receivers>(*receivers) : std::make_shared<Receivers>();
  if (std::find(next->begin(), next->end(), receiver) == next->end()) {
    next->push_back(std::move(receiver));
  }
  receivers = std::move(next);
}

ReaderEntry::Removal ReaderEntry::Remove(const SampleReceiver& receiver) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!receivers) {
    return Removal::kNotThere;
  }
  auto next = std::make_shared<Receivers>();
  for (const std::shared_ptr<SampleReceiver>& each : *receivers) {
    if (each.get() != &receiver) {
      next->push_back(each);
    }
  }
  if (next->size() == receivers->size()) {
    return Removal::kNotThere;
  }
  receivers = std::move(next);
  return receivers->empty() ? Removal::kLast : Removal::kOthersLeft;
}

void ReaderEntry::LogOnce(const std::string& fault) {
  if (!faultLogged.exchange(true)) {
    ComLogger().LogError(ARA_COM_HERE) << "dds: samples of " << what << " dropped: " << fault
                                       << " (reported once per event)";
  }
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
  if (reader < 0) {
    return DdsFailure(ARA_COM_HERE, "cannot create the reader of " + entry.what, reader);
  }
  return reader;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

#include "event_writer.h"

#include <cstring>
#include <new>
#include <utility>

#include "com_log.h"
#include "dds_error.h"
#include "qos.h"

namespace ara {
namespace com {
namespace dds {

ara::core::Result<dds_entity_t> CreateEventWriter(dds_entity_t publisher, dds_entity_t topic, const std::string& what) {
  return Created(ARA_COM_HERE, "cannot create the writer of " + what,
                 dds_create_writer(publisher, topic, EventWriterQos().Get(), nullptr));
}

EventWriter::EventWriter(dds_entity_t writer, const WireType& wire, const runtime::PayloadType& type, std::string what)
    : writer_(writer),
      participant_(dds_get_participant(writer)),
      what_(std::move(what)),
      wire_(wire),
      type_(type),
      buffer_((wire.descriptor->m_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {}

EventWriter::~EventWriter() {
  const dds_return_t deleted = dds_delete(writer_);
  if (deleted < 0) {
    try {
      Released(ARA_COM_HERE, "cannot delete the writer of " + what_, deleted, participant_);
    } catch (const std::bad_alloc&) {
      // No memory for the text: the failure goes unsaid rather than end the process in a destructor.
    }
  }
}

ara::core::Result<void> EventWriter::Write(const void* record) {
  void* wire = buffer_.data();
  std::memset(wire, 0, buffer_.size() * sizeof(std::max_align_t));
  dds_return_t written = DDS_RETCODE_OUT_OF_RESOURCES;
  try {
    wire_.toWire(record, wire);
    written = dds_write(writer_, wire);
  } catch (const std::bad_alloc&) {
    // The sample is lost; what was allocated is freed below.
  }
  wire_.releaseWire(wire);
  if (written >= 0) {
    return {};  // the usual case, without making the failure's text
  }
  return Summarised(ARA_COM_HERE, "cannot write a sample of " + what_, written);
}

}  // namespace dds
}  // namespace com
}  // namespace ara

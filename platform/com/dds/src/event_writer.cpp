#include "event_writer.h"

#include <cstring>
#include <new>

#include "com_log.h"
#include "dds_error.h"
#include "qos.h"

namespace ara {
namespace com {
namespace dds {

ara::core::Result<dds_entity_t> CreateEventWriter(dds_entity_t publisher, dds_entity_t topic, const std::string& what) {
  const dds_entity_t writer = dds_create_writer(publisher, topic, EventWriterQos().Get(), nullptr);
  if (writer < 0) {
    return DdsFailure(ARA_COM_HERE, "cannot create the writer of " + what, writer);
  }
  return writer;
}

EventWriter::EventWriter(dds_entity_t writer, const WireType& wire, const runtime::PayloadType& type)
    : writer_(writer),
      wire_(wire),
      type_(type),
      buffer_((wire.descriptor->m_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {}

EventWriter::~EventWriter() { dds_delete(writer_); }

bool EventWriter::Write(const void* record) {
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
  return written >= 0;
}

}  // namespace dds
}  // namespace com
}  // namespace ara

/*
 * Makes one Cyclone participant in its own loopback domain, with a writer and a reader per record
 * kind on a shared topic, and the readers' read conditions attached to one waitset under their
 * kind's index. Run's thread waits on that waitset, takes loaned samples from the reader that
 * fired, passes each valid one to the callback and returns the loan. Write goes straight to the
 * kind's writer, so a callback may echo each sample back. The destructor wakes and joins that
 * thread before deleting the domain.
 */
#include "raw_endpoint.h"

#include <stdexcept>

#include "DPCService.h"  // idlc's C types

namespace {

// The records' topics: service identifier, "/", entity id.
const char* const kTopics[] = {"/tavrin/ap/Service/instance/DPCService/2052",
                               "/tavrin/ap/Service/instance/DPCService/52585"};
// These three tables are indexed by the RawRecord value and must keep the enum's order: index 1 is
// the RMSMMessage topic, descriptor and C struct size.
const dds_topic_descriptor_t* const kDescriptors[] = {&dpc_SM4Decision_desc, &dpc_RMSMMessage_desc};
const std::size_t kSizes[] = {sizeof(dpc_SM4Decision), sizeof(dpc_RMSMMessage)};
constexpr std::size_t kKinds = 2;
// What the benchmark's subscriptions keep.
constexpr int32_t kReaderDepth = 10;
constexpr int32_t kWriterDepth = 16;

// The platform's own configuration for loopback.
const char* const kLoopback =
    "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
    "<AllowMulticast>false</AllowMulticast></General>"
    "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>100</MaxAutoParticipantIndex>"
    "<Peers><Peer address=\"127.0.0.1\"/></Peers><LeaseDuration>1 s</LeaseDuration></Discovery>";

// Cyclone returns failures as negative codes, so negating one gives the code that dds_strretcode
// names.
dds_entity_t Check(dds_entity_t entity, const char* what) {
  if (entity < 0) {
    throw std::runtime_error(std::string(what) + ": " + dds_strretcode(-entity));
  }
  return entity;
}

// The binding's QoS: reliable and volatile; writers keep the last 16 samples
// and never block, readers keep what the subscription keeps.
dds_qos_t* EventQos(bool writer) {
  dds_qos_t* qos = dds_create_qos();
  // A zero blocking time makes a write return at once rather than wait for room in a reliable
  // peer's history.
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, writer ? 0 : DDS_MSECS(100));
  dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, writer ? kWriterDepth : kReaderDepth);
  return qos;
}

// The partition is set on the publisher or subscriber, so every writer or reader made under it
// shares that one partition.
dds_entity_t InPartition(dds_entity_t participant, const char* partition, bool publisher) {
  dds_qos_t* qos = dds_create_qos();
  dds_qset_partition1(qos, partition);
  const dds_entity_t entity =
      publisher ? dds_create_publisher(participant, qos, nullptr) : dds_create_subscriber(participant, qos, nullptr);
  dds_delete_qos(qos);
  return Check(entity, "create publisher or subscriber");
}

}  // namespace

RawEndpoint::RawEndpoint(dds_domainid_t domain, const char* sendPartition, const char* receivePartition) {
  domain_ = Check(dds_create_domain(domain, kLoopback), "create domain");
  const dds_entity_t participant = Check(dds_create_participant(domain, nullptr, nullptr), "create participant");
  const dds_entity_t publisher = InPartition(participant, sendPartition, true);
  const dds_entity_t subscriber = InPartition(participant, receivePartition, false);
  dds_qos_t* writerQos = EventQos(true);
  dds_qos_t* readerQos = EventQos(false);
  // Each reader's condition is attached with its kind as the value, so a triggered value indexes
  // readers_ directly.
  waitset_ = Check(dds_create_waitset(participant), "create waitset");
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    const dds_entity_t topic =
        Check(dds_create_topic(participant, kDescriptors[kind], kTopics[kind], nullptr, nullptr), "create topic");
    writers_.push_back(Check(dds_create_writer(publisher, topic, writerQos, nullptr), "create writer"));
    readers_.push_back(Check(dds_create_reader(subscriber, topic, readerQos, nullptr), "create reader"));
    const dds_entity_t condition =
        Check(dds_create_readcondition(readers_.back(), DDS_ANY_STATE), "create read condition");
    Check(dds_waitset_attach(waitset_, condition, static_cast<dds_attach_t>(kind)), "attach to waitset");
  }
  dds_delete_qos(writerQos);
  dds_delete_qos(readerQos);
}

// Deleting the domain entity also deletes the participant and every entity under it, none of which
// is kept separately.
RawEndpoint::~RawEndpoint() {
  stopping_ = true;
  if (thread_.joinable()) {
    // Wakes a wait that is in progress, so the thread sees stopping_ at once and not only after
    // its 100 ms timeout.
    dds_waitset_set_trigger(waitset_, true);
    thread_.join();
  }
  dds_delete(domain_);
}

void RawEndpoint::Run(OnSample onSample) {
  thread_ = std::thread([this, onSample] {
    while (!stopping_) {
      dds_attach_t triggered[kKinds];
      // The count is 0 on timeout and negative on error; in both cases the loop below is skipped.
      const dds_return_t count = dds_waitset_wait(waitset_, triggered, kKinds, DDS_MSECS(100));
      for (dds_return_t i = 0; i < count; ++i) {
        const auto kind = static_cast<std::size_t>(triggered[i]);
        void* samples[kReaderDepth] = {nullptr};
        dds_sample_info_t infos[kReaderDepth];
        // Null sample pointers make the reader lend its own buffers. Taking up to the reader's
        // whole depth of 10 empties its history in one call.
        const dds_return_t taken = dds_take(readers_[kind], samples, infos, kReaderDepth, kReaderDepth);
        for (dds_return_t s = 0; s < taken; ++s) {
          if (infos[s].valid_data) {
            onSample(static_cast<RawRecord>(kind), samples[s]);
          }
        }
        // The loan is returned only after onSample has run, which is why a sample stays valid only
        // during that call.
        if (taken > 0) {
          dds_return_loan(readers_[kind], samples, taken);
        }
      }
    }
  });
}

void RawEndpoint::Write(RawRecord record, const void* sample) {
  Check(dds_write(writers_[static_cast<std::size_t>(record)], sample), "write");
}

// The returned buffer is as big as the C struct, but its alignment is only that of unsigned char.
std::vector<unsigned char> RawEndpoint::ZeroSample(RawRecord record) {
  return std::vector<unsigned char>(kSizes[static_cast<std::size_t>(record)], 0U);
}

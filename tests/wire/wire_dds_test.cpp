// Every record through Cyclone DDS's own serializer: written as its wire type on a
// topic of its own and taken back by a reader of the same participant, on a private
// loopback domain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dds/dds.h"
#include "test_support/wait_until.h"
#include "wire_test_support.h"

namespace wire_test {
namespace {

// No other test uses this domain id, so parallel test runs never meet.
constexpr dds_domainid_t kDomain = 201;
constexpr const char* kLoopbackConfig =
    "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
    "<AllowMulticast>false</AllowMulticast></General>"
    "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>20</MaxAutoParticipantIndex>"
    "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>";
// The shared test deadline in Cyclone's duration units. It bounds both the wait for a match and
// the wait for a sample.
constexpr dds_duration_t kDeadline = DDS_MSECS(test_support::kDefaultDeadline.count());

// Deletes the entities it holds, newest first.
class Entities {
 public:
  // Reverse order deletes readers, writers, waitsets and conditions before the topic they were
  // created on, since the topic is added first.
  ~Entities() {
    for (auto it = entities_.rbegin(); it != entities_.rend(); ++it) {
      dds_delete(*it);
    }
  }
  dds_entity_t Add(dds_entity_t entity) {
    // Only positive handles are kept, because Cyclone's create calls return negative error codes.
    // The handle is returned unchanged so the caller can still check it.
    if (entity > 0) {
      entities_.push_back(entity);
    }
    return entity;
  }

 private:
  std::vector<dds_entity_t> entities_;
};

class WireOverDds : public ::testing::Test {
 protected:
  // The domain and participant are made once for the whole suite. Their results are checked in
  // SetUp, which fails each test with Cyclone's error text.
  static void SetUpTestSuite() {
    domain_ = dds_create_domain(kDomain, kLoopbackConfig);
    participant_ = dds_create_participant(kDomain, nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    dds_delete(participant_);
    dds_delete(domain_);
  }

  void SetUp() override {
    ASSERT_GT(domain_, 0) << dds_strretcode(domain_);
    ASSERT_GT(participant_, 0) << dds_strretcode(participant_);
  }

  // The record as text after it was written as its wire type and taken back.
  static std::string TextThroughCyclone(const RecordSample& sample, const std::string& topic_name) {
    const ara::com::dds::WireType* found = ara::com::dds::FindWireType(sample.type);
    if (found == nullptr) {
      ADD_FAILURE() << "no wire type";
      return {};
    }
    const ara::com::dds::WireType& type = *found;
    Entities entities;
    const dds_entity_t topic =
        entities.Add(dds_create_topic(participant_, type.descriptor, topic_name.c_str(), nullptr, nullptr));
    dds_qos_t* qos = dds_create_qos();
    // Reliable delivery with keep-all history on writer and reader, so the one sample written is
    // neither dropped nor replaced before it is taken.
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_history(qos, DDS_HISTORY_KEEP_ALL, 0);
    const dds_entity_t reader = entities.Add(dds_create_reader(participant_, topic, qos, nullptr));
    const dds_entity_t writer = entities.Add(dds_create_writer(participant_, topic, qos, nullptr));
    dds_delete_qos(qos);
    if (topic <= 0 || reader <= 0 || writer <= 0) {
      ADD_FAILURE() << "cannot create topic, reader or writer: " << topic << " " << reader << " " << writer;
      return {};
    }
    // Waits for the match first, so the sample is written only once the writer knows the reader.
    if (!WaitUntilMatched(entities, writer)) {
      ADD_FAILURE() << "the writer never matched the reader";
      return {};
    }

    WireSample wire(type);
    type.toWire(sample.record.get(), wire.get());
    const dds_return_t written = dds_write(writer, wire.get());
    // Releasing before the result is checked also frees what toWire allocated when dds_write
    // fails.
    type.releaseWire(wire.get());
    if (written != DDS_RETCODE_OK) {
      ADD_FAILURE() << "dds_write: " << dds_strretcode(written);
      return {};
    }
    return TakeText(entities, reader, type, sample.type);
  }

 private:
  static bool WaitUntilMatched(Entities& entities, dds_entity_t writer) {
    // Only the publication-matched status wakes the waitset. The loop re-reads the count after
    // each wake and gives up at the deadline, also when the status call itself fails.
    dds_set_status_mask(writer, DDS_PUBLICATION_MATCHED_STATUS);
    const dds_entity_t waitset = entities.Add(dds_create_waitset(participant_));
    dds_waitset_attach(waitset, writer, 0);
    const dds_time_t deadline = dds_time() + kDeadline;
    dds_publication_matched_status_t status{};
    while (dds_get_publication_matched_status(writer, &status) == DDS_RETCODE_OK && status.current_count == 0) {
      if (dds_time() >= deadline) {
        return false;
      }
      dds_waitset_wait_until(waitset, nullptr, 0, deadline);
    }
    return status.current_count > 0;
  }

  static std::string TakeText(Entities& entities, dds_entity_t reader, const ara::com::dds::WireType& type,
                              std::type_index record_type) {
    const dds_entity_t waitset = entities.Add(dds_create_waitset(participant_));
    const dds_entity_t readable = entities.Add(dds_create_readcondition(reader, DDS_ANY_STATE));
    dds_waitset_attach(waitset, readable, 0);
    const dds_time_t deadline = dds_time() + kDeadline;
    // A take that yields nothing waits on the read condition until the deadline. A sample without
    // valid data, such as a dispose notice, is returned on loan and the loop keeps waiting.
    while (dds_time() < deadline) {
      void* samples[1] = {nullptr};
      dds_sample_info_t info;
      const dds_return_t taken = dds_take(reader, samples, &info, 1, 1);
      if (taken > 0) {
        std::string text;
        if (info.valid_data) {
          // The record is converted and rendered while the sample is still on loan. The loan is
          // returned on both paths.
          text = RecordText(record_type, type.fromWire(samples[0]).get());
        }
        dds_return_loan(reader, samples, taken);
        if (info.valid_data) {
          return text;
        }
      } else {
        dds_waitset_wait_until(waitset, nullptr, 0, deadline);
      }
    }
    ADD_FAILURE() << "no sample arrived";
    return {};
  }

  static dds_entity_t domain_;
  static dds_entity_t participant_;
};

// Zero until SetUpTestSuite runs, which SetUp's checks treat as not created.
dds_entity_t WireOverDds::domain_ = 0;
dds_entity_t WireOverDds::participant_ = 0;

TEST_F(WireOverDds, EveryRecordComesBackEqualWithEmptyAndWithFilledLists) {
  for (const std::size_t list_length : {0U, 2U}) {
    SCOPED_TRACE("list length " + std::to_string(list_length));
    for (const auto& sample : FilledRecords(list_length)) {
      SCOPED_TRACE(sample.name);
      // Each list length gets its own topic, and "::" becomes "_". For example, dpc::SM4Decision
      // with length 2 gives wire_test_2_dpc_SM4Decision.
      std::string topic = "wire_test_" + std::to_string(list_length) + "_" + sample.name;
      for (auto colon = topic.find("::"); colon != std::string::npos; colon = topic.find("::")) {
        topic.replace(colon, 2, "_");
      }

      EXPECT_EQ(TextThroughCyclone(sample, topic), RecordText(sample.type, sample.record.get()));
    }
  }
}

}  // namespace
}  // namespace wire_test

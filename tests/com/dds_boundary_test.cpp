// The "dds" binding's boundary with Cyclone, on entities of a domain of the
// test's own (loopback): which failed releases it reports (only an entity
// already gone is no failure), and that no exception leaves a callback that
// Cyclone calls, while the work after it goes on.
#include <dds/dds.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/log/testing/capturing_sink.h"
#include "callback_guard.h"
#include "com_log.h"
#include "cyclone_config.h"
#include "dds_error.h"
#include "dds_test_types.h"
#include "event_reader.h"
#include "test_support/dds_domain.h"
#include "test_support/wait_until.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A domain of the test's own on the platform's loopback configuration, with one participant and a topic of
// comtest::Small in it.
class DdsBoundaryTest : public ::testing::Test {
 protected:
  // Creates the domain from the binding's own Cyclone XML for the test's domain id before anything
  // else, so that the participant created next joins that configuration and not the platform's.
  // Each ASSERT stops the test at the first entity Cyclone refuses and prints Cyclone's reason.
  void SetUp() override {
    ara::com::dds::DdsSettings settings;
    settings.domainId = domainId_.Id();
    domain_ = dds_create_domain(domainId_.Id(), ara::com::dds::MakeCycloneXml(settings).c_str());
    ASSERT_GT(domain_, 0) << dds_strretcode(domain_);
    participant_ = NewParticipant();
    ASSERT_GT(participant_, 0) << dds_strretcode(participant_);
    topic_ = dds_create_topic(participant_, &comtest_Small_desc, "boundary", nullptr, nullptr);
    ASSERT_GT(topic_, 0) << dds_strretcode(topic_);
  }
  // Deleting the domain deletes everything created in it. The check skips a domain that was never
  // created, or one a test already deleted and reset to 0.
  void TearDown() override {
    if (domain_ > 0) {
      dds_delete(domain_);
    }
  }

  dds_entity_t NewParticipant() const { return dds_create_participant(domainId_.Id(), nullptr, nullptr); }
  // A writer of the topic in `participant`.
  dds_entity_t NewWriter(dds_entity_t participant) const {
    // A topic belongs to one participant. The fixture's participant reuses topic_, while any other
    // participant gets a topic of the same name and type of its own, which goes when that
    // participant is deleted.
    const dds_entity_t topic = participant == participant_
                                   ? topic_
                                   : dds_create_topic(participant, &comtest_Small_desc, "boundary", nullptr, nullptr);
    return dds_create_writer(participant, topic, nullptr, nullptr);
  }

  test_support::DdsDomain domainId_;
  // 0 means no domain to delete; TearDown relies on it.
  dds_entity_t domain_ = 0;
  dds_entity_t participant_ = 0;
  dds_entity_t topic_ = 0;
};

TEST_F(DdsBoundaryTest, AReleaseFailsSilentlyOnlyForAnEntityAlreadyGone) {
  ara::log::testing::ScopedLogCapture capture;
  // A return code paired with the entity passed to Released as its owner.
  struct Release {
    dds_return_t code;
    dds_entity_t owner;
  };
  struct Case {
    const char* what;
    std::function<Release()> release;
    bool reported;
  };
  // A participant deleted with its writer, whose handle the binding may still hold.
  dds_entity_t gone = NewParticipant();
  // Deleting `gone` deletes this writer with it, so wentWithIt stays as a handle to an entity that
  // no longer exists.
  const dds_entity_t wentWithIt = NewWriter(gone);
  ASSERT_GT(wentWithIt, 0);
  ASSERT_EQ(dds_delete(gone), DDS_RETCODE_OK);
  // Used only by the loan case below, which returns a loan this reader never gave.
  const dds_entity_t reader = dds_create_reader(participant_, topic_, nullptr, nullptr);
  ASSERT_GT(reader, 0);
  const Case cases[] = {
      {"deleting a writer",
       [&] {
         // A live writer deletes with DDS_RETCODE_OK, so nothing may be logged.
         return Release{dds_delete(NewWriter(participant_)), participant_};
       },
       false},
      {"deleting a writer its participant took along",
       [&] {
         // Its participant already took this writer along, and the owner passed is that deleted
         // participant: expected silent.
         return Release{dds_delete(wentWithIt), gone};
       },
       false},
      {"deleting a writer twice",
       [&] {
         // The first delete succeeds. Only the second, returned here, fails on a handle already
         // released, and that failure must be logged.
         const dds_entity_t writer = NewWriter(participant_);
         dds_delete(writer);
         return Release{dds_delete(writer), participant_};
       },
       true},
      {"deleting a handle that never was",
       [&] {
         // A handle no create call in this test returned.
         return Release{dds_delete(0x7ffffff0), participant_};
       },
       true},
      {"returning a loan that is no loan",
       [&] {
         void* samples[1] = {nullptr};
         return Release{dds_return_loan(reader, samples, 1), reader};
       },
       true},
      {"an entity deleted before, still referred to",
       [] {
         // The code alone, with no owner (0), is enough to stay silent.
         return Release{DDS_RETCODE_ALREADY_DELETED, 0};
       },
       false},
      {"another failure where the owner is gone",
       [&] {
         // A gone owner does not silence a general error: only the code decides here.
         return Release{DDS_RETCODE_ERROR, gone};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case, so each case sees only the records its own release produced.
    capture.Sink().Clear();
    const Release release = c.release();

    ara::com::dds::Released(ARA_COM_HERE, c.what, release.code, release.owner);

    // A reported failure is one record: "dds: ", the case's text, ": " and Cyclone's text for the
    // code.
    if (c.reported) {
      EXPECT_THAT(capture.Sink().Texts(),
                  ElementsAre(std::string("dds: ") + c.what + ": " + dds_strretcode(release.code)));
    } else {
      EXPECT_THAT(capture.Sink().Texts(), IsEmpty());
    }
  }
}

TEST_F(DdsBoundaryTest, AfterTheLastDomainIsGoneOnlyAnEntityWithAGoneOwnerIsReleasedSilently) {
  ara::log::testing::ScopedLogCapture capture;
  const dds_entity_t writer = NewWriter(participant_);
  ASSERT_GT(writer, 0);
  // std::exchange zeroes domain_ so TearDown does not delete it a second time. Deleting the only
  // domain ends Cyclone, so later calls on its entities fail.
  ASSERT_EQ(dds_delete(std::exchange(domain_, 0)), DDS_RETCODE_OK);  // Cyclone ends with its last domain

  const dds_return_t deleted = dds_delete(writer);
  // The writer's delete failed with PRECONDITION_NOT_MET (checked below), but its named owner is
  // gone, so this stays silent.
  ara::com::dds::Released(ARA_COM_HERE, "deleting a writer of the gone domain", deleted, participant_);
  // With no owner given, the same failure code is reported. It is the only record the test
  // expects.
  ara::com::dds::Released(ARA_COM_HERE, "deleting the gone participant itself", dds_delete(participant_));

  EXPECT_EQ(deleted, DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_THAT(capture.Sink().Texts(), ElementsAre("dds: deleting the gone participant itself: " +
                                                  std::string(dds_strretcode(DDS_RETCODE_PRECONDITION_NOT_MET))));
}

TEST(CallbackGuard, AnExceptionEndsOnlyTheCallbacksWorkAndIsReported) {
  struct Case {
    const char* name;
    std::function<void()> body;
    // The exact single record expected.
    const char* reported;  // nullptr: nothing
  };
  const Case cases[] = {
      {"no exception", [] {}, nullptr},
      {"out of memory", [] { throw std::bad_alloc(); },
       "dds: a callback for topic x failed and dropped its work: out of memory"},
      {"a standard exception", [] { throw std::runtime_error("broken"); },
       "dds: a callback for topic x failed and dropped its work: broken"},
      {"anything else", [] { throw 7; },
       "dds: a callback for topic x failed and dropped its work: an exception of unknown type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per case, so records from one case cannot leak into the next.
    ara::log::testing::ScopedLogCapture capture;
    bool ran = false;

    // `ran` is set before the body throws, so it proves the body started. The guard must return
    // normally in every case for the expectations to run. A bad_alloc is reported as "out of
    // memory", any other std::exception by its what(), and anything else by a fixed text.
    ara::com::dds::GuardCallback(ARA_COM_HERE, "topic x", [&] {
      ran = true;
      c.body();
    });

    EXPECT_TRUE(ran);
    if (c.reported != nullptr) {
      EXPECT_THAT(capture.Sink().Texts(), ElementsAre(c.reported));
    } else {
      EXPECT_THAT(capture.Sink().Texts(), IsEmpty());
    }
  }
}

// Hands the value of each sample to the test; the first delivery fails as one would when memory is out.
class FailingFirstReceiver final : public ara::com::runtime::SampleReceiver {
 public:
  void Deliver(ara::com::runtime::Sample sample) override {
    // Deliver runs on Cyclone's listener thread while the test reads Values on its own, so both
    // take this mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    // failed_ is set before the throw, so only the first delivery fails and every later one is
    // recorded.
    if (!failed_) {
      failed_ = true;
      throw std::bad_alloc();
    }
    // The sample holds the comtest_Small that CopyOf made.
    values_.push_back(static_cast<const comtest_Small*>(sample.data.get())->value);
  }
  std::vector<std::int32_t> Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller reads it without the lock.
    return values_;
  }

 private:
  // mutable so the const Values can lock it.
  mutable std::mutex mutex_;
  bool failed_ = false;
  std::vector<std::int32_t> values_;
};

std::shared_ptr<const void> CopyOf(const void* wire) {
  // Copies the wire sample Cyclone hands over into a shared comtest_Small that outlives Cyclone's
  // buffer. It is the copy function of the WireType below.
  return std::make_shared<comtest_Small>(*static_cast<const comtest_Small*>(wire));
}

TEST_F(DdsBoundaryTest, ASampleWhoseDeliveryThrowsInTheReadersListenerIsDroppedAndTheNextArrives) {
  ara::log::testing::ScopedLogCapture capture;
  const ara::com::dds::WireType wire{&comtest_Small_desc, nullptr, nullptr, &CopyOf};
  ara::com::dds::ReaderEntry entry;
  // This text names the reader in the log record checked at the end.
  entry.what = "boundary in partition \"\"";
  entry.wire = &wire;
  const auto receiver = std::make_shared<FailingFirstReceiver>();
  entry.receivers.Add(receiver);
  // 16 is the sample count passed for the reader.
  const auto reader = ara::com::dds::CreateEventReader(participant_, topic_, 16, entry);
  ASSERT_TRUE(reader.HasValue());
  const dds_entity_t writer = NewWriter(participant_);
  ASSERT_GT(writer, 0);

  // The writer is in this process: its thread runs the reader's listener within dds_write.
  comtest_Small first{1, 0};
  comtest_Small second{2, 0};
  // The first sample's delivery throws bad_alloc inside the listener. The second must still
  // arrive, and the writes themselves succeed.
  EXPECT_EQ(dds_write(writer, &first), DDS_RETCODE_OK);
  EXPECT_EQ(dds_write(writer, &second), DDS_RETCODE_OK);

  EXPECT_TRUE(test_support::WaitUntil([&] { return !receiver->Values().empty(); }));
  // Only 2: sample 1 was dropped with its failed delivery, not retried.
  EXPECT_THAT(receiver->Values(), ElementsAre(2));
  EXPECT_THAT(capture.Sink().Texts(),
              ElementsAre(HasSubstr("dds: a callback for boundary in partition \"\" failed and dropped its work: "
                                    "out of memory")));
  // Deleting the reader succeeds, so the thrown delivery left it usable.
  EXPECT_EQ(dds_delete(reader.Value()), DDS_RETCODE_OK);
}

}  // namespace

// Subscriptions of one process to one event over the "dds" binding that ask
// for different depths: each gets a DDS reader at least as deep as it asks
// when it subscribes (subscribing again keeps that reader), as other
// participants see it, and every sample its depth allows.
#include <dds/dds.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "com_test_support.h"
#include "dds_test_domain.h"

namespace {

using comtest::Consumer;
using comtest::Provider;
using comtest::WaitUntil;

// A participant of its own in the test's domain that sees the readers of
// every participant through the built-in subscription topic.
class ReaderWatch {
 public:
  ReaderWatch()
      : participant_(dds_create_participant(comtest::DdsTestDomain(), nullptr, nullptr)),
        reader_(dds_create_reader(participant_, DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION, nullptr, nullptr)) {}
  ~ReaderWatch() { dds_delete(participant_); }
  ReaderWatch(const ReaderWatch&) = delete;
  ReaderWatch& operator=(const ReaderWatch&) = delete;

  bool Ready() const { return reader_ > 0; }
  // The KEEP_LAST depths of the live readers of `topic` in `partition`.
  std::multiset<std::int32_t> Depths(const std::string& topic, const std::string& partition) const {
    std::multiset<std::int32_t> depths;
    void* samples[256] = {};
    dds_sample_info_t infos[256];
    const dds_return_t count = dds_read(reader_, samples, infos, 256, 256);
    for (dds_return_t i = 0; i < count; ++i) {
      const auto* endpoint = static_cast<const dds_builtintopic_endpoint_t*>(samples[i]);
      std::uint32_t partitions = 0;
      char** names = nullptr;
      dds_history_kind_t kind{};
      std::int32_t depth = 0;
      if (infos[i].valid_data && infos[i].instance_state == DDS_IST_ALIVE && endpoint->topic_name == topic &&
          dds_qget_partition(endpoint->qos, &partitions, &names) && partitions == 1 && names[0] == partition &&
          dds_qget_history(endpoint->qos, &kind, &depth) && kind == DDS_HISTORY_KEEP_LAST) {
        depths.insert(depth);
      }
      if (names != nullptr) {
        for (std::uint32_t p = 0; p < partitions; ++p) {
          dds_free(names[p]);
        }
        dds_free(names);
      }
    }
    if (count > 0) {
      dds_return_loan(reader_, samples, count);
    }
    return depths;
  }

 private:
  dds_entity_t participant_;
  dds_entity_t reader_;
};

std::string Topic(const ara::com::ServiceIdentifierType& service, ara::com::runtime::EntityId event) {
  return std::string(service.toString()) + "/" + std::to_string(event);
}
std::string SmallTopic(const ara::com::ServiceIdentifierType& service) {
  return Topic(service, comtest::kSmallEventId);
}

TEST(DdsReaderDepth, ASubscriptionSharesAReaderAsDeepAsItAsksElseGetsOneOfItsOwn) {
  const auto service = comtest::UniqueService();
  Provider provider(service, "1");
  Consumer first(service, "1");
  Consumer deeper(service, "1");
  Consumer between(service, "1");
  Consumer witness(service, "1");
  const ReaderWatch watch;
  ASSERT_TRUE(watch.Ready());
  // The process's readers are announced in the order they change, so once the watch sees a reader made after a
  // step, it has seen what the step did: a state that must stay as it was is then a finding, not a first look.
  std::int32_t witnessDepth = 0;
  const auto stepSeen = [&] {
    witness.list.Unsubscribe();
    ++witnessDepth;
    EXPECT_TRUE(witness.list.Subscribe(static_cast<std::size_t>(witnessDepth)).HasValue());
    return WaitUntil([&] {
      return watch.Depths(Topic(service, comtest::kListEventId), "1") == std::multiset<std::int32_t>{witnessDepth};
    });
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::multiset<std::int32_t> depths;
  };
  const std::vector<Step> steps = {
      {"first asks 1", [&] { EXPECT_TRUE(first.small.Subscribe(1).HasValue()); }, {1}},
      {"first asks 8 again: it keeps its reader", [&] { EXPECT_TRUE(first.small.Subscribe(8).HasValue()); }, {1}},
      {"a later one asks 8: a reader of its own", [&] { EXPECT_TRUE(deeper.small.Subscribe(8).HasValue()); }, {1, 8}},
      {"one asking 4 shares the reader of 8", [&] { EXPECT_TRUE(between.small.Subscribe(4).HasValue()); }, {1, 8}},
      {"the reader of 8 stays while one of its subscriptions does", [&] { deeper.small.Unsubscribe(); }, {1, 8}},
      {"and goes with the last", [&] { between.small.Unsubscribe(); }, {1}},
      {"a depth over the cap gets the cap", [&] { EXPECT_TRUE(deeper.small.Subscribe(20000).HasValue()); }, {1, 10000}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);

    step.act();

    ASSERT_TRUE(stepSeen()) << "the watch never saw the witness's reader";
    EXPECT_EQ(watch.Depths(SmallTopic(service), "1"), step.depths);
  }
}

TEST(DdsReaderDepth, ALaterDeeperSubscriptionReceivesEverySampleOfABurstBeforeItTakes) {
  constexpr std::int32_t kBurst = 8;
  const auto service = comtest::UniqueService();
  Provider provider(service, "1");
  Consumer first(service, "1");
  Consumer sut(service, "1");
  ASSERT_TRUE(first.small.Subscribe(1).HasValue());
  ASSERT_TRUE(sut.small.Subscribe(kBurst).HasValue());
  const ReaderWatch watch;
  ASSERT_TRUE(watch.Ready());
  ASSERT_TRUE(WaitUntil([&] { return watch.Depths(SmallTopic(service), "1").count(kBurst) == 1; }));

  for (std::int32_t i = 0; i < kBurst; ++i) {
    provider.Send(i);
  }

  ASSERT_TRUE(WaitUntil([&] {
    sut.TakeAll();
    return sut.Received().size() >= static_cast<std::size_t>(kBurst);
  }));
  EXPECT_THAT(sut.Received(), ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
  ASSERT_TRUE(WaitUntil([&] {
    first.TakeAll();
    return !first.Received().empty() && first.Received().back() == kBurst - 1;
  }));
  EXPECT_THAT(first.Received(), ::testing::ElementsAre(kBurst - 1)) << "the first keeps the latest of its one";
}

}  // namespace

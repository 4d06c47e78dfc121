// Faults at the "dds" binding: records it cannot carry, samples it cannot
// decode (a foreign writer under our topic and type name), over-size samples,
// writers of another type under our type name, and identifiers that cannot
// travel on the offer topic (from this process or from a peer).
#include <dds/dds.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/com_error_domain.h"
#include "ara/core/printable.h"
#include "ara/log/testing/capturing_sink.h"
#include "com_test_support.h"
#include "dds_test_domain.h"
#include "dds_test_types.h"
#include "test_support/child_process.h"
#include "test_support/report_windows.h"

namespace {

using comtest::Consumer;
using comtest::Provider;
using comtest::RecordedSearch;
using comtest::WaitUntil;

// A record that has no wire type: the binding cannot carry it.
struct NoWire {
  int value = 0;
  template <typename F>
  void enumerate(F& visit) {
    visit(value);
  }
};

TEST(DdsFaults, InitializeRefusesARecordWithoutWireType) {
  const auto service = comtest::UniqueService();
  ara::com::runtime::SkeletonAdapter adapter(service, ara::com::InstanceIdentifier("1"),
                                             ara::com::MethodCallProcessingMode::kEvent);
  ara::com::runtime::SkeletonEvent<NoWire> sut(adapter.GetSkeleton(), 9, service, ara::com::InstanceIdentifier("1"));

  auto result = sut.Initialize();

  ASSERT_FALSE(result.HasValue());
  EXPECT_EQ(result.Error(), ara::com::ComErrc::kNetworkBindingFailure);
}

TEST(DdsFaults, SubscribeRefusesARecordWithoutWireType) {
  const auto service = comtest::UniqueService();
  ara::com::runtime::ProxyAdapter adapter(service, ara::com::HandleType(service, ara::com::InstanceIdentifier("1")));
  ara::com::runtime::ProxyEvent<NoWire> sut(adapter.GetProxy(), 9, adapter.GetHandle(),
                                            adapter.GetServiceInterfaceInfo());

  auto result = sut.Subscribe(3);

  ASSERT_FALSE(result.HasValue());
  EXPECT_EQ(result.Error(), ara::com::ComErrc::kNetworkBindingFailure);
  EXPECT_FALSE(sut.IsSubscribed());
}

// The records of `capture` that hold `text`.
std::vector<std::string> RecordsWith(ara::log::testing::ScopedLogCapture& capture, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& record : capture.Sink().Records()) {
    if (record.text.find(text) != std::string::npos) {
      found.push_back(record.text);
    }
  }
  return found;
}

// Expects `lines` to be one kind of report as the log limiter summarises it: the first, matching `first`, whole; then
// at most one count line of it per 10 s window passed since `windows` began.
void ExpectSummarised(const std::vector<std::string>& lines, const ::testing::Matcher<const std::string&>& first,
                      const test_support::ReportWindows& windows) {
  const std::size_t most = windows.MostLinesOfAKind();
  ASSERT_THAT(lines, ::testing::Not(::testing::IsEmpty()));
  EXPECT_THAT(lines[0], first);
  EXPECT_LE(lines.size(), most) << ::testing::PrintToString(lines);
  // A kind whose window passed without another report is reported whole again when it comes back.
  const auto counted = ::testing::AllOf(::testing::StartsWith(lines[0]), ::testing::HasSubstr(" more like this "));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_THAT(lines[i], ::testing::AnyOf(counted, first));
  }
}

// The refused writes: more than one shows that those after the first are counted, not logged. Each costs Cyclone's
// serialisation of a sample over 1 MiB, whose buffer grows 4 KiB at a time; the sanitizers' realloc copies the whole
// buffer each time, which makes one write take most of a second there, and seconds on a loaded machine.
constexpr int kRefusedWrites = 3;

TEST(DdsFaults, AWriteCycloneRefusesFailsWithCyclonesReasonReportedOnceAndThenCounted) {
  const auto service = comtest::UniqueService();
  ara::log::testing::ScopedLogCapture capture;
  Provider sut(service, "1");
  // 140,000 items of 8 bytes: over the binding's default sample size limit of 1 MiB, which holds for writing too.
  comtest::WithList large;
  large.items.resize(140000);

  // No refusal comes before the first write: the log limiter's windows are counted from here.
  const test_support::ReportWindows windows;
  std::vector<ara::core::Result<void>> results;
  for (int i = 0; i < kRefusedWrites; ++i) {
    auto sample = sut.list.Allocate();
    *sample = large;
    results.push_back(sut.list.Send(std::move(sample)));
  }
  auto small = sut.list.Allocate();
  const ara::core::Result<void> afterwards = sut.list.Send(std::move(small));

  for (const auto& result : results) {
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error(), ara::com::ComErrc::kNetworkBindingFailure);
  }
  EXPECT_TRUE(afterwards.HasValue()) << "a sample that fits is written again";
  // The first whole, with Cyclone's reason; the ones after it are counted.
  ExpectSummarised(RecordsWith(capture, "cannot write a sample of"),
                   ::testing::AllOf(::testing::HasSubstr(std::string(service.toString()) + "/" +
                                                         std::to_string(comtest::kListEventId) + " in partition \"1\""),
                                    ::testing::EndsWith(std::string(": ") + dds_strretcode(DDS_RETCODE_ERROR))),
                   windows);
}

// A raw Cyclone participant in the test's domain that writes foreign::Truncated
// samples under the name "comtest::Small", without type information, so
// that DDS matches it with our readers by name alone.
class ForeignWriter {
 public:
  ForeignWriter(const std::string& topicName, const std::string& partition) {
    participant_ = dds_create_participant(comtest::DdsTestDomain(), nullptr, nullptr);
    const dds_entity_t topic = dds_create_topic(participant_, &descriptor_, topicName.c_str(), nullptr, nullptr);
    dds_qos_t* qos = dds_create_qos();
    dds_qset_partition1(qos, partition.c_str());
    const dds_entity_t publisher = dds_create_publisher(participant_, qos, nullptr);
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    writer_ = dds_create_writer(publisher, topic, qos, nullptr);
    dds_delete_qos(qos);
  }
  ~ForeignWriter() { dds_delete(participant_); }

  bool Ready() const { return writer_ > 0; }
  // True once a reader of ours has matched.
  bool Matched() const {
    dds_publication_matched_status_t status{};
    return dds_get_publication_matched_status(writer_, &status) == DDS_RETCODE_OK && status.current_count > 0;
  }
  dds_return_t Write(std::int16_t value) {
    foreign_Truncated sample{value};
    return dds_write(writer_, &sample);
  }

 private:
  static constexpr const dds_topic_descriptor_t& kOwn = foreign_Truncated_desc;
  const dds_topic_descriptor_t descriptor_{kOwn.m_size,  kOwn.m_align,     kOwn.m_flagset & ~DDS_TOPIC_XTYPES_METADATA,
                                           kOwn.m_nkeys, "comtest::Small", kOwn.m_keys,
                                           kOwn.m_nops,  kOwn.m_ops,       kOwn.m_meta,
                                           {nullptr, 0}, {nullptr, 0},     kOwn.restrict_data_representation};
  dds_entity_t participant_ = 0;
  dds_entity_t writer_ = 0;
};

TEST(DdsFaults, SamplesOfAForeignShorterTypeAreDroppedWithOneErrorRecord) {
  const auto service = comtest::UniqueService();
  ara::log::testing::ScopedLogCapture capture;
  Provider provider(service, "1");  // starts the binding with the test's configuration
  Consumer sut(service, "1");
  sut.ReceiveWithHandler(100);
  ForeignWriter foreign(std::string(service.toString()) + "/" + std::to_string(comtest::kSmallEventId), "1");
  ASSERT_TRUE(foreign.Ready());
  ASSERT_TRUE(WaitUntil([&] { return foreign.Matched(); }));

  const test_support::ReportWindows windows;
  for (std::int16_t i = 0; i < 5; ++i) {
    EXPECT_EQ(foreign.Write(i), DDS_RETCODE_OK);
  }
  provider.Send(42);

  ASSERT_TRUE(WaitUntil([&] { return sut.Received().size() == 1; }));
  EXPECT_THAT(sut.Received(), ::testing::ElementsAre(42)) << "only the record of our own type";
  const auto dropped = [&] {
    std::vector<std::string> texts;
    for (const auto& record : capture.Sink().Records()) {
      if (record.level == ara::log::LogLevel::kError && record.text.find("comtest::Small") != std::string::npos) {
        texts.push_back(record.text);
      }
    }
    return texts;
  };
  ASSERT_TRUE(WaitUntil([&] { return !dropped().empty(); }));
  // One record for five samples, unless the machine took more than a window for them.
  ExpectSummarised(dropped(), ::testing::HasSubstr("dropped"), windows);
}

// Cyclone in another process, on loopback.
std::string LoopbackConfiguration() {
  return "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
         "<AllowMulticast>false</AllowMulticast></General>"
         "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>20</MaxAutoParticipantIndex>"
         "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>";
}

// The same, allowed to send samples of 16 MiB.
std::string LargeSamplesLoopbackConfiguration() {
  return LoopbackConfiguration() + "<Internal><MaxSampleSize>16777216 B</MaxSampleSize></Internal>";
}

// A program on Cyclone's C API alone (built without the sanitizers) with Cyclone's `configuration`.
test_support::ChildOptions RawCycloneProgram(std::vector<std::string> argv, const std::string& configuration) {
  test_support::ChildOptions options(std::move(argv));
  options.environment = {"CYCLONEDDS_URI=" + configuration};
  return options;
}

class DdsOverSizeSamples : public test_support::ChildProcessTest {};

TEST_F(DdsOverSizeSamples, AreDroppedOnReceiptWhileTheSamplesAfterThemArrive) {
  const auto service = comtest::UniqueService();
  ara::log::testing::ScopedLogCapture capture;
  // Declared before the consumer, whose handler uses them: they outlive its subscription.
  std::mutex mutex;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> received;  // kind, counter of the first item
  std::size_t largest = 0;
  Consumer sut(service, "1");
  sut.list.SetReceiveHandler([&] {
    sut.list.GetNewSamples([&](ara::com::SamplePtr<const comtest::WithList> sample) {
      std::lock_guard<std::mutex> lock(mutex);
      largest = std::max(largest, sample->items.size());
      received.emplace_back(sample->kind, sample->items.empty() ? 0U : sample->items[0].counter);
    });
  });
  ASSERT_TRUE(sut.list.Subscribe(100).HasValue());
  const auto lastCounter = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return received.empty() ? 0U : received.back().second;
  };
  // 250,000 items of 8 bytes: 2 MB on the wire, twice the binding's default limit.
  auto& writer =
      StartChild("writer",
                 RawCycloneProgram({COM_DDS_RAW_WRITER_PATH, std::to_string(comtest::DdsTestDomain()),
                                    std::string(service.toString()) + "/" + std::to_string(comtest::kListEventId), "1",
                                    "250000"},
                                   LargeSamplesLoopbackConfiguration()));

  // Writing 2 MB takes the writer a moment, receiving the first fragment of it less: a deadline for a loaded machine.
  ASSERT_TRUE(WaitUntil([&] { return writer.Output().find("big\nbig\n") != std::string::npos; }))
      << writer.Output() << writer.Errors();
  const std::uint32_t afterTwoBig = lastCounter();
  // The writer prints the second "big" before it writes small sample 10.
  ASSERT_TRUE(WaitUntil([&] { return lastCounter() >= 10 && lastCounter() > afterTwoBig; }))
      << "no small sample arrived after the over-size ones";

  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(largest, 1U) << "an over-size sample was delivered";
  EXPECT_TRUE(std::all_of(received.begin(), received.end(), [](const auto& each) { return each.first == 2; }));
  const auto records = capture.Sink().Records();
  const auto oversize = std::count_if(records.begin(), records.end(), [](const auto& record) {
    return record.text.find("oversize") != std::string::npos;
  });
  EXPECT_GE(oversize, 1) << "Cyclone's report of the drop reaches the log";
  EXPECT_LE(oversize, 2) << "and is summarised";
}

// The writers of `topic` that this process's Cyclone domain has discovered, from
// its built-in publication topic.
class DiscoveredWriters {
 public:
  DiscoveredWriters() {
    participant_ = dds_create_participant(comtest::DdsTestDomain(), nullptr, nullptr);
    reader_ = dds_create_reader(participant_, DDS_BUILTIN_TOPIC_DCPSPUBLICATION, nullptr, nullptr);
  }
  ~DiscoveredWriters() { dds_delete(participant_); }

  bool Ready() const { return reader_ > 0; }
  std::size_t Of(const std::string& topic) const {
    void* samples[64] = {};
    dds_sample_info_t infos[64];
    const dds_return_t count = dds_read(reader_, samples, infos, 64, 64);
    std::size_t found = 0;
    for (dds_return_t i = 0; i < count; ++i) {
      const auto* writer = static_cast<const dds_builtintopic_endpoint_t*>(samples[i]);
      found += infos[i].valid_data && infos[i].instance_state == DDS_IST_ALIVE && writer->topic_name == topic;
    }
    if (count > 0) {
      dds_return_loan(reader_, samples, count);
    }
    return found;
  }

 private:
  dds_entity_t participant_ = 0;
  dds_entity_t reader_ = 0;
};

class DdsTypeMatching : public test_support::ChildProcessTest {};

// Over the network, Cyclone checks the type information of every writer it
// discovers (through the binding's replacement of its type-identifier check
// on Cyclone DDS 0.10.2) and matches by it: a writer in another process with
// our type's information is matched; one announcing our type name with
// another type's information never is, though its samples would decode as ours.
TEST_F(DdsTypeMatching, AWriterWithOurTypeInformationIsMatchedAndOneWithAnotherTypesIsNot) {
  const auto service = comtest::UniqueService();
  const std::string topic = std::string(service.toString()) + "/" + std::to_string(comtest::kSmallEventId);
  Consumer sut(service, "1");
  sut.ReceiveWithHandler(100);
  const DiscoveredWriters discovered;
  ASSERT_TRUE(discovered.Ready());
  const auto writer = [&](const std::string& type) {
    return RawCycloneProgram({COM_DDS_TYPED_WRITER_PATH, std::to_string(comtest::DdsTestDomain()), topic, "1", type},
                             LoopbackConfiguration());
  };

  // The other writer first, until this process has discovered it: had it been matched, it
  // would have been then.
  auto& other = StartChild("other", writer("other"));
  ASSERT_TRUE(WaitUntil([&] { return discovered.Of(topic) == 1; })) << other.Output() << other.Errors();
  auto& own = StartChild("own", writer("own"));

  ASSERT_TRUE(WaitUntil([&] { return sut.Received().size() >= 50; })) << own.Output() << own.Errors();
  EXPECT_THAT(sut.Received(), ::testing::Each(1)) << "a sample of the writer with another type's information arrived";
  EXPECT_EQ(discovered.Of(topic), 2U);
}

TEST(DdsFaults, OfferServiceRefusesIdentifiersThatCannotTravelOnTheOfferTopic) {
  ara::log::testing::ScopedLogCapture capture;
  const auto service = comtest::UniqueService();
  RecordedSearch search(service);
  const std::string longest(255, 'a');
  struct Case {
    std::string instance;
    const char* why;  // "" when it travels
  };
  const Case cases[] = {
      {longest, ""},
      {std::string(256, 'b'), "it is 256 bytes long, more than 255"},
      {std::string("1\0x", 3), "it holds a NUL byte"},
  };
  std::vector<std::unique_ptr<ara::com::runtime::SkeletonAdapter>> offered;
  for (const Case& c : cases) {
    SCOPED_TRACE(ara::core::Quoted(c.instance));
    offered.push_back(std::make_unique<ara::com::runtime::SkeletonAdapter>(service,
                                                                           ara::com::InstanceIdentifier(c.instance),
                                                                           ara::com::MethodCallProcessingMode::kEvent));
    offered.back()->OfferService();
    if (*c.why != '\0') {
      EXPECT_THAT(RecordsWith(capture, c.why),
                  ::testing::ElementsAre(::testing::HasSubstr("does not fit the offer topic")));
    }
  }

  // The one that fits is found; the others were never announced.
  ASSERT_TRUE(WaitUntil([&] { return search.Last() == std::vector<std::string>{longest}; }));
  for (const auto& report : search.Reports()) {
    EXPECT_THAT(report, ::testing::AnyOf(::testing::IsEmpty(), ::testing::ElementsAre(longest)));
  }
  EXPECT_EQ(RecordsWith(capture, "failed").size(), 2u) << "each refused offer is reported";
}

// dpc_raw_offer_writer, a peer in a process of its own, offering what the
// binding must refuse.
class DdsRefusedOffers : public test_support::ChildProcessTest {
 protected:
  // Starts the writer with `offers` of `service`; returns once the binding's
  // reader (started by a search of the test) has acknowledged all of them.
  test_support::ChildProcess& StartWriter(const std::string& name, const ara::com::ServiceIdentifierType& service,
                                          const std::vector<std::string>& offers) {
    std::vector<std::string> argv{DPC_RAW_OFFER_WRITER_PATH, std::to_string(comtest::DdsTestDomain()),
                                  std::string(service.toString())};
    argv.insert(argv.end(), offers.begin(), offers.end());
    auto& writer = StartChild(name, RawCycloneProgram(argv, LargeSamplesLoopbackConfiguration()));
    EXPECT_TRUE(writer.WaitForOutput("offered")) << writer.Errors();
    return writer;
  }
};

// The identifiers the writer's "--long COUNT BYTES" offers.
std::string LongIdentifier(int number, std::size_t bytes) {
  std::string text = std::to_string(number);
  text.insert(0, 10 - text.size(), '0');
  return text + std::string(bytes - text.size(), 'x');
}

TEST_F(DdsRefusedOffers, IdentifiersLongerThanTheBoundAreDroppedAsTheyArrive) {
  ara::log::testing::ScopedLogCapture capture;
  const auto service = comtest::UniqueService();
  RecordedSearch search(service);

  const test_support::ReportWindows windows;
  StartWriter("writer", service,
              {"--long", "2", "1000000", "--long", "3", "256", "--long", "2", "255", "--plain", "after"});

  // In the order written: the offers the binding keeps came after the dropped ones.
  ASSERT_TRUE(WaitUntil([&] { return search.Last().size() == 3; })) << ::testing::PrintToString(search.Last());
  EXPECT_THAT(search.Last(), ::testing::ElementsAre(LongIdentifier(0, 255), LongIdentifier(1, 255), "after"));
  for (const auto& report : search.Reports()) {
    for (const auto& instance : report) {
      EXPECT_LE(instance.size(), 255u);
    }
  }
  // Cyclone reports each drop; the log summarises them.
  ExpectSummarised(RecordsWith(capture, "/ara/com/Offer"), ::testing::HasSubstr("dropped: they do not decode"),
                   windows);
}

// Cyclone accepts a string with a NUL byte inside, and the binding's C string
// reads only the part before it: "1", NUL, "x" must not offer or withdraw "1".
// The writer withdraws its offers when stopped, in the order it offered them;
// killed, its offers go when its liveliness lapses, all at once.
TEST_F(DdsRefusedOffers, AnIdentifierWithANulByteIsRefusedAndItsWithdrawalWithdrawsNothing) {
  ara::log::testing::ScopedLogCapture capture;
  struct Case {
    const char* name;
    bool realOffered;  // "1" offered by this process meanwhile
    int stop;          // the signal that ends the writer
  };
  const Case cases[] = {
      {"alone_stopped", false, SIGTERM},
      {"alone_killed", false, SIGKILL},
      {"beside_the_real_one_stopped", true, SIGTERM},
      {"beside_the_real_one_killed", true, SIGKILL},
  };
  const test_support::ReportWindows windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto service = comtest::UniqueService();
    std::unique_ptr<Provider> real;
    if (c.realOffered) {
      real = std::make_unique<Provider>(service, "1");
    }
    RecordedSearch search(service);
    // "1", NUL, "x" and "2", NUL, "x", then "3".
    auto& writer = StartWriter(c.name, service, {"--nul", "1", "--nul", "2", "--plain", "3"});
    const std::vector<std::string> real1 = c.realOffered ? std::vector<std::string>{"1"} : std::vector<std::string>{};
    std::vector<std::string> withWriters = real1;
    withWriters.push_back("3");

    ASSERT_TRUE(WaitUntil([&] { return search.Last() == withWriters; })) << ::testing::PrintToString(search.Last());
    writer.Stop(c.stop);
    ASSERT_TRUE(WaitUntil([&] { return search.Last() == real1; })) << ::testing::PrintToString(search.Last());
    for (const auto& report : search.Reports()) {
      EXPECT_THAT(report, ::testing::Not(::testing::Contains("2")));
      if (c.realOffered) {
        EXPECT_THAT(report, ::testing::Contains("1")) << "the real \"1\" stays offered throughout";
      } else {
        EXPECT_THAT(report, ::testing::Not(::testing::Contains("1")));
      }
    }
  }
  // Reported, summarised: two kinds, one for the offers and one for the withdrawals, each a line for "1", "2" and
  // every case together, or one more per 10 s window the cases took.
  const auto refused = RecordsWith(capture, "holds a NUL byte");
  EXPECT_THAT(refused, ::testing::Contains(::testing::HasSubstr("ignored an offer of service")));
  EXPECT_THAT(refused, ::testing::Contains(::testing::HasSubstr("instance \"1\": one of its identifiers")));
  EXPECT_LE(refused.size(), 2 * windows.MostLinesOfAKind()) << ::testing::PrintToString(refused);
}

}  // namespace

// The pure parts of the "dds" binding: its Cyclone configuration, the QoS of
// each of its entities (read back through Cyclone and compared with the
// README's "The DDS wire mapping") and the turning of a Cyclone return code
// into our error.
#include <dds/dds.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/com/com_error_domain.h"
#include "ara/log/testing/capturing_sink.h"
#include "cyclone_config.h"
#include "dds_error.h"
#include "qos.h"

namespace {

using ara::com::dds::MakeCycloneXml;
using ara::com::dds::Qos;
using ara::com::runtime::BindingSettings;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

BindingSettings Settings(std::vector<std::string> interfaces, std::vector<std::string> peers) {
  BindingSettings settings;
  settings.source = "/etc/ara/com/deployment.json";
  settings.interfaces = std::move(interfaces);
  settings.peers = std::move(peers);
  return settings;
}

TEST(CycloneConfig, DefaultsToLoopbackWithoutMulticastAndThisHostAsThePeer) {
  const auto sut = MakeCycloneXml(Settings({}, {}));

  EXPECT_THAT(sut.fault, IsEmpty());
  EXPECT_EQ(sut.xml,
            "<General><Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"
            "<AllowMulticast>false</AllowMulticast></General><Discovery><ParticipantIndex>auto</ParticipantIndex>"
            "<MaxAutoParticipantIndex>100</MaxAutoParticipantIndex><Peers><Peer address=\"127.0.0.1\"/></Peers>"
            "<LeaseDuration>1 s</LeaseDuration></Discovery><Internal><MaxSampleSize>1048576 B</MaxSampleSize>"
            "</Internal>");
}

TEST(CycloneConfig, KeepsParticipantIndexesToPortsThatFitAndTakesTheSampleSizeLimit) {
  BindingSettings settings = Settings({}, {});
  settings.domainId = 232;
  settings.maxSampleSize = 4096;

  const auto sut = MakeCycloneXml(settings);

  EXPECT_THAT(sut.xml, HasSubstr("<MaxAutoParticipantIndex>62</MaxAutoParticipantIndex>"));
  EXPECT_THAT(sut.xml, HasSubstr("<Internal><MaxSampleSize>4096 B</MaxSampleSize></Internal>"));
}

TEST(CycloneConfig, ConfiguredInterfacesGoByNameOrByAddressAndEveryPeerIsListed) {
  struct Case {
    std::vector<std::string> interfaces;
    std::vector<std::string> peers;
    std::vector<std::string> parts;  // each in the XML
  };
  const std::vector<Case> cases = {
      {{"veth0"}, {"10.213.0.1"}, {"<NetworkInterface name=\"veth0\" multicast=\"false\"/>"}},
      {{"10.213.0.1"}, {"10.213.0.2"}, {"<NetworkInterface address=\"10.213.0.1\" multicast=\"false\"/>"}},
      {{"fe80::1"},
       {"::1"},
       {"<NetworkInterface address=\"fe80::1\" multicast=\"false\"/>", "<Peer address=\"::1\"/>"}},
      {{"eth0", "eth1.7"},
       {"10.213.0.1", "10.213.0.2"},
       {"<Interfaces><NetworkInterface name=\"eth0\" multicast=\"false\"/><NetworkInterface name=\"eth1.7\" "
        "multicast=\"false\"/></Interfaces>",
        "<Peers><Peer address=\"10.213.0.1\"/><Peer address=\"10.213.0.2\"/></Peers>"}},
      {{}, {"10.213.0.1"}, {"name=\"lo\"", "<Peers><Peer address=\"10.213.0.1\"/></Peers>"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::PrintToString(each.interfaces) + " " + ::testing::PrintToString(each.peers));

    const auto sut = MakeCycloneXml(Settings(each.interfaces, each.peers));

    EXPECT_THAT(sut.fault, IsEmpty());
    for (const std::string& part : each.parts) {
      EXPECT_THAT(sut.xml, HasSubstr(part));
    }
    EXPECT_THAT(sut.xml, HasSubstr("<AllowMulticast>false</AllowMulticast>"));
  }
}

TEST(CycloneConfig, RefusesWhatIsNotPlainTextOrNotAnAddressNamingTheFile) {
  struct Case {
    std::vector<std::string> interfaces;
    std::vector<std::string> peers;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {{"eth0\"/><x"},
       {"10.0.0.1"},
       "interface \"eth0\"/><x\" of /etc/ara/com/deployment.json is not a plain name or address"},
      {{"eth 0"}, {"10.0.0.1"}, "interface \"eth 0\" of /etc/ara/com/deployment.json is not a plain name or address"},
      {{"veth0"}, {"localhost"}, "peer \"localhost\" of /etc/ara/com/deployment.json is not an IP address"},
      {{"veth0"}, {"10.0.0.1/24"}, "peer \"10.0.0.1/24\" of /etc/ara/com/deployment.json is not an IP address"},
      {{}, {"10.0.0.1", "<Peer/>"}, "peer \"<Peer/>\" of /etc/ara/com/deployment.json is not an IP address"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::PrintToString(each.interfaces) + " " + ::testing::PrintToString(each.peers));

    const auto sut = MakeCycloneXml(Settings(each.interfaces, each.peers));

    EXPECT_EQ(sut.fault, each.fault);
    EXPECT_THAT(sut.xml, IsEmpty());
  }
}

// What one QoS holds; nullopt: the policy is not set.
struct Expected {
  dds_reliability_kind_t reliability;
  dds_duration_t maxBlocking;
  dds_durability_kind_t durability;
  std::int32_t depth;                   // KEEP_LAST
  std::optional<dds_duration_t> lease;  // liveliness AUTOMATIC
  std::optional<bool> autodispose;
};

TEST(Qos, EachEntityHasTheQosOfTheWireMapping) {
  struct Case {
    const char* name;
    Qos sut;
    Expected expected;
  };
  Case cases[] = {
      {"offer writer",
       ara::com::dds::OfferWriterQos(),
       {DDS_RELIABILITY_RELIABLE, DDS_MSECS(100), DDS_DURABILITY_TRANSIENT_LOCAL, 1, DDS_SECS(1), false}},
      {"offer reader",
       ara::com::dds::OfferReaderQos(),
       {DDS_RELIABILITY_RELIABLE, DDS_MSECS(100), DDS_DURABILITY_TRANSIENT_LOCAL, 1, DDS_INFINITY, false}},
      {"event writer",
       ara::com::dds::EventWriterQos(),
       {DDS_RELIABILITY_RELIABLE, 0, DDS_DURABILITY_VOLATILE, 16, std::nullopt, std::nullopt}},
      {"event reader of 1",
       ara::com::dds::EventReaderQos(1),
       {DDS_RELIABILITY_RELIABLE, DDS_MSECS(100), DDS_DURABILITY_VOLATILE, 1, std::nullopt, std::nullopt}},
      {"event reader of 250",
       ara::com::dds::EventReaderQos(250),
       {DDS_RELIABILITY_RELIABLE, DDS_MSECS(100), DDS_DURABILITY_VOLATILE, 250, std::nullopt, std::nullopt}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    dds_qos_t* const qos = each.sut.Get();
    dds_reliability_kind_t reliability{};
    dds_duration_t maxBlocking = -1;
    ASSERT_TRUE(dds_qget_reliability(qos, &reliability, &maxBlocking));
    EXPECT_EQ(reliability, each.expected.reliability);
    EXPECT_EQ(maxBlocking, each.expected.maxBlocking);
    dds_durability_kind_t durability{};
    ASSERT_TRUE(dds_qget_durability(qos, &durability));
    EXPECT_EQ(durability, each.expected.durability);
    dds_history_kind_t history{};
    std::int32_t depth = 0;
    ASSERT_TRUE(dds_qget_history(qos, &history, &depth));
    EXPECT_EQ(history, DDS_HISTORY_KEEP_LAST);
    EXPECT_EQ(depth, each.expected.depth);
    dds_liveliness_kind_t liveliness{};
    dds_duration_t lease = 0;
    const bool hasLiveliness = dds_qget_liveliness(qos, &liveliness, &lease);
    EXPECT_EQ(hasLiveliness, each.expected.lease.has_value());
    if (hasLiveliness && each.expected.lease) {
      EXPECT_EQ(liveliness, DDS_LIVELINESS_AUTOMATIC);
      EXPECT_EQ(lease, *each.expected.lease);
    }
    bool autodispose = true;
    const bool hasLifecycle = dds_qget_writer_data_lifecycle(qos, &autodispose);
    EXPECT_EQ(hasLifecycle, each.expected.autodispose.has_value());
    if (hasLifecycle && each.expected.autodispose) {
      EXPECT_EQ(autodispose, *each.expected.autodispose);
    }
    std::uint32_t partitions = 0;
    char** names = nullptr;
    EXPECT_FALSE(dds_qget_partition(qos, &partitions, &names)) << "events and offers set no partition here";
  }
}

TEST(Qos, AnEventReaderIsAsDeepAsItsSubscriptionAsksUpToTheCap) {
  const std::vector<std::pair<std::size_t, std::int32_t>> cases = {
      {1, 1}, {16, 16}, {10000, 10000}, {10001, 10000}, {std::numeric_limits<std::size_t>::max(), 10000}};
  for (const auto& [maxSampleCount, depth] : cases) {
    SCOPED_TRACE(maxSampleCount);
    EXPECT_EQ(ara::com::dds::EventReaderDepth(maxSampleCount), depth);
  }
}

TEST(Qos, AnInstanceIsThePartitionOfItsPublisherAndSubscriber) {
  for (const std::string instance : {"1", "3", "front-left"}) {
    SCOPED_TRACE(instance);
    const Qos sut = ara::com::dds::PartitionQos(instance);

    std::uint32_t count = 0;
    char** names = nullptr;
    ASSERT_TRUE(dds_qget_partition(sut.Get(), &count, &names));
    ASSERT_EQ(count, 1U);
    EXPECT_EQ(std::string(names[0]), instance);
    dds_free(names[0]);
    dds_free(names);
  }
}

TEST(DdsError, LogsCyclonesReasonAtTheCallersLocationAndReturnsTheBindingFailure) {
  ara::log::testing::ScopedLogCapture capture;
  const auto here = ara::log::SourceLocation::Current("caller.cpp", "CreateSomething", 42);

  const ara::core::ErrorCode sut =
      ara::com::dds::DdsFailure(here, "cannot create something", DDS_RETCODE_BAD_PARAMETER);

  EXPECT_EQ(sut, ara::com::ComErrc::kNetworkBindingFailure);
  const auto records = capture.Sink().Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, ara::log::LogLevel::kError);
  EXPECT_EQ(records[0].file, "caller.cpp");
  EXPECT_EQ(records[0].function, "CreateSomething");
  EXPECT_EQ(records[0].line, 42U);
  EXPECT_EQ(records[0].text, std::string("dds: cannot create something: ") + dds_strretcode(DDS_RETCODE_BAD_PARAMETER));
}

}  // namespace

// The pure parts of the "dds" binding: its settings (the rules of its object
// in the deployment configuration), its Cyclone configuration, the QoS of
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
#include "dds_settings.h"
#include "deployment_configuration.h"
#include "participant.h"
#include "qos.h"

namespace {

using ara::com::dds::CheckDdsSettings;
using ara::com::dds::DdsSettings;
using ara::com::dds::MakeCycloneXml;
using ara::com::dds::Qos;
using ara::com::dds::ReadDdsSettings;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(DdsSettings, AnAbsentObjectGivesLoopbackInDomainZeroWithTheDefaultBounds) {
  // An empty section stands for an absent "dds" object.
  const DdsSettings sut = ReadDdsSettings("");

  EXPECT_EQ(sut.domainId, 0U);
  EXPECT_THAT(sut.interfaces, IsEmpty());
  EXPECT_THAT(sut.peers, IsEmpty());
  // 1048576 is 1 MiB.
  EXPECT_EQ(sut.maxSampleSize, 1048576U);
  EXPECT_EQ(sut.maxInstancesPerService, 256U);
}

TEST(DdsSettings, ReadsEverySettingWithinItsRange) {
  // 232 is the highest domain id and 268435456 (256 MiB) the largest sample size accepted; 1 is
  // the smallest instance count. An interface may be given by name or by IPv4 address.
  const DdsSettings sut = ReadDdsSettings(
      R"({"domainId": 232, "interfaces": ["veth0", "10.213.0.1"], "peers": ["10.213.0.1", "10.213.0.2"],
          "maxSampleSize": 268435456, "maxInstancesPerService": 1})");

  EXPECT_EQ(sut.domainId, 232U);
  EXPECT_THAT(sut.interfaces, ElementsAre("veth0", "10.213.0.1"));
  EXPECT_THAT(sut.peers, ElementsAre("10.213.0.1", "10.213.0.2"));
  EXPECT_EQ(sut.maxSampleSize, 268435456U);
  EXPECT_EQ(sut.maxInstancesPerService, 1U);
  // 65536 is the smallest sample size accepted.
  EXPECT_EQ(ReadDdsSettings(R"({"maxSampleSize": 65536})").maxSampleSize, 65536U);
  // Peers on 127.x addresses are allowed without "interfaces", since loopback is the default
  // interface.
  EXPECT_THAT(ReadDdsSettings(R"({"peers": ["127.0.0.1", "127.0.0.2"]})").peers, ElementsAre("127.0.0.1", "127.0.0.2"))
      << "peers on this host's loopback need no interface";
}

TEST(DdsSettings, RefusesEachBrokenSettingWithAShortFaultNamingIt) {
  struct Case {
    std::string section;
    std::string fault;
  };
  // Far longer than any fault may quote: the fault must cut it to its first 40 characters and
  // "...".
  const std::string longInterface(100000, 'i');
  const Case cases[] = {
      {"7", "\"dds\" must be an object"},
      {R"({"domain": 7})", "unknown key \"domain\" in \"dds\""},
      {R"({"domainId": -1})", "\"dds\": \"domainId\" must be an integer from 0 to 232"},
      {R"({"domainId": 233})", "\"dds\": \"domainId\" must be an integer from 0 to 232"},
      {R"({"domainId": 1.5})", "\"dds\": \"domainId\" must be an integer from 0 to 232"},
      {R"({"domainId": "1"})", "\"dds\": \"domainId\" must be an integer from 0 to 232"},
      {R"({"domainId": 18446744073709551615})", "\"dds\": \"domainId\" must be an integer from 0 to 232"},
      {R"({"maxInstancesPerService": 0})", "\"maxInstancesPerService\" must be an integer from 1 to 100000"},
      {R"({"maxInstancesPerService": 100001})", "\"maxInstancesPerService\" must be an integer from 1 to 100000"},
      {R"({"maxInstancesPerService": "8"})", "\"maxInstancesPerService\" must be an integer from 1 to 100000"},
      {R"({"maxSampleSize": 65535})", "\"maxSampleSize\" must be an integer from 65536 to 268435456"},
      {R"({"maxSampleSize": 268435457})", "\"maxSampleSize\" must be an integer from 65536 to 268435456"},
      {R"({"maxSampleSize": "1 MiB"})", "\"maxSampleSize\" must be an integer from 65536 to 268435456"},
      {R"({"interfaces": "lo", "peers": ["127.0.0.1"]})", "\"dds\": \"interfaces\" must be a list"},
      {R"({"interfaces": [""], "peers": ["127.0.0.1"]})", "each entry of \"dds\": \"interfaces\""},
      {R"({"peers": [1]})", "each entry of \"dds\": \"peers\""},
      {R"({"interfaces": ["eth0"]})", "\"dds\": \"interfaces\" needs \"peers\""},
      {R"({"interfaces": ["lo\"/>"], "peers": ["127.0.0.1"]})", "interface \"lo\"/>\" is not an interface name"},
      {R"({"interfaces": ["eth 0"], "peers": ["127.0.0.1"]})", "interface \"eth 0\" is not an interface name"},
      {R"({"interfaces": ["abcdefghijklmnop"], "peers": ["127.0.0.1"]})",  // 16 bytes
       "interface \"abcdefghijklmnop\" is not an interface name (at most 15 characters"},
      {R"({"interfaces": [")" + longInterface + R"("], "peers": ["127.0.0.1"]})",
       "\"dds\": interface \"" + longInterface.substr(0, 40) + "...\" is not an interface name"},
      {R"({"interfaces": ["::1"], "peers": ["127.0.0.1"]})", "interface \"::1\" is an IPv6 address; the dds binding"},
      {R"({"interfaces": ["fd00::2"], "peers": ["127.0.0.1"]})", "interface \"fd00::2\" is an IPv6 address"},
      {R"({"peers": ["host.example"]})", "peer \"host.example\" is not an IP address"},
      {R"({"peers": ["127.1"]})", "peer \"127.1\" is not an IP address"},
      {R"({"peers": ["10.0.0.1/24"]})", "peer \"10.0.0.1/24\" is not an IP address"},
      {R"({"peers": ["<Peer/>"]})", "peer \"<Peer/>\" is not an IP address"},
      {R"({"peers": [")" + std::string(387, '9') + R"("]})", "peer \"" + std::string(40, '9') + "...\" is not an IP"},
      {R"({"peers": ["::1"]})", "peer \"::1\" is an IPv6 address; the dds binding uses IPv4 only"},
      {R"({"peers": ["127.0.0.1", "fe80::1"]})", "peer \"fe80::1\" is an IPv6 address"},
      {R"({"peers": ["::ffff:127.0.0.1"]})", "peer \"::ffff:127.0.0.1\" is an IPv6 address"},
      {R"({"interfaces": ["lo"], "peers": ["0.0.0.0"]})", "peer \"0.0.0.0\" is not a unicast address"},
      {R"({"interfaces": ["lo"], "peers": ["255.255.255.255"]})", "peer \"255.255.255.255\" is not a unicast"},
      {R"({"interfaces": ["lo"], "peers": ["224.0.0.1"]})", "peer \"224.0.0.1\" is not a unicast address"},
      {R"({"interfaces": ["lo"], "peers": ["239.255.0.1"]})", "peer \"239.255.0.1\" is not a unicast address"},
      {R"({"interfaces": ["lo"], "peers": ["240.0.0.1"]})", "peer \"240.0.0.1\" is not a unicast address"},
      {R"({"peers": ["127.0.0.1", "10.213.0.2"]})",
       "\"dds\": peer \"10.213.0.2\" is not on this host's loopback, so \"peers\" needs \"interfaces\""},
      {R"({"peers": ["1\u0000x"]})", "each entry of \"dds\": \"peers\" \"1\\x00x\" holds a NUL character"},
  };
  for (const Case& each : cases) {
    // Cut to 80 characters, so the long cases keep the trace readable.
    SCOPED_TRACE(each.section.substr(0, 80));

    // An empty string is no fault, so every case here must return text.
    const std::string sut = CheckDdsSettings(each.section);

    EXPECT_THAT(sut, HasSubstr(each.fault));
    // 200 bytes bound the fault even for the 100000-byte interface and the 387-digit peer, whose
    // text is quoted cut short.
    EXPECT_LE(sut.size(), 200U) << "outside text is quoted cut short";
  }
}

TEST(DdsSettings, TheConfigurationRefusesABrokenObjectNamingTheFileAndKeepsAGoodOne) {
  // Maps the "dds" key of the configuration to the check run on its section.
  const ara::com::internal::SettingsChecks checks = {{"dds", &CheckDdsSettings}};
  try {
    // A section refused by its check must throw, with the fault prefixed by the file's path and ":
    // ".
    ara::com::internal::DeploymentConfiguration::Parse(R"({"dds": {"domainId": 233}})", "/etc/d.json", checks);
    ADD_FAILURE() << "accepted";
  } catch (const ara::com::internal::ConfigurationError& error) {
    EXPECT_STREQ(error.what(), "/etc/d.json: \"dds\": \"domainId\" must be an integer from 0 to 232");
  }

  const auto sut =
      ara::com::internal::DeploymentConfiguration::Parse(R"({"dds": {"domainId": 7}})", "/etc/d.json", checks);

  // SettingsFor returns the section's raw text, which ReadDdsSettings then reads as the binding
  // would.
  EXPECT_EQ(ReadDdsSettings(sut.SettingsFor("dds").section).domainId, 7U);
}

TEST(CycloneConfig, OnlyAUriWithMoreThanBlanksReplacesThePlatformsConfiguration) {
  struct Case {
    const char* uri;  // nullptr: unset
    bool operators;
  };
  // Unset, empty or only whitespace keep the binding's configuration. Any other text replaces it,
  // even with a leading blank.
  const Case cases[] = {{nullptr, false},   {"", false},          {" ", false},
                        {"\t\n \r", false}, {"<General/>", true}, {" file:///etc/cyclone.xml", true}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.uri == nullptr ? "unset" : each.uri);
    if (each.uri == nullptr) {
      // These change the whole process's environment, so the test leaves the variable unset when
      // it ends.
      unsetenv("CYCLONEDDS_URI");
    } else {
      setenv("CYCLONEDDS_URI", each.uri, 1);
    }

    EXPECT_EQ(ara::com::dds::OperatorConfiguresCyclone(), each.operators);
  }
  unsetenv("CYCLONEDDS_URI");
}

TEST(CycloneConfig, DefaultsToLoopbackWithoutMulticastAndThisHostAsTheOnlyPeer) {
  // Default settings: domain 0, no interfaces, no peers.
  const std::string sut = MakeCycloneXml(DdsSettings{});

  EXPECT_THAT(sut, HasSubstr("<Interfaces><NetworkInterface name=\"lo\" multicast=\"false\"/></Interfaces>"));
  EXPECT_THAT(sut, HasSubstr("<AllowMulticast>false</AllowMulticast>"));
  EXPECT_THAT(sut, HasSubstr("<Peers><Peer address=\"127.0.0.1\"/></Peers>"));
  EXPECT_THAT(sut, HasSubstr("<ParticipantIndex>auto</ParticipantIndex>"));
  // Here the lease is 1 s, the same as the offer writer's liveliness lease in the QoS test below.
  EXPECT_THAT(sut, HasSubstr("<LeaseDuration>1 s</LeaseDuration>"));
}

TEST(CycloneConfig, KeepsParticipantIndexesToPortsThatFitAndTakesTheSampleSizeLimit) {
  DdsSettings settings;
  // Domain 0 caps the automatic participant index at 100.
  EXPECT_THAT(MakeCycloneXml(settings), HasSubstr("<MaxAutoParticipantIndex>100</MaxAutoParticipantIndex>"));
  EXPECT_THAT(MakeCycloneXml(settings), HasSubstr("<Internal><MaxSampleSize>1048576 B</MaxSampleSize></Internal>"));
  settings.domainId = 232;
  settings.maxSampleSize = 65536;

  const std::string sut = MakeCycloneXml(settings);

  // In domain 232 the cap drops to 62. Under the RTPS default port mapping, the domain's base port
  // is 7400 + 250 × 232 = 65400, and 65400 + 11 + 2 × 62 = 65535, the last port that fits.
  EXPECT_THAT(sut, HasSubstr("<MaxAutoParticipantIndex>62</MaxAutoParticipantIndex>"));
  EXPECT_THAT(sut, HasSubstr("<Internal><MaxSampleSize>65536 B</MaxSampleSize></Internal>"));
}

TEST(CycloneConfig, ConfiguredInterfacesGoByNameOrByAddressAndEveryPeerIsListed) {
  struct Case {
    std::string section;
    // Substrings that must all appear in the XML.
    std::vector<std::string> parts;  // each in the XML
  };
  const std::vector<Case> cases = {
      {R"({"interfaces": ["veth0"], "peers": ["10.213.0.1"]})",
       {"<Interfaces><NetworkInterface name=\"veth0\" multicast=\"false\"/></Interfaces>"}},
      {R"({"interfaces": ["10.213.0.1"], "peers": ["10.213.0.2"]})",
       {"<NetworkInterface address=\"10.213.0.1\" multicast=\"false\"/>"}},
      {R"({"interfaces": ["eth0", "eth1.7"], "peers": ["10.213.0.1", "10.213.0.2"]})",
       {"<Interfaces><NetworkInterface name=\"eth0\" multicast=\"false\"/><NetworkInterface name=\"eth1.7\" "
        "multicast=\"false\"/></Interfaces>",
        "<Peers><Peer address=\"10.213.0.1\"/><Peer address=\"10.213.0.2\"/></Peers>"}},
      {R"({"peers": ["127.0.0.2"]})", {"name=\"lo\"", "<Peers><Peer address=\"127.0.0.2\"/></Peers>"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.section);

    const std::string sut = MakeCycloneXml(ReadDdsSettings(each.section));

    for (const std::string& part : each.parts) {
      EXPECT_THAT(sut, HasSubstr(part));
    }
    EXPECT_THAT(sut, HasSubstr("<AllowMulticast>false</AllowMulticast>"));
    EXPECT_THAT(sut, Not(HasSubstr("127.0.0.1"))) << "configured peers replace the default";
  }
}

// What one QoS holds; nullopt: the policy is not set.
struct Expected {
  dds_reliability_kind_t reliability;
  dds_duration_t maxBlocking;
  dds_durability_kind_t durability;
  // The depth of the history, whose kind must always be KEEP_LAST.
  std::int32_t depth;                   // KEEP_LAST
  // nullopt means no liveliness policy set; otherwise it is AUTOMATIC with this lease.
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
    // Starts at a value no case expects, so a getter that left it unwritten would fail the
    // comparison.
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
    // Presence is checked first. The values are compared only when both sides have the policy, so
    // a mismatch in presence is one failure, not two.
    EXPECT_EQ(hasLiveliness, each.expected.lease.has_value());
    if (hasLiveliness && each.expected.lease) {
      EXPECT_EQ(liveliness, DDS_LIVELINESS_AUTOMATIC);
      EXPECT_EQ(lease, *each.expected.lease);
    }
    // Starts opposite to the expected false, for the same reason as maxBlocking.
    bool autodispose = true;
    const bool hasLifecycle = dds_qget_writer_data_lifecycle(qos, &autodispose);
    EXPECT_EQ(hasLifecycle, each.expected.autodispose.has_value());
    if (hasLifecycle && each.expected.autodispose) {
      EXPECT_EQ(autodispose, *each.expected.autodispose);
    }
    std::uint32_t partitions = 0;
    char** names = nullptr;
    // Partitions are set on publishers and subscribers by PartitionQos, not on these entity QoS.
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
  // Includes a name that is not a number: any identifier becomes the partition as given.
  for (const std::string instance : {"1", "3", "front-left"}) {
    SCOPED_TRACE(instance);
    const Qos sut = ara::com::dds::PartitionQos(instance);

    std::uint32_t count = 0;
    char** names = nullptr;
    ASSERT_TRUE(dds_qget_partition(sut.Get(), &count, &names));
    ASSERT_EQ(count, 1U);
    EXPECT_EQ(std::string(names[0]), instance);
    // dds_qget_partition hands out copies of the array and of each name, which the caller frees
    // with dds_free.
    dds_free(names[0]);
    dds_free(names);
  }
}

TEST(DdsError, LogsCyclonesReasonAtTheCallersLocationAndReturnsTheBindingFailure) {
  ara::log::testing::ScopedLogCapture capture;
  // An explicit location, so the record's file, function and line can be told apart from this
  // test's own.
  const auto here = ara::log::SourceLocation::Current("caller.cpp", "CreateSomething", 42);

  const ara::core::ErrorCode sut =
      ara::com::dds::DdsFailure(here, "cannot create something", DDS_RETCODE_BAD_PARAMETER);

  // Whatever the Cyclone code, the caller sees the binding failure error. Cyclone's reason appears
  // only in the log.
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

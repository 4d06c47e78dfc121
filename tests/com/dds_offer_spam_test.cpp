// A peer that offers thousands of instances of a service, or of services, on
// the offer topic: every search still finds the real providers, the binding
// keeps at most its bounds of the peer's instances (per service and in all),
// the searches' work follows the changes it tracks, events still flow, and a
// provider refused while the bounds were full is found once the peer is gone.
#include <dds/dds.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/log/testing/capturing_sink.h"
#include "com_test_support.h"
#include "offer.h"
#include "test_support/dds_domain.h"
#include "test_support/files.h"

namespace {

using comtest::Consumer;
using comtest::FindRecorder;
using comtest::Provider;
using comtest::RecordedSearch;
using comtest::WaitUntil;

constexpr std::size_t kBound = 64;
constexpr int kSpam = 2000;
constexpr std::size_t kSearches = 14;  // one per receive port of dpc_sm

// A participant of our own in the test's domain that offers instances as
// another program would, through the offer topic alone.
class OfferSpammer {
 public:
  explicit OfferSpammer(std::uint32_t domain) {
    participant_ = dds_create_participant(domain, nullptr, nullptr);
    const dds_entity_t topic =
        dds_create_topic(participant_, &ara_com_dds_Offer_desc, "/ara/com/Offer", nullptr, nullptr);
    dds_qos_t* qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    writer_ = dds_create_writer(participant_, topic, qos, nullptr);
    dds_delete_qos(qos);
  }
  ~OfferSpammer() { dds_delete(participant_); }

  bool Ready() const { return writer_ > 0; }
  void Offer(const std::string& service, const std::string& instance) {
    ara_com_dds_Offer offer{};
    service.copy(offer.service, sizeof offer.service - 1);
    instance.copy(offer.instance, sizeof offer.instance - 1);
    EXPECT_EQ(dds_write(writer_, &offer), DDS_RETCODE_OK);
  }
  // Once the binding's readers have acknowledged every offer: each is kept or refused by now.
  bool Delivered() const { return dds_wait_for_acks(writer_, DDS_SECS(60)) == DDS_RETCODE_OK; }

 private:
  dds_entity_t participant_ = 0;
  dds_entity_t writer_ = 0;
};

// Points the runtime at a deployment of the test's domain with `bounds`
// ("\"maxInstancesPerService\": 8", say); call before the runtime's first use,
// which reads it.
void Deploy(const test_support::DdsDomain& domain, const test_support::TempDir& dir, const std::string& bounds) {
  const std::string configuration = (dir / "deployment.json").string();
  std::ofstream(configuration) << R"({"dds": {"domainId": )" << domain.Id() << ", " << bounds << "}}\n";
  ASSERT_EQ(setenv("ARA_COM_CONFIG", configuration.c_str(), 1), 0);
}

// The log records that hold `what`.
std::size_t RecordsWith(ara::log::testing::ScopedLogCapture& capture, const std::string& what) {
  std::size_t count = 0;
  for (const auto& record : capture.Sink().Records()) {
    count += record.text.find(what) != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST(DdsOfferSpam, SearchesKeepTheRealProvidersAndTrackAtMostTheBoundOfThePeers) {
  const test_support::DdsDomain domain;
  const test_support::TempDir dir;
  Deploy(domain, dir, "\"maxInstancesPerService\": " + std::to_string(kBound));
  ara::log::testing::ScopedLogCapture capture;
  const auto service = comtest::UniqueService();
  const std::string serviceName(service.toString());
  Provider provider(service, "1");
  std::vector<std::unique_ptr<RecordedSearch>> searches;
  for (std::size_t i = 0; i < kSearches; ++i) {
    searches.push_back(std::make_unique<RecordedSearch>(service));
  }
  const auto everySearch = [&](auto&& check) {
    return std::all_of(searches.begin(), searches.end(), [&](const auto& search) { return check(*search); });
  };
  ASSERT_TRUE(WaitUntil([&] {
    return everySearch([](const FindRecorder& search) { return search.Last() == std::vector<std::string>{"1"}; });
  }));

  auto spammer = std::make_unique<OfferSpammer>(domain.Id());
  ASSERT_TRUE(spammer->Ready());
  for (int i = 0; i < kSpam; ++i) {
    spammer->Offer(serviceName, "spam" + std::to_string(i));
  }

  // The provider is of this process: it does not count against the bound.
  ASSERT_TRUE(WaitUntil(
      [&] { return everySearch([](const FindRecorder& search) { return search.Last().size() == kBound + 1; }); }));
  for (std::size_t i = 0; i < kSearches; ++i) {
    SCOPED_TRACE("search " + std::to_string(i));
    const auto reports = searches[i]->Reports();
    EXPECT_THAT(reports.back(), ::testing::Contains("1"));
    // Each handler call follows at least one tracked change: at most one for
    // the provider and one per tracked spam instance, however many came.
    EXPECT_LE(reports.size(), kBound + 1);
    for (const auto& report : reports) {
      EXPECT_LE(report.size(), kBound + 1);
    }
  }
  EXPECT_EQ(RecordsWith(capture, serviceName + "\" offers more than"), 1u)
      << "one log record for " << kSpam - kBound << " ignored instances";

  // Events are unaffected.
  Consumer consumer(service, "1");
  consumer.ReceiveWithHandler(10);
  ASSERT_TRUE(WaitUntil([&] {
    provider.Send(7);
    return !consumer.Received().empty();
  }));

  // This process's offers are found however full the bound is.
  Provider late(service, "late");
  EXPECT_TRUE(WaitUntil([&] {
    return everySearch([](const FindRecorder& search) {
      return search.Last().size() == kBound + 2 && search.Last().back() == "late";
    });
  }));

  // The spammer leaves: its instances go, the real ones stay.
  spammer.reset();
  EXPECT_TRUE(WaitUntil([&] {
    return everySearch([](const FindRecorder& search) {
      return search.Last() == std::vector<std::string>{"1", "late"};
    });
  }));
}

TEST(DdsOfferSpam, AProviderFromBeforeAFloodIsKeptAndOneFromDuringItIsFoundOnceTheFloodIsGone) {
  constexpr std::size_t kPerService = 8;
  constexpr std::size_t kInAll = 16;
  const test_support::DdsDomain domain;
  const test_support::TempDir dir;
  Deploy(domain, dir,
         "\"maxInstancesPerService\": " + std::to_string(kPerService) +
             ", \"maxOfferedInstances\": " + std::to_string(kInAll));
  ara::log::testing::ScopedLogCapture capture;
  const auto service = comtest::UniqueService();
  const std::string serviceName(service.toString());
  RecordedSearch search(service);

  // Providers in other participants count as other processes.
  OfferSpammer early(domain.Id());
  ASSERT_TRUE(early.Ready());
  early.Offer(serviceName, "early");
  ASSERT_TRUE(WaitUntil([&] { return search.Last() == std::vector<std::string>{"early"}; }));
  const std::size_t reportsBefore = search.Count();

  // Hundreds of instances of the service, and of services of their own.
  auto flood = std::make_unique<OfferSpammer>(domain.Id());
  ASSERT_TRUE(flood->Ready());
  for (int i = 0; i < 500; ++i) {
    flood->Offer(serviceName, "spam" + std::to_string(i));
    flood->Offer(serviceName + "/" + std::to_string(i), "1");
  }
  ASSERT_TRUE(flood->Delivered());
  OfferSpammer during(domain.Id());
  ASSERT_TRUE(during.Ready());
  during.Offer(serviceName, "during");
  ASSERT_TRUE(during.Delivered());

  // Every report from the one that found it on holds the early provider.
  const auto keptEarly = [&] {
    const auto reports = search.Reports();
    for (std::size_t i = reportsBefore - 1; i < reports.size(); ++i) {
      EXPECT_THAT(reports[i], ::testing::Contains("early")) << "report " << i;
    }
    return reports;
  };
  const auto reports = keptEarly();
  EXPECT_EQ(reports.back().size(), kPerService) << "early and the first of the flood";
  for (const auto& report : reports) {
    EXPECT_THAT(report, ::testing::Not(::testing::Contains("during")));
  }
  EXPECT_EQ(RecordsWith(capture, serviceName + "\" offers more than 8 instances"), 1u);
  EXPECT_EQ(RecordsWith(capture, "offer more than 16 instances in all"), 1u);

  // The flood goes: what it held is withdrawn, and a new reader fetches what was refused.
  flood.reset();
  EXPECT_TRUE(WaitUntil([&] {
    return search.Last() == std::vector<std::string>{"early", "during"};
  })) << ::testing::PrintToString(search.Last());
  keptEarly();
}

}  // namespace

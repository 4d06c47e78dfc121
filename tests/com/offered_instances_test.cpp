// The offered instances a binding keeps and reports to its watches: reports
// carry what changed, one per batch, and a service tracks at most its bound.
#include "offered_instances.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/log/testing/capturing_sink.h"

namespace {

using ara::com::InstanceIdentifier;
using ara::com::internal::OfferedInstances;
using ara::com::runtime::InstancesChange;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> Texts(const std::vector<InstanceIdentifier>& instances) {
  std::vector<std::string> texts;
  for (const InstanceIdentifier& each : instances) {
    texts.emplace_back(each.ToString());
  }
  return texts;
}

// The reports one watch heard, as texts.
struct Heard {
  std::vector<std::vector<std::string>> added;
  std::vector<std::vector<std::string>> removed;
  ara::com::runtime::InstancesChanged Callback() {
    return [this](const InstancesChange& change) {
      added.push_back(Texts(change.added));
      removed.push_back(Texts(change.removed));
    };
  }
};

OfferedInstances::Change Offer(const std::string& instance, bool offered = true) {
  return OfferedInstances::Change{"/s", InstanceIdentifier(instance), offered};
}

TEST(OfferedInstances, AWatchHearsTheStandingOffersFirstAndThenOneDeltaPerBatch) {
  auto sut = std::make_shared<OfferedInstances>("test");
  sut->Update({Offer("1"), Offer("2")});
  Heard heard;
  Heard other;
  auto watch = sut->Watch("/s", heard.Callback());
  auto otherService = sut->Watch("/other", other.Callback());

  sut->Update({Offer("3"), Offer("1", false), Offer("4"), Offer("4", false), Offer("1"), Offer("5", false)});
  sut->Update({Offer("2")});  // no change: no report

  ASSERT_EQ(heard.added.size(), 2u);
  EXPECT_THAT(heard.added[0], ElementsAre("1", "2"));
  EXPECT_THAT(heard.removed[0], IsEmpty());
  EXPECT_THAT(heard.added[1], ElementsAre("3", "1")) << "in the order they appeared; 4 came and went";
  EXPECT_THAT(heard.removed[1], ElementsAre("1")) << "1 went before it came back";
  EXPECT_EQ(other.added.size(), 1u) << "only the first report: nothing changed of its service";

  watch.reset();
  sut->Update({Offer("6")});
  EXPECT_EQ(heard.added.size(), 2u) << "no report after the watch ended";
}

TEST(OfferedInstances, BeyondTheBoundOffersAreIgnoredAndLoggedOnceUntilHalfAreGone) {
  ara::log::testing::ScopedLogCapture capture;
  auto sut = std::make_shared<OfferedInstances>("test", 4);
  Heard heard;
  auto watch = sut->Watch("/s", heard.Callback());
  std::vector<OfferedInstances::Change> spam;
  for (int i = 0; i < 1000; ++i) {
    spam.push_back(Offer("spam" + std::to_string(i)));
  }

  sut->Update(spam);
  sut->Update(spam);
  const auto warnings = [&] {
    std::size_t count = 0;
    for (const auto& record : capture.Sink().Records()) {
      count += record.text.find("\"/s\" offers more than 4 instances") != std::string::npos ? 1 : 0;
    }
    return count;
  };

  EXPECT_EQ(sut->CountOf("/s"), 4u);
  ASSERT_EQ(heard.added.size(), 2u) << "one report for the batch, none for the repeat";
  EXPECT_THAT(heard.added[1], ElementsAre("spam0", "spam1", "spam2", "spam3"));
  EXPECT_EQ(warnings(), 1u);

  sut->Update({Offer("spam0", false), Offer("late")});  // back at the bound: still reported once
  sut->Update({Offer("spam999")});
  EXPECT_EQ(warnings(), 1u);
  EXPECT_THAT(heard.added.back(), ElementsAre("late"));

  sut->Update({Offer("spam1", false), Offer("spam2", false), Offer("again"), Offer("more"), Offer("over")});
  EXPECT_EQ(warnings(), 2u) << "reported anew after dropping to half the bound";
  EXPECT_EQ(sut->CountOf("/s"), 4u);
}

TEST(OfferedInstances, ChurnAtTheBoundIsLoggedOnceWithTheIdentifierQuoted) {
  ara::log::testing::ScopedLogCapture capture;
  auto sut = std::make_shared<OfferedInstances>("test", 4);
  // Over the bound by one, all withdrawn, again and again; the ignored one
  // has a long name with a terminal escape in it.
  const std::string ignored = "spam\x1b[2J" + std::string(100000, 'x');
  std::vector<OfferedInstances::Change> offers;
  std::vector<OfferedInstances::Change> withdrawals;
  for (int i = 0; i < 4; ++i) {
    offers.push_back(Offer("spam" + std::to_string(i)));
    withdrawals.push_back(Offer("spam" + std::to_string(i), false));
  }
  offers.push_back(Offer(ignored));

  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    sut->Update(offers);
    sut->Update(withdrawals);
  }

  std::vector<std::string> warnings;
  for (const auto& record : capture.Sink().Records()) {
    if (record.text.find("offers more than 4 instances") != std::string::npos) {
      warnings.push_back(record.text);
    }
  }
  ASSERT_EQ(warnings.size(), 1u) << kRounds << " rounds over the bound";
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("such as \"spam\\x1b[2Jxxx"));
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("x...\""));
  EXPECT_LT(warnings[0].size(), 300u);
}

TEST(OfferedInstances, OwnInstancesAreAlwaysTrackedAndDoNotCountAgainstTheBound) {
  auto sut = std::make_shared<OfferedInstances>("test", 1);
  Heard heard;
  auto watch = sut->Watch("/s", heard.Callback());
  sut->MarkOwn("/s", InstanceIdentifier("own"), true);

  sut->Update({Offer("own"), Offer("peer"), Offer("second peer")});
  sut->MarkOwn("/s", InstanceIdentifier("late own"), true);
  sut->Update({Offer("late own")});

  EXPECT_EQ(sut->CountOf("/s"), 3u);
  ASSERT_EQ(heard.added.size(), 3u);
  EXPECT_THAT(heard.added[1], ElementsAre("own", "peer")) << "the second peer is one over the bound";
  EXPECT_THAT(heard.added[2], ElementsAre("late own")) << "tracked although the bound is reached";

  // Withdrawn by this process but still offered by another: it counts now.
  sut->MarkOwn("/s", InstanceIdentifier("own"), false);
  sut->Update({Offer("peer", false), Offer("third peer")});
  EXPECT_THAT(heard.removed.back(), ElementsAre("peer"));
  EXPECT_THAT(heard.added.back(), IsEmpty()) << "\"own\" fills the bound now";
}

TEST(OfferedInstances, AServiceNobodyOffersOrWatchesIsForgotten) {
  auto sut = std::make_shared<OfferedInstances>("test", 2);
  for (int i = 0; i < 100; ++i) {
    const std::string service = "/spam/" + std::to_string(i);
    sut->Update({OfferedInstances::Change{service, InstanceIdentifier("1"), true}});
    sut->Update({OfferedInstances::Change{service, InstanceIdentifier("1"), false}});
  }
  Heard heard;
  auto watch = sut->Watch("/spam/7", heard.Callback());

  ASSERT_EQ(heard.added.size(), 1u);
  EXPECT_THAT(heard.added[0], IsEmpty());
  EXPECT_EQ(sut->CountOf("/spam/7"), 0u);
}

TEST(OfferedInstances, DifferenceAndApplyChangeTurnOneListIntoTheOther) {
  using ara::com::internal::ApplyChange;
  using ara::com::internal::Difference;
  struct Case {
    std::vector<InstanceIdentifier> before;
    std::vector<InstanceIdentifier> after;
  };
  const Case cases[] = {
      {{}, {InstanceIdentifier("1")}},
      {{InstanceIdentifier("1"), InstanceIdentifier("2")}, {InstanceIdentifier("2"), InstanceIdentifier("3")}},
      {{InstanceIdentifier("1"), InstanceIdentifier("2")}, {InstanceIdentifier("2"), InstanceIdentifier("1")}},
      {{InstanceIdentifier("1")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(Texts(c.before)) + " -> " + ::testing::PrintToString(Texts(c.after)));
    std::vector<InstanceIdentifier> list = c.before;
    ApplyChange(list, Difference(c.before, c.after));
    EXPECT_EQ(Texts(list), Texts(c.after));
  }
}

}  // namespace

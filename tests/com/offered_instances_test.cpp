// The offered instances a binding keeps and reports to its watches: reports
// carry what changed, one per batch, and a service nobody offers or watches
// costs nothing.
#include "offered_instances.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ara::com::InstanceIdentifier;
using ara::com::internal::OfferedInstances;
using ara::com::runtime::InstancesChange;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns identifiers into their ToString texts in the same order, so the gmock matchers below can
// compare them with string literals; an empty list gives an empty list.
std::vector<std::string> Texts(const std::vector<InstanceIdentifier>& instances) {
  std::vector<std::string> texts;
  for (const InstanceIdentifier& each : instances) {
    texts.emplace_back(each.ToString());
  }
  return texts;
}

// The reports one watch heard, as texts.
struct Heard {
  // Each report heard pushes one entry onto both lists, so index i of added and index i of removed
  // belong to the same report, even when one side is empty.
  std::vector<std::vector<std::string>> added;
  std::vector<std::vector<std::string>> removed;
  // The callback captures this, so the Heard must outlive the watch that holds the callback; in
  // the tests each watch is declared after its Heard and so ends first.
  ara::com::runtime::InstancesChanged Callback() {
    return [this](const InstancesChange& change) {
      added.push_back(Texts(change.added));
      removed.push_back(Texts(change.removed));
    };
  }
};

// Passing false for offered builds a withdrawal of that instance of "/s" rather than an offer.
OfferedInstances::Change Offer(const std::string& instance, bool offered = true) {
  return OfferedInstances::Change{"/s", InstanceIdentifier(instance), offered};
}

TEST(OfferedInstances, AWatchHearsTheStandingOffersFirstAndThenOneDeltaPerBatch) {
  auto sut = std::make_shared<OfferedInstances>();
  // These offers are made before any watch exists, so a watch made later hears them as its first
  // report.
  sut->Update({Offer("1"), Offer("2")});
  Heard heard;
  Heard other;
  auto watch = sut->Watch("/s", heard.Callback());
  auto otherService = sut->Watch("/other", other.Callback());

  // Within this one batch 3 comes, 1 goes and comes back, 4 comes and goes, and 5 goes without
  // ever having been offered; only 3 and 1 are reported added, only 1 removed, and 4 and 5 leave
  // no trace.
  sut->Update({Offer("3"), Offer("1", false), Offer("4"), Offer("4", false), Offer("1"), Offer("5", false)});
  sut->Update({Offer("2")});  // no change: no report

  ASSERT_EQ(heard.added.size(), 2u);
  EXPECT_THAT(heard.added[0], ElementsAre("1", "2"));
  EXPECT_THAT(heard.removed[0], IsEmpty());
  EXPECT_THAT(heard.added[1], ElementsAre("3", "1")) << "in the order they appeared; 4 came and went";
  EXPECT_THAT(heard.removed[1], ElementsAre("1")) << "1 went before it came back";
  // The watch on "/other" hears only its first report, which is empty, because no change in either
  // batch touches its service.
  EXPECT_EQ(other.added.size(), 1u) << "only the first report: nothing changed of its service";

  watch.reset();
  sut->Update({Offer("6")});
  EXPECT_EQ(heard.added.size(), 2u) << "no report after the watch ended";
}

// Each of the 100 services is offered once and withdrawn in the next batch, so none is offered
// when the watch on "/spam/7" begins; that watch hears one empty report and the count is zero.
TEST(OfferedInstances, AServiceNobodyOffersOrWatchesIsForgotten) {
  auto sut = std::make_shared<OfferedInstances>();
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
    // The list must equal the after list in order as well as content, so the case {1,2} to {2,1}
    // needs the difference to carry the new order.
    ApplyChange(list, Difference(c.before, c.after));
    EXPECT_EQ(Texts(list), Texts(c.after));
  }
}

}  // namespace

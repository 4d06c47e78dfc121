// What the offer readers of the "dds" binding keep of other processes' offers:
// first come first served within a bound per service and one for all, this
// process's own always; a refusal is reported once until half are gone; a new
// reader fetches the refused offers once there is room, and the previous one
// goes once the new one holds what it held.
#include "offer_admission.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ara::com::dds::OfferAdmission;
using Handle = OfferAdmission::Handle;

constexpr bool kOwn = true;
constexpr bool kForeign = false;

// Admits instance `n` of `service` (its handle n, its identifier "i<n>").
bool Admit(OfferAdmission& sut, int slot, Handle n, const std::string& service = "/s", bool own = kForeign) {
  return sut.Admit(slot, n, service, "i" + std::to_string(n), own).admitted;
}

// Withdraws `n` from the reader of `slot`, as the binding does once that reader was found without it.
void Withdraw(OfferAdmission& sut, int slot, Handle n) { sut.Gone(slot, n, sut.Mark()); }

TEST(OfferAdmission, AdmitsFirstComeFirstServedWithinTheBoundOfAServiceAndOfAll) {
  OfferAdmission sut({2, 3});
  EXPECT_TRUE(Admit(sut, 0, 1, "/a"));
  EXPECT_TRUE(Admit(sut, 0, 2, "/a"));
  EXPECT_FALSE(Admit(sut, 0, 3, "/a")) << "over the bound of /a";
  EXPECT_TRUE(Admit(sut, 0, 4, "/b"));
  EXPECT_FALSE(Admit(sut, 0, 5, "/c")) << "over the bound of all";
  EXPECT_TRUE(Admit(sut, 0, 1, "/a")) << "a sample of an instance held passes";
  EXPECT_TRUE(Admit(sut, 0, 6, "/c", kOwn)) << "this process's own instances always pass";
  EXPECT_TRUE(Admit(sut, 0, 7, "/a", kOwn));

  EXPECT_EQ(sut.CountOf("/a"), 2u);
  EXPECT_EQ(sut.CountOf("/c"), 0u) << "own instances do not count";
  EXPECT_EQ(sut.Total(), 3u);

  Withdraw(sut, 0, 1);
  EXPECT_TRUE(Admit(sut, 0, 5, "/c")) << "room again";
  EXPECT_FALSE(Admit(sut, 0, 3, "/a"));
}

TEST(OfferAdmission, ARefusalIsReportedOncePerServiceAndForAllUntilHalfAreGone) {
  OfferAdmission sut({4, 6});
  std::vector<std::string> reports;
  const auto offer = [&](Handle n, const std::string& service, const std::string& id) {
    const OfferAdmission::Verdict verdict = sut.Admit(0, n, service, id, kForeign);
    if (!verdict.report.empty()) {
      reports.push_back(verdict.report);
    }
    return verdict.admitted;
  };
  for (Handle n = 1; n <= 1000; ++n) {
    offer(n, "/s", "spam" + std::to_string(n));
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "dds: service \"/s\" offers more than 4 instances; further ones such as \"spam5\" are ignored (reported "
            "once until fewer than half of that are offered)");

  Withdraw(sut, 0, 1);
  offer(2000, "/s", "late");
  offer(2001, "/s", "over");
  EXPECT_EQ(reports.size(), 1u) << "back at the bound: still reported once";
  Withdraw(sut, 0, 2);
  Withdraw(sut, 0, 3);
  offer(2002, "/s", "again");
  offer(2003, "/s", "more");
  offer(2004, "/s", "over");
  EXPECT_EQ(reports.size(), 2u) << "reported anew after dropping to half the bound";

  // Distinct services, one instance each: the bound of all holds them. The
  // identifiers quoted are cut and escaped.
  const std::string hostile = "\x1b[2J" + std::string(100000, 'x');
  for (Handle n = 3000; n < 3100; ++n) {
    offer(n, "/spam/" + std::to_string(n) + hostile, "1");
  }
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_THAT(reports[2], ::testing::StartsWith("dds: other processes offer more than 6 instances in all; further "
                                                "ones such as service \"/spam/3002\\x1b[2Jxxx"));
  EXPECT_LT(reports[2].size(), 300u);
  EXPECT_EQ(sut.Total(), 6u);
}

TEST(OfferAdmission, OwnInstancesAreAlwaysAdmittedAndDoNotCount) {
  OfferAdmission sut({1, 1});
  EXPECT_TRUE(Admit(sut, 0, 1, "/s", kOwn));
  EXPECT_TRUE(Admit(sut, 0, 2));
  EXPECT_FALSE(Admit(sut, 0, 3));
  EXPECT_TRUE(Admit(sut, 0, 4, "/s", kOwn)) << "admitted although the bound is reached";
  EXPECT_EQ(sut.CountOf("/s"), 1u);

  // Another process offers the same instance: it is one instance, still not counted.
  EXPECT_TRUE(Admit(sut, 0, 1));
  EXPECT_EQ(sut.CountOf("/s"), 1u);
}

TEST(OfferAdmission, AnInstanceAdmittedAgainWhileTheReaderWasAskedStaysCounted) {
  OfferAdmission sut({8, 8});
  ASSERT_TRUE(Admit(sut, 0, 1));
  const std::uint64_t mark = sut.Mark();
  ASSERT_TRUE(Admit(sut, 0, 1)) << "offered anew after the reader was found without it";

  sut.Gone(0, 1, mark);

  EXPECT_EQ(sut.CountOf("/s"), 1u);
  sut.Gone(0, 1, sut.Mark());
  EXPECT_EQ(sut.CountOf("/s"), 0u);
  sut.Gone(0, 99, sut.Mark());  // never admitted: nothing to forget
  EXPECT_EQ(sut.Total(), 0u);
}

TEST(OfferAdmission, ANewReaderIsWantedOnceRefusedOffersHaveRoom) {
  struct Case {
    const char* name;
    OfferAdmission::Limits limits;
    std::vector<std::string> services;  // offered in order, one instance each; the last is refused
    std::size_t withdrawn;              // of the first ones
    bool wanted;
  };
  const Case cases[] = {
      {"nothing refused", {4, 8}, {"/a", "/a"}, 1, false},
      {"service full, no room", {2, 8}, {"/a", "/a", "/a"}, 0, false},
      {"service full, room", {2, 8}, {"/a", "/a", "/a"}, 1, true},
      {"another service has room", {2, 8}, {"/b", "/a", "/a", "/a"}, 1, false},
      {"all full, no room", {4, 2}, {"/a", "/b", "/c"}, 0, false},
      {"all full, room", {4, 2}, {"/a", "/b", "/c"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfferAdmission sut(c.limits);
    for (std::size_t i = 0; i < c.services.size(); ++i) {
      Admit(sut, 0, i + 1, c.services[i]);
    }
    for (std::size_t i = 0; i < c.withdrawn; ++i) {
      Withdraw(sut, 0, i + 1);
    }
    EXPECT_EQ(sut.RefetchWanted(), c.wanted);
    EXPECT_EQ(sut.Pending(), c.services.size() > 2 || c.wanted);
  }
}

TEST(OfferAdmission, ThePreviousReaderKeepsWhatItHoldsUntilTheNewOneHoldsItToo) {
  OfferAdmission sut({3, 8});
  for (Handle n = 1; n <= 4; ++n) {
    Admit(sut, 0, n);  // 4 is refused
  }
  Withdraw(sut, 0, 3);
  ASSERT_TRUE(sut.RefetchWanted());

  ASSERT_EQ(sut.BeginRefetch(), 1);
  EXPECT_FALSE(sut.RefetchWanted()) << "one replacement at a time";
  EXPECT_TRUE(sut.HasPrevious());
  EXPECT_TRUE(Admit(sut, 0, 1)) << "the previous reader keeps what it holds";
  EXPECT_FALSE(Admit(sut, 0, 5)) << "and takes nothing new in";
  EXPECT_TRUE(Admit(sut, 1, 1)) << "the new reader is sent what the previous one holds";
  EXPECT_FALSE(sut.PreviousCovered()) << "2 is held by the previous reader alone";
  EXPECT_TRUE(Admit(sut, 1, 4)) << "the refused offer comes again";
  EXPECT_FALSE(Admit(sut, 1, 6)) << "the bound holds across both readers: 1, 2 and 4";
  EXPECT_EQ(sut.CountOf("/s"), 3u);

  EXPECT_TRUE(Admit(sut, 1, 2));
  EXPECT_TRUE(sut.PreviousCovered());
  EXPECT_TRUE(sut.EndPrevious().empty()) << "nothing was held by the previous reader alone";
  EXPECT_FALSE(sut.HasPrevious());
  EXPECT_EQ(sut.CountOf("/s"), 3u);
  EXPECT_FALSE(Admit(sut, 0, 1)) << "slot 0 is free for the next reader";
}

TEST(OfferAdmission, APreviousReaderEndedEarlyWithdrawsWhatItHeldAlone) {
  OfferAdmission sut({2, 8});
  Admit(sut, 0, 1);
  Admit(sut, 0, 2);
  Admit(sut, 0, 3);  // refused
  Withdraw(sut, 0, 1);
  Admit(sut, 0, 4);  // admitted: there was room
  sut.Disposed(0, 4);
  sut.BeginRefetch();

  EXPECT_TRUE(sut.PreviousCovered() == false);
  EXPECT_THAT(sut.Doubtful(0), ::testing::ElementsAre(4u));
  const std::vector<OfferAdmission::Withdrawn> withdrawn = sut.EndPrevious();

  ASSERT_EQ(withdrawn.size(), 1u) << "2 is withdrawn; disposed 4 was withdrawn already";
  EXPECT_EQ(withdrawn[0].service, "/s");
  EXPECT_EQ(withdrawn[0].instance, "i2");
  EXPECT_EQ(sut.Total(), 0u);
}

TEST(OfferAdmission, AFailedRefetchLeavesThePreviousReaderCurrentAndTheOffersWaiting) {
  OfferAdmission sut({1, 8});
  Admit(sut, 0, 1);
  Admit(sut, 0, 2);  // refused
  Withdraw(sut, 0, 1);
  sut.BeginRefetch();
  Admit(sut, 1, 2);  // taken in while the reader was being made

  sut.AbortRefetch();

  EXPECT_EQ(sut.Current(), 0);
  EXPECT_FALSE(sut.HasPrevious());
  EXPECT_EQ(sut.Total(), 0u) << "what the failed reader took in went with it";
  EXPECT_TRUE(sut.RefetchWanted());
}

}  // namespace

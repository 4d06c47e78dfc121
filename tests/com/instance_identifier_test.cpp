// InstanceIdentifier keeps its text once: copies, the handles made of it and
// the reports of every search share it.
#include "ara/com/instance_identifier.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ara/com/handle_type.h"
#include "ara/com/runtime/proxy_adapter.h"
#include "ara/core/instance_specifier.h"
#include "com_test_support.h"

namespace {

using ara::com::HandleType;
using ara::com::InstanceIdentifier;

// Compares data() pointers and not text, so it shows which identifiers share one stored string.
// Copies and the handle made from sut share it. An identifier built again from the same text gets
// its own storage, yet it still compares equal, because equality and ordering go by the text.
TEST(InstanceIdentifier, CopiesShareOneTextAndIdentifiersCompareByText) {
  const std::string text(1000, 'x');
  const InstanceIdentifier sut(text);

  const InstanceIdentifier copy = sut;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the point
  const HandleType handle(ara::com::ServiceIdentifierType("/s"), sut);
  const InstanceIdentifier sameText(text);

  EXPECT_EQ(copy.ToString().data(), sut.ToString().data());
  EXPECT_EQ(handle.GetInstanceId().ToString().data(), sut.ToString().data());
  EXPECT_NE(sameText.ToString().data(), sut.ToString().data()) << "made from the text: a copy of its own";
  EXPECT_EQ(sameText, sut);
  EXPECT_EQ(sut.ToString(), text);
  EXPECT_NE(InstanceIdentifier("1"), InstanceIdentifier("2"));
  EXPECT_LT(InstanceIdentifier("1"), InstanceIdentifier("2"));
  EXPECT_FALSE(InstanceIdentifier("2") < InstanceIdentifier("1"));

  InstanceIdentifier moved = sut;
  const InstanceIdentifier taken = std::move(moved);
  EXPECT_EQ(taken, sut);
  EXPECT_EQ(moved.ToString(), "");  // NOLINT(bugprone-use-after-move): a moved-from identifier reads as ""
}

TEST(InstanceIdentifier, EverySearchReportsTheOneTextOfAnOfferedInstance) {
  // The provider offers instance "1" of a fresh service, so no other test's instances show up in
  // these searches.
  const auto service = comtest::UniqueService();
  comtest::Provider provider(service, "1");
  std::mutex mutex;
  std::vector<const char*> texts;  // of each search's first handle
  std::vector<ara::com::FindServiceHandle> searches;
  for (int i = 0; i < 3; ++i) {
    searches.push_back(ara::com::runtime::ProxyAdapter::StartFindService(
        [&](ara::com::ServiceHandleContainer<HandleType> handles, ara::com::FindServiceHandle) {
          // The handlers may run on the runtime's threads while this thread goes on, so texts is
          // only touched under the mutex.
          std::lock_guard<std::mutex> lock(mutex);
          if (!handles.empty()) {
            texts.push_back(handles.front().GetInstanceId().ToString().data());
          }
        },
        service, ara::core::InstanceSpecifier("test/any/Port")));
  }
  // Each search is stopped before the results are read, so no handler can append while the
  // assertions run.
  for (const auto& search : searches) {
    ara::com::runtime::ProxyAdapter::StopFindService(search);
  }

  std::lock_guard<std::mutex> lock(mutex);
  // There is no waiting loop: the test relies on each StartFindService having reported the offered
  // instance before it returns.
  ASSERT_EQ(texts.size(), 3u) << "each search has reported the instance when StartFindService returns";
  // All three searches got the same pointer, so the runtime gives every search the one stored text
  // of the offered instance and not a copy each.
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], texts[0]);
}

}  // namespace

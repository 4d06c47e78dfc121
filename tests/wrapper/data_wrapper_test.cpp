// Tests of the SM ports' data wrappers: the receive side keeps the latest
// whole message, the send side fills every sample from the last SetData.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "SM_PubDataWrapper.h"
#include "SM_SubDataWrapper.h"
#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_rmsmmessage.h"
#include "dpc/impl_type_sm4decision.h"
#include "dpc/impl_type_ved4dpc.h"
#include "wrapper_test_support.h"

namespace {

using wrapper_test::FilledRecord;
using wrapper_test::RecordText;

template <typename T>
ara::com::SamplePtr<const T> SampleOf(const T& message) {
  // Wraps a copy of the message in a sample pointer, so the test's message stays separate from
  // what the wrapper receives.
  return ara::com::SamplePtr<const T>(std::make_shared<const T>(message));
}

dpc::Decision4SM DecisionWithObjects(std::size_t count, unsigned seed) {
  auto message = FilledRecord<dpc::Decision4SM>(seed);
  for (std::size_t i = 0; i < count; ++i) {
    // Objects are seeded 100 apart from the message. Seed 1 with three objects gives seeds 101,
    // 201 and 301, so messages made from seeds 1 and 2 never share a seed.
    message.ba_obj_list2sm.push_back(FilledRecord<dpc::ObjectTrim>(seed + 100U * static_cast<unsigned>(i + 1U)));
  }
  return message;
}

TEST(SubDataWrapperTest, BeforeTheFirstSampleGetDataLeavesTheCallersMessage) {
  SM_VED2SM_SubDataWrapper<dpc::VED4DPC> sut;
  const auto callers = FilledRecord<dpc::VED4DPC>(7U);
  auto data = callers;

  // Before any Process, GetData must leave its argument alone: the filled record passed in must
  // come back unchanged.
  sut.GetData(data);

  EXPECT_EQ(RecordText(data), RecordText(callers));
}

TEST(SubDataWrapperTest, ASampleWithoutMessageIsIgnored) {
  SM_VED2SM_SubDataWrapper<dpc::VED4DPC> sut;
  ara::com::SamplePtr<const dpc::VED4DPC> empty;
  const auto callers = FilledRecord<dpc::VED4DPC>(7U);
  auto data = callers;

  // A default SamplePtr holds no message. Process must skip it rather than store a default record
  // over nothing.
  sut.Process(&empty);
  sut.GetData(data);

  EXPECT_EQ(RecordText(data), RecordText(callers));
}

TEST(SubDataWrapperTest, TheLatestSampleWinsAndIsNotConsumed) {
  SM_EM2SMRMSMMessage_SubDataWrapper<dpc::RMSMMessage> sut;
  const auto first = FilledRecord<dpc::RMSMMessage>(1U);
  const auto second = FilledRecord<dpc::RMSMMessage>(2U);
  // Without distinct texts, the checks for the second sample would also pass if the first one were
  // kept.
  ASSERT_NE(RecordText(first), RecordText(second));
  auto a = SampleOf(first);
  auto b = SampleOf(second);

  sut.Process(&a);
  sut.Process(&b);
  dpc::RMSMMessage once;
  dpc::RMSMMessage twice;
  sut.GetData(once);
  // Reading twice shows that GetData copies the message out without clearing what is stored.
  sut.GetData(twice);

  EXPECT_EQ(RecordText(once), RecordText(second));
  EXPECT_EQ(RecordText(twice), RecordText(second));
}

TEST(SubDataWrapperTest, TheStoredCopyOutlivesTheReleasedSample) {
  SM_VED2SM_SubDataWrapper<dpc::VED4DPC> sut;
  const auto message = FilledRecord<dpc::VED4DPC>(3U);
  {
    auto sample = SampleOf(message);
    sut.Process(&sample);
  }
  dpc::VED4DPC data;

  sut.GetData(data);

  EXPECT_EQ(RecordText(data), RecordText(message));
}

TEST(SubDataWrapperTest, ADecisionObjectListIsCopiedWholeAndReplacedWhole) {
  SM_DM2SM_SubDataWrapper<dpc::Decision4SM> sut;
  const auto longer = DecisionWithObjects(3U, 1U);
  const auto shorter = DecisionWithObjects(1U, 2U);
  dpc::Decision4SM data;

  auto first = SampleOf(longer);
  sut.Process(&first);
  // Dropping the sample before GetData shows the wrapper reads from a copy of its own.
  first.Reset();
  sut.GetData(data);
  ASSERT_EQ(data.ba_obj_list2sm.size(), 3U);
  EXPECT_EQ(RecordText(data), RecordText(longer));

  auto second = SampleOf(shorter);
  sut.Process(&second);
  sut.GetData(data);
  // The three-object list must not survive as a tail: after the one-object message the list has
  // exactly one element.
  ASSERT_EQ(data.ba_obj_list2sm.size(), 1U);
  EXPECT_EQ(RecordText(data), RecordText(shorter));
}

TEST(SubDataWrapperTest, ConcurrentReadsAlwaysYieldOneWholeSample) {
  SM_DM2SM_SubDataWrapper<dpc::Decision4SM> sut;
  const auto a = DecisionWithObjects(4U, 1U);
  const auto b = DecisionWithObjects(2U, 2U);
  const std::string textA = RecordText(a);
  const std::string textB = RecordText(b);
  std::thread writer([&] {
    for (int i = 0; i < 500; ++i) {
      auto sample = SampleOf((i % 2 == 0) ? a : b);
      sut.Process(&sample);
    }
  });
  for (int i = 0; i < 500; ++i) {
    dpc::Decision4SM data;
    sut.GetData(data);
    const std::string text = RecordText(data);
    // The default text is allowed because a read may come before the writer's first Process. Any
    // other text must be exactly a's or b's, so a copy mixing the two fails.
    if (text != RecordText(dpc::Decision4SM{})) {
      ASSERT_TRUE(text == textA || text == textB);
    }
  }
  writer.join();
}

TEST(PubDataWrapperTest, WithoutSetDataTheSampleIsAllZero) {
  SM_SM2Decision_PubDataWrapper<dpc::SM4Decision> sut;
  auto sample = std::make_unique<dpc::SM4Decision>(FilledRecord<dpc::SM4Decision>(5U));

  // Without SetData, GetData still overwrites the sample: a filled sample comes back equal to a
  // default record.
  sut.GetData(sample);

  EXPECT_EQ(RecordText(*sample), RecordText(dpc::SM4Decision{}));
}

TEST(PubDataWrapperTest, EverySampleCarriesAll25FieldsOfTheLastSetData) {
  SM_SM2Decision_PubDataWrapper<dpc::SM4Decision> sut;
  const auto message = FilledRecord<dpc::SM4Decision>(9U);
  sut.SetData(message);

  // Two GetData calls show that the message from SetData goes into every later sample, not just
  // the first one.
  for (int publish = 0; publish < 2; ++publish) {
    SCOPED_TRACE(publish);
    auto sample = std::make_unique<dpc::SM4Decision>();
    sut.GetData(sample);
    EXPECT_EQ(RecordText(*sample), RecordText(message));
  }
}

}  // namespace

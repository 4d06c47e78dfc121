// Cyclone's own log as the "dds" binding routes it: each form of Cyclone
// 0.10.2's report of samples that do not decode names the topic and type the
// message holds, or says nothing of them; every other message stays a warning
// as Cyclone wrote it.
#include <dds/dds.h>
#include <dds/ddsrt/log.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/log/testing/capturing_sink.h"
#include "cyclone_log.h"

namespace {

using ara::com::dds::CycloneLogRecordOf;
using ara::log::LogLevel;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;

// The part that every rewritten report puts between the name it found and Cyclone's own message,
// which follows in parentheses.
constexpr const char* kDecodes = " dropped: they do not decode as that type (";

TEST(CycloneLog, EachFormOfADroppedSampleNamesTheTopicAndTypeItHoldsAndOthersStayWarnings) {
  struct Case {
    const char* name;
    std::string message;
    LogLevel level;
    std::string text;  // "" for "dds: <message>"
  };
  // A topic path with the type after its last slash: the rewrite names the whole path.
  const std::string received =
      "data(application, vendor 1.16): 1104a0b:c7d9f1e2:7:102 #5: deserialization "
      "/tavrin/ap/Service/instance/DPCService/3/dpc::SM4Decision failed (no content)";
  // Only a leading slash precedes the type, so the rewrite names just the type.
  const std::string receivedWithoutTopic =
      "data(application, vendor 1.16): 1104a0b:c7d9f1e2:7:102 #5: deserialization /dpc::SM4Decision failed (for "
      "reasons unknown)";
  // Builtin discovery data carries no type name, so it stays a warning.
  const std::string discovery = "data(builtin, vendor 1.16): 1104a0b:c7d9f1e2:7:100c2 #3: deserialization failed";
  const std::string written = "local: deserialization dpc::SM4Decision failed in type conversion";
  // A history conversion names two topics; the rewrite reports the one after " as ".
  const std::string history =
      "local: deserialization of /ara/com/Offer/ara::com::Offer as /ara/com/Offer/ara::com::OfferKey failed in topic "
      "type conversion";
  // Both names begin with the same topic "x as y/", so the split falls at the " as " whose two
  // sides share that topic, and the second name is reported.
  const std::string historyAsInTopic = "local: deserialization of x as y/A as x as y/B failed in topic type conversion";
  // Cut off before "failed", so the form is not recognised and the message stays a warning.
  const std::string cut =
      "data(application, vendor 1.16): 1104a0b:c7d9f1e2:7:102 #5: deserialization /a/1/dpc::X fai(trunc)";
  const Case cases[] = {
      {"received", received, LogLevel::kError,
       "dds: samples of /tavrin/ap/Service/instance/DPCService/3/dpc::SM4Decision" + std::string(kDecodes) + received +
           ")"},
      {"received, no topic", receivedWithoutTopic, LogLevel::kError,
       "dds: samples of type dpc::SM4Decision" + std::string(kDecodes) + receivedWithoutTopic + ")"},
      {"written in this process", written, LogLevel::kError,
       "dds: samples of type dpc::SM4Decision" + std::string(kDecodes) + written + ")"},
      {"history in this process", history, LogLevel::kError,
       "dds: samples of /ara/com/Offer/ara::com::OfferKey" + std::string(kDecodes) + history + ")"},
      {"history, \" as \" in the topic", historyAsInTopic, LogLevel::kError,
       "dds: samples of x as y/B" + std::string(kDecodes) + historyAsInTopic + ")"},
      {"discovery data", discovery, LogLevel::kWarn, ""},
      {"cut short", cut, LogLevel::kWarn, ""},
      {"history naming two topics", "local: deserialization of a/A as b/B failed in topic type conversion",
       LogLevel::kWarn, ""},
      {"other", "malformed packet received from vendor 1.16 state parse:info_src <52545053 02010110>", LogLevel::kWarn,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);

    // Cyclone's messages end in a newline; the expected texts have none, so the record drops it.
    const auto sut = CycloneLogRecordOf(c.message + "\n");

    // Recognised reports are raised to errors; every other message keeps Cyclone's warning level.
    EXPECT_EQ(sut.level, c.level);
    EXPECT_EQ(sut.text, c.text.empty() ? "dds: " + c.message : c.text);
  }
}

TEST(CycloneLog, CyclonesWarningsReachTheComLogger) {
  ara::log::testing::ScopedLogCapture capture;
  // Routing is set up after the capture exists, so the two messages logged next reach its sink.
  ara::com::dds::RouteCycloneLog();

  // As Cyclone's DDS_WARNING writes them (a macro C++ cannot compile).
  dds_log(DDS_LC_WARNING, __FILE__, __LINE__, __func__,
          "data(builtin, vendor 1.16): 1104a0b:c7d9f1e2:7:100c2 #3: deserialization failed\n");
  // This is the written-in-this-process form from the table above, so it should arrive rewritten
  // as an error.
  dds_log(DDS_LC_WARNING, __FILE__, __LINE__, __func__,
          "local: deserialization dpc::SM4Decision failed in type conversion\n");

  const auto records = capture.Sink().Records();
  // The warning arrives with its text unchanged apart from the "dds: " prefix and the dropped
  // newline.
  EXPECT_THAT(records, Contains(AllOf(Field(&ara::log::testing::CapturedRecord::level, LogLevel::kWarn),
                                      Field(&ara::log::testing::CapturedRecord::text,
                                            "dds: data(builtin, vendor 1.16): 1104a0b:c7d9f1e2:7:100c2 #3: "
                                            "deserialization failed"))));
  // Only a substring is checked, since the rest repeats the original message in parentheses.
  EXPECT_THAT(records, Contains(AllOf(Field(&ara::log::testing::CapturedRecord::level, LogLevel::kError),
                                      Field(&ara::log::testing::CapturedRecord::text,
                                            HasSubstr("dds: samples of type dpc::SM4Decision dropped")))));
}

}  // namespace

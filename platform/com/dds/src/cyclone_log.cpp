#include "cyclone_log.h"

#include <dds/dds.h>

#include <string>

#include "callback_guard.h"
#include "com_log.h"

namespace ara {
namespace com {
namespace dds {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<topic>/<type>" as Cyclone writes them, the topic possibly empty (type names hold no '/', topic names may): the
// same, or "type <type>" without a topic; "" when it names no type.
std::string TopicAndType(const std::string& both) {
  const std::size_t slash = both.rfind('/');
  if (slash == std::string::npos || slash + 1 == both.size()) {
    return "";
  }
  return slash == 0 ? "type " + both.substr(1) : both;
}

// "<topic>/<writer's type> as <topic>/<reader's type>": the one topic of a writer and a reader in this process, and
// the reader's type. Split where both sides name the same topic, since a topic name may hold " as ".
std::string ReaderTopicAndType(const std::string& both) {
  const std::string as = " as ";
  for (std::size_t at = both.find(as); at != std::string::npos; at = both.find(as, at + 1)) {
    const std::string writer = both.substr(0, at);
    const std::string reader = both.substr(at + as.size());
    const std::size_t writerSlash = writer.rfind('/');
    const std::size_t readerSlash = reader.rfind('/');
    if (writerSlash != std::string::npos && writerSlash == readerSlash &&
        writer.compare(0, writerSlash, reader, 0, readerSlash) == 0) {
      return TopicAndType(reader);
    }
  }
  return "";
}

// The samples that a report of Cyclone 0.10.2 says it dropped because they do not decode as the reader's type,
// named by topic and type ("/a/b/1/dpc::X") or by type alone ("type dpc::X"); "" for any other message. Its reports:
//   "data(application, vendor 1.16): <guid> #<seq>: deserialization <topic>/<type> failed (<reason>)"
//     a sample received for a reader (the topic empty when the writer did not name it; the reasons are Cyclone's);
//   "local: deserialization <type> failed in type conversion"
//     a sample of a writer in this process for a reader of another representation of the type;
//   "local: deserialization of <topic>/<type> as <topic>/<type> failed in topic type conversion"
//     a writer's history for a new reader of the process, the reader's type second;
//   "data(builtin, vendor 1.16): <guid> #<seq>: deserialization failed"
//     discovery data, of no topic or type of ours: stays a warning as Cyclone wrote it.
std::string DroppedSamples(const std::string& message) {
  const std::string received = "data(application, ";
  const std::string receivedAt = ": deserialization ";
  const std::string receivedEnd = " failed (";
  const std::string history = "local: deserialization of ";
  const std::string historyEnd = " failed in topic type conversion";
  const std::string local = "local: deserialization ";
  const std::string localEnd = " failed in type conversion";
  const auto between = [&message](std::size_t start, std::size_t end) {
    return end > start ? message.substr(start, end - start) : std::string();
  };
  if (message.compare(0, received.size(), received) == 0) {
    const std::size_t at = message.find(receivedAt);
    // The reasons hold no " failed (": the last one ends the topic and type.
    const std::size_t end = message.rfind(receivedEnd);
    if (at == std::string::npos || end == std::string::npos || end < at + receivedAt.size() ||
        !EndsWith(message, ")")) {
      return "";
    }
    return TopicAndType(between(at + receivedAt.size(), end));
  }
  if (message.compare(0, history.size(), history) == 0 && EndsWith(message, historyEnd)) {
    return ReaderTopicAndType(between(history.size(), message.size() - historyEnd.size()));
  }
  if (message.compare(0, local.size(), local) == 0 && EndsWith(message, localEnd)) {
    const std::string type = between(local.size(), message.size() - localEnd.size());
    return type.empty() ? "" : "type " + type;
  }
  return "";
}

// Cyclone's own warnings and errors go to our log instead of standard error,
// summarised: most of them (malformed or over-size datagrams, writes to a peer
// that cannot be reached, samples that do not decode) are what other processes
// or hosts cause, and one that keeps causing them must not flood the log.
// Cyclone calls this holding its log's lock: no exception leaves it.
void OnCycloneLog(void* /*arg*/, const dds_log_data_t* data) {
  GuardCallback(ARA_COM_HERE, "Cyclone's log", [data] {
    const CycloneLogRecord record = CycloneLogRecordOf(std::string(data->message, data->size));
    internal::LogRepeatedReport(record.level, ARA_COM_HERE, record.text);
  });
}

}  // namespace

CycloneLogRecord CycloneLogRecordOf(const std::string& message) {
  std::string trimmed = message;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) {
    trimmed.pop_back();
  }
  const std::string samples = DroppedSamples(trimmed);
  if (samples.empty()) {
    return {ara::log::LogLevel::kWarn, "dds: " + trimmed};
  }
  return {ara::log::LogLevel::kError,
          "dds: samples of " + samples + " dropped: they do not decode as that type (" + trimmed + ")"};
}

void RouteCycloneLog() { dds_set_log_sink(&OnCycloneLog, nullptr); }

}  // namespace dds
}  // namespace com
}  // namespace ara

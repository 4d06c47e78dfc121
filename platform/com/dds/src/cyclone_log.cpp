#include "cyclone_log.h"

#include <dds/dds.h>

#include <mutex>
#include <set>
#include <string>

#include "com_log.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using internal::ComLogger;

// Cyclone checks every received sample against the reader's type before it
// stores it and reports each one it drops ("deserialization <topic/type>
// failed"); such reports become one error record per topic or type, since a
// peer that keeps sending them must not flood the log.
void OnCycloneLog(void* /*arg*/, const dds_log_data_t* data) {
  std::string message(data->message, data->size);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  const std::string marker = "deserialization ";
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) {
    ComLogger().LogWarn(ARA_COM_HERE) << "dds: " << message;
    return;
  }
  const std::size_t start = at + marker.size();
  const std::string what = message.substr(start, message.find(' ', start) - start);
  static std::mutex mutex;
  static auto* reported = new std::set<std::string>();  // never destroyed: Cyclone may log during exit
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported->insert(what).second) {
      return;
    }
  }
  ComLogger().LogError(ARA_COM_HERE) << "dds: samples of " << what << " dropped: they do not decode as that type ("
                                     << message << "; reported once)";
}

}  // namespace

void RouteCycloneLog() { dds_set_log_sink(&OnCycloneLog, nullptr); }

}  // namespace dds
}  // namespace com
}  // namespace ara

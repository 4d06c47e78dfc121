// setup_test: the stand-alone test publisher.
#include "int_test.h"

#include <chrono>
#include <thread>

#include "ara/log/logging.h"

void setup_test_publish_next(SM_SM2Decision_PubWrapper& port, dpc::SM4Decision& data, uint16_t& counter) {
  counter = static_cast<uint16_t>(counter + 1U);
  // Only the low byte is kept, so counter 300 sends 44, and the field repeats every 256 publishes.
  data.sm_lfcmfrtavlbhvr = static_cast<uint8_t>(counter & 0xFFU);
  // The message is stored before Publish because Publish fills the sample from the stored copy
  // through GetData; the reverse order would send the previous count.
  port.s.SetData(data);
  port.Publish();
}

void setup_test() {
  ara::log::InitLogging("DPC", "SM_TEST", ara::log::LogLevel::kVerbose,
                        ara::log::LogMode::kConsole | ara::log::LogMode::kRemote, "");
  ara::log::Logger& mainLog = ara::log::CreateLogger("main", "sm sample context", ara::log::LogLevel::kVerbose);
  mainLog.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "Let's produce some sm data...";
  GeneralWrapper gw(mainLog);
  dpc::SM4Decision data;
  // Starts at zero, so the first sample sent carries 1.
  uint16_t counter = 0U;
  for (;;) {
    setup_test_publish_next(gw._SM2Decision_PubWrapper, data, counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

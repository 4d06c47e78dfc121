// The application's start-up pieces around the driver: the platform log with
// its start-up line (startSMLogging) and SMPorts, the cycle's seam to the real
// ports of a GeneralWrapper. Header-only, in the target sm_application (the
// driver with the real ports), kept apart from sm_driver, which needs no ports.
#ifndef SM_APPLICATION_H
#define SM_APPLICATION_H

#include "SMMainObjects.h"
#include "SM_GeneralWrapper.h"
#include "ara/log/logger.h"
#include "ara/log/logging.h"

// Initialises the platform log (application "DPC", "EM_TEST", verbose, console
// and remote), creates the logger of context "main" and logs the start-up
// line. Once per process, on the main thread, before any port exists.
inline ara::log::Logger& startSMLogging() {
  ara::log::InitLogging("DPC", "EM_TEST", ara::log::LogLevel::kVerbose,
                        ara::log::LogMode::kConsole | ara::log::LogMode::kRemote, "");
  ara::log::Logger& mainLog = ara::log::CreateLogger("main", "em sample context", ara::log::LogLevel::kVerbose);
  // The line belongs to main's start-up, so it names main as its function.
  mainLog.LogInfo(ara::log::SourceLocation::Current(__FILE__, "main", __LINE__)) << "Let's produce some SM data...";
  return mainLog;
}

#define SM_READ_RECEIVE_PORT(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  gw_.Member.s.GetData(objects.Message);

// The ports as runSMCycle reaches them. Main thread only; `gw` must outlive it.
class SMPorts {
 public:
  explicit SMPorts(GeneralWrapper& gw) : gw_(gw) {}

  // Copies the latest message of each receive port, in port-table order; a
  // port that has received nothing leaves its object as it is.
  void ReadAll(SMMainObjects& objects) {
    SM_RECEIVE_PORTS(SM_READ_RECEIVE_PORT)
  }

  // Stores a copy of provide in the send port and publishes one sample.
  void HandOver(const dpc::SM4Decision& provide) {
    gw_._SM2Decision_PubWrapper.s.SetData(provide);
    gw_._SM2Decision_PubWrapper.Publish();
  }

 private:
  GeneralWrapper& gw_;
};
#undef SM_READ_RECEIVE_PORT

#endif  // SM_APPLICATION_H

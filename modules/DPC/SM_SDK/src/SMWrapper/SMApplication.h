// The application's start-up pieces around the driver: the platform log with
// its start-up line (startSMLogging) and SMPorts, the cycle's seam to the real
// ports of a GeneralWrapper. Header-only; its users link sm_driver and sm_ports.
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

// The ports as runSMCycle reaches them. Main thread only; `gw` must outlive it.
class SMPorts {
 public:
  explicit SMPorts(GeneralWrapper& gw) : gw_(gw) {}

  // Copies the latest message of each receive port, in port-table order; a
  // port that has received nothing leaves its object as it is.
  void ReadAll(SMMainObjects& objects) {
    gw_._DM2SM_SubWrapper.s.GetData(objects.sm_Decision4SM);
    gw_._VED2SM_SubWrapper.s.GetData(objects.sm_VED4DPC);
    gw_._DM2SMObjectTrim_SubWrapper.s.GetData(objects.sm_ObjectTrim);
    gw_._EM2SMLaneInfo_SubWrapper.s.GetData(objects.sm_LaneInfo);
    gw_._EM2SMLeftLine_SubWrapper.s.GetData(objects.sm_LeftLine);
    gw_._EM2SMLeftRoadEdge_SubWrapper.s.GetData(objects.sm_LeftRoadEdge);
    gw_._ODDInfo_SubWrapper.s.GetData(objects.sm_ODDInfo);
    gw_._EM2SMRMEgoLftLnegeometry_SubWrapper.s.GetData(objects.sm_RMEgoLftLnegeometry);
    gw_._EM2SMRMEgoRgtLnegeometry_SubWrapper.s.GetData(objects.sm_RMEgoRgtLnegeometry);
    gw_._EM2SMRMRdEdgeLftgeometry_SubWrapper.s.GetData(objects.sm_RMRdEdgeLftgeometry);
    gw_._EM2SMRMRdEdgeRgtgeometry_SubWrapper.s.GetData(objects.sm_RMRdEdgeRgtgeometry);
    gw_._EM2SMRMSMMessage_SubWrapper.s.GetData(objects.sm_RMSMMessage);
    gw_._EM2SMRightLine_SubWrapper.s.GetData(objects.sm_RightLine);
    gw_._EM2SMRightRoadEdge_SubWrapper.s.GetData(objects.sm_RightRoadEdge);
  }

  // Stores a copy of provide in the send port and publishes one sample.
  void HandOver(const dpc::SM4Decision& provide) {
    gw_._SM2Decision_PubWrapper.s.SetData(provide);
    gw_._SM2Decision_PubWrapper.Publish();
  }

 private:
  GeneralWrapper& gw_;
};

#endif  // SM_APPLICATION_H

// GeneralWrapper: creates, starts and stops the fifteen SM ports.
#include "SM_GeneralWrapper.h"

namespace {
// Every receive port binds only to the service instance "1" and buffers at
// most 10 samples.
const char* const kServiceInstanceId = "1";
constexpr uint32_t kMaxSampleCount = 10U;
}  // namespace

GeneralWrapper::GeneralWrapper(ara::log::Logger& mainLog)
    : _SM2Decision_PubWrapper("dpc_sm/dpc_sm/SM2DecisionPPort", mainLog),
      _DM2SM_SubWrapper("dpc_sm/dpc_sm/DM2SMRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _VED2SM_SubWrapper("dpc_sm/dpc_sm/VED2SMRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _DM2SMObjectTrim_SubWrapper("dpc_sm/dpc_sm/DM2SMObjectTrimRPort", mainLog, kServiceInstanceId,
                                  kMaxSampleCount),
      _EM2SMLaneInfo_SubWrapper("dpc_sm/dpc_sm/EM2SMLaneInfoRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _EM2SMLeftLine_SubWrapper("dpc_sm/dpc_sm/EM2SMLeftLineRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _EM2SMLeftRoadEdge_SubWrapper("dpc_sm/dpc_sm/EM2SMLeftRoadEdgeRPort", mainLog, kServiceInstanceId,
                                    kMaxSampleCount),
      _ODDInfo_SubWrapper("dpc_sm/dpc_sm/EM2SMODDInfoRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _EM2SMRMEgoLftLnegeometry_SubWrapper("dpc_sm/dpc_sm/EM2SMRMEgoLftLnegeometryRPort", mainLog,
                                           kServiceInstanceId, kMaxSampleCount),
      _EM2SMRMEgoRgtLnegeometry_SubWrapper("dpc_sm/dpc_sm/EM2SMRMEgoRgtLnegeometryRPort", mainLog,
                                           kServiceInstanceId, kMaxSampleCount),
      _EM2SMRMRdEdgeLftgeometry_SubWrapper("dpc_sm/dpc_sm/EM2SMRMRdEdgeLftgeometryRPort", mainLog,
                                           kServiceInstanceId, kMaxSampleCount),
      _EM2SMRMRdEdgeRgtgeometry_SubWrapper("dpc_sm/dpc_sm/EM2SMRMRdEdgeRgtgeometryRPort", mainLog,
                                           kServiceInstanceId, kMaxSampleCount),
      _EM2SMRMSMMessage_SubWrapper("dpc_sm/dpc_sm/EM2SMRMSMMessageRPort", mainLog, kServiceInstanceId,
                                   kMaxSampleCount),
      _EM2SMRightLine_SubWrapper("dpc_sm/dpc_sm/EM2SMRightLineRPort", mainLog, kServiceInstanceId, kMaxSampleCount),
      _EM2SMRightRoadEdge_SubWrapper("dpc_sm/dpc_sm/EM2SMRightRoadEdgeRPort", mainLog, kServiceInstanceId,
                                     kMaxSampleCount) {
  // All ports exist before the first one is started.
  _SM2Decision_PubWrapper.Init();
  _DM2SM_SubWrapper.Init();
  _VED2SM_SubWrapper.Init();
  _DM2SMObjectTrim_SubWrapper.Init();
  _EM2SMLaneInfo_SubWrapper.Init();
  _EM2SMLeftLine_SubWrapper.Init();
  _EM2SMLeftRoadEdge_SubWrapper.Init();
  _ODDInfo_SubWrapper.Init();
  _EM2SMRMEgoLftLnegeometry_SubWrapper.Init();
  _EM2SMRMEgoRgtLnegeometry_SubWrapper.Init();
  _EM2SMRMRdEdgeLftgeometry_SubWrapper.Init();
  _EM2SMRMRdEdgeRgtgeometry_SubWrapper.Init();
  _EM2SMRMSMMessage_SubWrapper.Init();
  _EM2SMRightLine_SubWrapper.Init();
  _EM2SMRightRoadEdge_SubWrapper.Init();
}

// Every receive port stops receiving before any data wrapper is destroyed;
// the send port stops offering when its skeleton goes with the last member.
GeneralWrapper::~GeneralWrapper() {
  _DM2SM_SubWrapper.Destroy();
  _VED2SM_SubWrapper.Destroy();
  _DM2SMObjectTrim_SubWrapper.Destroy();
  _EM2SMLaneInfo_SubWrapper.Destroy();
  _EM2SMLeftLine_SubWrapper.Destroy();
  _EM2SMLeftRoadEdge_SubWrapper.Destroy();
  _ODDInfo_SubWrapper.Destroy();
  _EM2SMRMEgoLftLnegeometry_SubWrapper.Destroy();
  _EM2SMRMEgoRgtLnegeometry_SubWrapper.Destroy();
  _EM2SMRMRdEdgeLftgeometry_SubWrapper.Destroy();
  _EM2SMRMRdEdgeRgtgeometry_SubWrapper.Destroy();
  _EM2SMRMSMMessage_SubWrapper.Destroy();
  _EM2SMRightLine_SubWrapper.Destroy();
  _EM2SMRightRoadEdge_SubWrapper.Destroy();
}

// The one list of the SM application's fourteen receive ports, in port-table order: the order of GeneralWrapper's
// members, of their construction and start-up, and of the driver's per-cycle reads. The send port SM2Decision comes
// before all of them; being the only one of its kind, it is written out where it is used.
//
// SM_RECEIVE_PORTS(PORT) expands PORT once per receive port, one row each, with these arguments:
//   PortClass   the port class (SM_DM2SM_SubWrapper)
//   EventAlias  its alias for the type of the proxy event it receives (PEvent_SM_DM2SM_SubWrapper)
//   DataWrapper its data wrapper class template (SM_DM2SM_SubDataWrapper)
//   Member      the GeneralWrapper member that holds the port (_DM2SM_SubWrapper; the EM2SMODDInfo port's is
//               _ODDInfo_SubWrapper)
//   Path        the port path, which is also the instance specifier its service search uses
//   Record      the message record it receives (dpc::Decision4SM)
//   Event       the proxy's event member, and the name of that member's type in the proxy's events namespace
//   Message     the driver's object that each cycle's read fills (sm_Decision4SM)
// Every name is spelt out in its row, so searching for any name of a port finds the row that declares it. The
// users (SM_SubDataWrapper.h, SM_GeneralWrapper.h and .cpp, SMMainObjects.h, SMApplication.h) define PORT to pick
// the columns they need.
#ifndef SM_SDK_WRAPPER_SM_PORTTABLE_H_
#define SM_SDK_WRAPPER_SM_PORTTABLE_H_

#include "dpc/impl_type_decision4sm.h"
#include "dpc/impl_type_laneinfo.h"
#include "dpc/impl_type_leftline.h"
#include "dpc/impl_type_leftroadedge.h"
#include "dpc/impl_type_objecttrim.h"
#include "dpc/impl_type_oddinfo.h"
#include "dpc/impl_type_rightline.h"
#include "dpc/impl_type_rightroadedge.h"
#include "dpc/impl_type_rmegolftlnegeometry.h"
#include "dpc/impl_type_rmegorgtlnegeometry.h"
#include "dpc/impl_type_rmrdedgelftgeometry.h"
#include "dpc/impl_type_rmrdedgergtgeometry.h"
#include "dpc/impl_type_rmsmmessage.h"
#include "dpc/impl_type_ved4dpc.h"

// One row per port: a table reads best unbroken, so the formatter leaves it alone.
// clang-format off
#define SM_RECEIVE_PORTS(PORT) \
  PORT(SM_DM2SM_SubWrapper,                    PEvent_SM_DM2SM_SubWrapper,                    SM_DM2SM_SubDataWrapper,                    _DM2SM_SubWrapper,                    "dpc_sm/dpc_sm/DM2SMRPort",                    dpc::Decision4SM,          Decision4SMEvent,          sm_Decision4SM) \
  PORT(SM_VED2SM_SubWrapper,                   PEvent_SM_VED2SM_SubWrapper,                   SM_VED2SM_SubDataWrapper,                   _VED2SM_SubWrapper,                   "dpc_sm/dpc_sm/VED2SMRPort",                   dpc::VED4DPC,              VED4DPCEvent,              sm_VED4DPC) \
  PORT(SM_DM2SMObjectTrim_SubWrapper,          PEvent_SM_DM2SMObjectTrim_SubWrapper,          SM_DM2SMObjectTrim_SubDataWrapper,          _DM2SMObjectTrim_SubWrapper,          "dpc_sm/dpc_sm/DM2SMObjectTrimRPort",          dpc::ObjectTrim,           ObjectTrimEvent,           sm_ObjectTrim) \
  PORT(SM_EM2SMLaneInfo_SubWrapper,            PEvent_SM_EM2SMLaneInfo_SubWrapper,            SM_EM2SMLaneInfo_SubDataWrapper,            _EM2SMLaneInfo_SubWrapper,            "dpc_sm/dpc_sm/EM2SMLaneInfoRPort",            dpc::LaneInfo,             LaneInfoEvent,             sm_LaneInfo) \
  PORT(SM_EM2SMLeftLine_SubWrapper,            PEvent_SM_EM2SMLeftLine_SubWrapper,            SM_EM2SMLeftLine_SubDataWrapper,            _EM2SMLeftLine_SubWrapper,            "dpc_sm/dpc_sm/EM2SMLeftLineRPort",            dpc::LeftLine,             LeftLineEvent,             sm_LeftLine) \
  PORT(SM_EM2SMLeftRoadEdge_SubWrapper,        PEvent_SM_EM2SMLeftRoadEdge_SubWrapper,        SM_EM2SMLeftRoadEdge_SubDataWrapper,        _EM2SMLeftRoadEdge_SubWrapper,        "dpc_sm/dpc_sm/EM2SMLeftRoadEdgeRPort",        dpc::LeftRoadEdge,         LeftRoadEdgeEvent,         sm_LeftRoadEdge) \
  PORT(SM_EM2SMODDInfo_SubWrapper,             PEvent_SM_EM2SMODDInfo_SubWrapper,             SM_EM2SMODDInfo_SubDataWrapper,             _ODDInfo_SubWrapper,                  "dpc_sm/dpc_sm/EM2SMODDInfoRPort",             dpc::ODDInfo,              ODDInfoEvent,              sm_ODDInfo) \
  PORT(SM_EM2SMRMEgoLftLnegeometry_SubWrapper, PEvent_SM_EM2SMRMEgoLftLnegeometry_SubWrapper, SM_EM2SMRMEgoLftLnegeometry_SubDataWrapper, _EM2SMRMEgoLftLnegeometry_SubWrapper, "dpc_sm/dpc_sm/EM2SMRMEgoLftLnegeometryRPort", dpc::RMEgoLftLnegeometry, RMEgoLftLnegeometryEvent,  sm_RMEgoLftLnegeometry) \
  PORT(SM_EM2SMRMEgoRgtLnegeometry_SubWrapper, PEvent_SM_EM2SMRMEgoRgtLnegeometry_SubWrapper, SM_EM2SMRMEgoRgtLnegeometry_SubDataWrapper, _EM2SMRMEgoRgtLnegeometry_SubWrapper, "dpc_sm/dpc_sm/EM2SMRMEgoRgtLnegeometryRPort", dpc::RMEgoRgtLnegeometry, RMEgoRgtLnegeometryEvent,  sm_RMEgoRgtLnegeometry) \
  PORT(SM_EM2SMRMRdEdgeLftgeometry_SubWrapper, PEvent_SM_EM2SMRMRdEdgeLftgeometry_SubWrapper, SM_EM2SMRMRdEdgeLftgeometry_SubDataWrapper, _EM2SMRMRdEdgeLftgeometry_SubWrapper, "dpc_sm/dpc_sm/EM2SMRMRdEdgeLftgeometryRPort", dpc::RMRdEdgeLftgeometry, RMRdEdgeLftgeometryEvent,  sm_RMRdEdgeLftgeometry) \
  PORT(SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper, PEvent_SM_EM2SMRMRdEdgeRgtgeometry_SubWrapper, SM_EM2SMRMRdEdgeRgtgeometry_SubDataWrapper, _EM2SMRMRdEdgeRgtgeometry_SubWrapper, "dpc_sm/dpc_sm/EM2SMRMRdEdgeRgtgeometryRPort", dpc::RMRdEdgeRgtgeometry, RMRdEdgeRgtgeometryEvent,  sm_RMRdEdgeRgtgeometry) \
  PORT(SM_EM2SMRMSMMessage_SubWrapper,         PEvent_SM_EM2SMRMSMMessage_SubWrapper,         SM_EM2SMRMSMMessage_SubDataWrapper,         _EM2SMRMSMMessage_SubWrapper,         "dpc_sm/dpc_sm/EM2SMRMSMMessageRPort",         dpc::RMSMMessage,          RMSMMessageEvent,          sm_RMSMMessage) \
  PORT(SM_EM2SMRightLine_SubWrapper,           PEvent_SM_EM2SMRightLine_SubWrapper,           SM_EM2SMRightLine_SubDataWrapper,           _EM2SMRightLine_SubWrapper,           "dpc_sm/dpc_sm/EM2SMRightLineRPort",           dpc::RightLine,            RightLineEvent,            sm_RightLine) \
  PORT(SM_EM2SMRightRoadEdge_SubWrapper,       PEvent_SM_EM2SMRightRoadEdge_SubWrapper,       SM_EM2SMRightRoadEdge_SubDataWrapper,       _EM2SMRightRoadEdge_SubWrapper,       "dpc_sm/dpc_sm/EM2SMRightRoadEdgeRPort",       dpc::RightRoadEdge,        RightRoadEdgeEvent,        sm_RightRoadEdge)
// clang-format on

#endif  // SM_SDK_WRAPPER_SM_PORTTABLE_H_

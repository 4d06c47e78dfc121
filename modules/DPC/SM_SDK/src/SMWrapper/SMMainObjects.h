// SMMainObjects: the objects that main keeps for the whole run (the fourteen received messages, the decision
// message provide, the cycle counter and the CSV data log's file and start time), held as one local.
#ifndef SM_MAIN_OBJECTS_H
#define SM_MAIN_OBJECTS_H

#include <cstdint>

#include "SMDataLogFile.h"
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
#include "dpc/impl_type_sm4decision.h"
#include "dpc/impl_type_ved4dpc.h"

// Messages in port-table order, all at their defaults until a port read overwrites them. Used by the
// main thread only; large (the road-model message holds all its lanes in place), so keep one instance.
struct SMMainObjects {
  dpc::Decision4SM sm_Decision4SM;
  dpc::VED4DPC sm_VED4DPC;
  dpc::ObjectTrim sm_ObjectTrim;
  dpc::LaneInfo sm_LaneInfo;
  dpc::LeftLine sm_LeftLine;
  dpc::LeftRoadEdge sm_LeftRoadEdge;
  dpc::ODDInfo sm_ODDInfo;
  dpc::RMEgoLftLnegeometry sm_RMEgoLftLnegeometry;
  dpc::RMEgoRgtLnegeometry sm_RMEgoRgtLnegeometry;
  dpc::RMRdEdgeLftgeometry sm_RMRdEdgeLftgeometry;
  dpc::RMRdEdgeRgtgeometry sm_RMRdEdgeRgtgeometry;
  dpc::RMSMMessage sm_RMSMMessage;
  dpc::RightLine sm_RightLine;
  dpc::RightRoadEdge sm_RightRoadEdge;
  dpc::SM4Decision provide;

  // Cycles run so far, wrapping at 2^32; a cycle that finds it at 0 only initialises the model.
  std::uint32_t SM_run_counter = 0U;

  // CSV data log: opened by openSMDataLog, written and closed by the cycle's data-log step.
  SMDataLogFile SMLogFile;
  double SM_dataLoggingTimerStart = 0.0;
};

#endif  // SM_MAIN_OBJECTS_H

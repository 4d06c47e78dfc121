// SMMainObjects: the objects that main keeps for the whole run (the fourteen received messages, the decision
// message provide, the cycle counter and the CSV data log's file and start time), held as one local.
#ifndef SM_MAIN_OBJECTS_H
#define SM_MAIN_OBJECTS_H

#include <cstdint>

#include "SMDataLogFile.h"
#include "SM_PortTable.h"
#include "dpc/impl_type_sm4decision.h"

#define SM_DECLARE_RECEIVED_MESSAGE(PortClass, EventAlias, DataWrapper, Member, Path, Record, Event, Message) \
  Record Message;

// Messages in port-table order, all at their defaults until a port read overwrites them. Used by the
// main thread only; large (the road-model message holds all its lanes in place), so keep one instance.
struct SMMainObjects {
  // The fourteen received messages (SM_PortTable.h), then the decision message that the cycle hands over.
  SM_RECEIVE_PORTS(SM_DECLARE_RECEIVED_MESSAGE)
  dpc::SM4Decision provide;

  // Cycles run so far, wrapping at 2^32; a cycle that finds it at 0 only initialises the model.
  std::uint32_t SM_run_counter = 0U;

  // CSV data log: opened by openSMDataLog, written and closed by the cycle's data-log step.
  SMDataLogFile SMLogFile;
  double SM_dataLoggingTimerStart = 0.0;
};
#undef SM_DECLARE_RECEIVED_MESSAGE

#endif  // SM_MAIN_OBJECTS_H

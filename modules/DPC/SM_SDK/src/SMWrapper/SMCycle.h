// runSMCycle: one pass of main's endless loop (model initialisation or port reads, mapping and model step;
// hand-over of the decision; cycle count; data-log step). The 10 ms pause between passes is the loop's.
#ifndef SM_CYCLE_H
#define SM_CYCLE_H

#include "SMDataLog.h"
#include "SMMainObjects.h"
#include "SMSignalMapping.h"
#include "SM_Itg.h"

// Ports is the seam to the communication ports; it must offer
//   void ReadAll(SMMainObjects& objects);
//     copies the latest message of each of the fourteen receive ports into its object of `objects`
//     (GetData on each port's data wrapper, in port-table order); a port that has received nothing
//     leaves its object as it is;
//   void HandOver(const dpc::SM4Decision& provide);
//     stores provide in the send port's data wrapper (SetData) and then publishes one sample (Publish).
// The program passes the real ports; tests pass a fake. Runs on the main thread only, and is the only
// code that touches the model's records while the program runs.
template <typename Ports>
void runSMCycle(SMMainObjects& objects, Ports& ports) {
  if (objects.SM_run_counter == 0U) {
    SM_Itg_initialize();
  } else {
    ports.ReadAll(objects);
    assignSMInputsFromBA(objects.sm_Decision4SM);
    assignSMInputsFromCAN(objects.sm_VED4DPC);
    SM_Itg_step();
    assignSMOutpusToDECISION(objects.provide);
  }
  ports.HandOver(objects.provide);
  ++objects.SM_run_counter;  // wraps to 0 after 2^32 cycles
  logSMDataInWindow(objects, getCurrentTimeStamp());
}

#endif  // SM_CYCLE_H

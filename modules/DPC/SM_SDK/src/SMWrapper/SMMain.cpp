// main: the application's start-up and its endless cycle. No arguments, no
// configuration of its own; it runs until it is stopped from outside.
#include <chrono>
#include <iostream>
#include <thread>

#include "SMApplication.h"
#include "SMCycle.h"
#include "SMDataLog.h"
#include "SMMainObjects.h"
#include "SMStandardDescriptors.h"
#include "SM_GeneralWrapper.h"

int main() {
  // First of all, so that no file this process opens becomes its standard output or error.
  openStandardDescriptors();
  // The messages (at their defaults), the cycle counter and the data log live
  // for the whole run.
  SMMainObjects objects;
  // The data log's window starts before the platform log and the ports are
  // set up, so their set-up counts against it.
  if (!openSMDataLog(objects)) {
    std::cerr << "dpc_sm: the CSV data log cannot be created in the working directory; running without it\n";
  }
  ara::log::Logger& mainLog = startSMLogging();
  GeneralWrapper gw(mainLog);
  SMPorts ports(gw);
  for (;;) {
    runSMCycle(objects, ports);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

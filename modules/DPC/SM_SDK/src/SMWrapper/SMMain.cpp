// main: the application's start-up and its endless cycle. No arguments, no
// configuration of its own; it runs until it is stopped from outside.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "SMApplication.h"
#include "SMCycle.h"
#include "SMDataLog.h"
#include "SMMainObjects.h"
#include "SMStandardDescriptors.h"
#include "SM_GeneralWrapper.h"
#include "ara/com/com_error_domain.h"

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
  std::optional<GeneralWrapper> gw;
  try {
    gw.emplace(mainLog);
  } catch (const ara::com::ComException& error) {
    // A setting the platform refuses (deployment file, DDS domain, network): no cycle can run. Say why and
    // end with a plain failure status rather than an abort, leaving no data log of a run that never cycled.
    std::cerr << "dpc_sm: cannot start: " << error.what() << '\n';
    objects.SMLogFile.remove();
    return EXIT_FAILURE;
  }
  SMPorts ports(*gw);
  for (;;) {
    runSMCycle(objects, ports);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

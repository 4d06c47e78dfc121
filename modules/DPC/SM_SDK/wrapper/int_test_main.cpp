// Runs the stand-alone test publisher until the process is stopped.
#include <cstdlib>
#include <iostream>

#include "ara/com/com_error_domain.h"
#include "int_test.h"

int main() {
  try {
    setup_test();
  } catch (const ara::com::ComException& error) {
    // A setting the platform refuses: say why and end with a plain failure status rather than an abort.
    std::cerr << "dpc_sm_int_test: cannot start: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
}

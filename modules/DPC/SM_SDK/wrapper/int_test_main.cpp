// Runs the stand-alone test publisher until the process is stopped.
#include "int_test.h"

int main() { setup_test(); }

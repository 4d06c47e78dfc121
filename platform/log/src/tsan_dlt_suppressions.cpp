// ThreadSanitizer suppressions for programs that link the DLT back end.
//
// libdlt is not built with ThreadSanitizer. At process exit its own handler
// stops its housekeeping thread while that thread waits on a condition
// variable, and ThreadSanitizer, seeing only the intercepted calls, reports a
// double lock of libdlt's internal message-queue mutex. Our calls into the
// library are serialised under a lock of our own; what remains is inside the
// library and is suppressed here, for that library only.
extern "C" const char* __tsan_default_suppressions() {
  return "mutex:libdlt.so\n";
}

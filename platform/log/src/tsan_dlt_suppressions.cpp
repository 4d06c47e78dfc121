// ThreadSanitizer suppressions for programs that link the DLT back end (every
// program of the platform); one list per program, so it also holds those of
// the other uninstrumented libraries the platform uses.
//
// libdlt is not built with ThreadSanitizer. At process exit its own handler
// stops its housekeeping thread while that thread waits on a condition
// variable, and ThreadSanitizer, seeing only the intercepted calls, reports a
// double lock of libdlt's internal message-queue mutex. Our calls into the
// library are serialised under a lock of our own; what remains is inside the
// library and is suppressed here, for that library only.
//
// Cyclone DDS (libddsc) is not built with ThreadSanitizer either. It frees
// memory on a garbage-collector thread of its own once its other threads have
// moved past it (ordered by atomics the sanitizer does not see), so the
// intercepted free and socket calls look like races. Races reported inside
// libddsc are suppressed; lock-order reports involving its mutexes are not.
extern "C" const char* __tsan_default_suppressions() {
  return "mutex:libdlt.so\n"
         "race:libddsc.so\n";
}

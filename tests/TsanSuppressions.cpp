// ThreadSanitizer only: the system's cpp-httplib is not instrumented, so the sanitizer cannot
// see how its worker threads synchronise and reports races inside it. Those are not ours.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

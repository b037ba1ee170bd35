// ThreadSanitizer only: libraries of the system are not instrumented, so the sanitizer cannot see
// how their own threads synchronise and reports races inside them. Those are not ours: the
// system's cpp-httplib (the development server's workers) and Mesa's software rasteriser
// (llvmpipe's drawing threads).
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcpp-httplib.so\n"
           "race:swrast_dri.so\n"
           "race:libgallium\n";
}

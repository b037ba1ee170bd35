#pragma once
// Checks of invariants whose breach would corrupt state far from the cause: the main-thread rule
// of the world and the frame loop, and handles that must be live. On in builds with VOR_ASSERTIONS
// (the dev preset); a failed check names itself and where, then aborts, so a test or a crash
// report points at the cause instead of at the damage.
#include <cstdio>
#include <cstdlib>

#if defined(VOR_ASSERTIONS) && VOR_ASSERTIONS
#define VOR_ASSERT(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) ::eng::detail::AssertionFailed(#condition, message, __FILE__, __LINE__); \
    } while (false)
#else
#define VOR_ASSERT(condition, message) \
    do {                               \
    } while (false)
#endif

/// The calling code runs on the main thread only (scene objects, the script state, the frame loop).
#define VOR_ASSERT_MAIN_THREAD(what) \
    VOR_ASSERT(::eng::detail::OnMainThread(), what " runs on the main thread only")

namespace eng::detail {

/// MainThread::IsMainThread, without its header.
bool OnMainThread();

[[noreturn]] inline void AssertionFailed(const char* condition, const char* message, const char* file,
                                         int line) {
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", message, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace eng::detail

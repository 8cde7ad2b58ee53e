#pragma once
// What ThreadSanitizer cannot see for itself, told to it: a hand-over of memory through a
// library built without it (Qt's event queue), a lock it has no interceptor for. Every call is a
// no-op in the other builds.
#if defined(__SANITIZE_THREAD__)
#define ZD_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZD_THREAD_SANITIZER 1
#endif
#endif

#ifdef ZD_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace os {

// The thread giving away what lives at address; the thread taking it calls handedOver with the
// same address before it reads it.
inline void handingOver([[maybe_unused]] const void* address) {
#ifdef ZD_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(address));
#endif
}
inline void handedOver([[maybe_unused]] const void* address) {
#ifdef ZD_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(address));
#endif
}

}  // namespace os

#pragma once
// POSIX threads behind VQStd::thread, and the steps each POSIX system does its
// own way.

#include <pthread.h>

namespace VQStd
{
    using native_thread_handle_type = pthread_t;

    namespace Internal::Platform
    {
        //! Pins threads made with attr to one CPU; a refusal is a warning, not a failure.
        void ApplyAffinity(pthread_attr_t* attr, int cpuId);
        //! Takes back what ApplyAffinity set, for a CPU the system refuses only when the thread is made.
        void ClearAffinity(pthread_attr_t* attr);
        //! Names the thread for debuggers and tools, shortening a name the system refuses as too long.
        void SetThreadName(pthread_t thread, const char* name);
    } // namespace Internal::Platform
} // namespace VQStd

#pragma once
// Announces threads started through VQStd::thread: the start on the creating
// thread (the new thread may already run), the stop on the finishing thread
// once its function and everything it captured are gone. The bus lock is held
// for the whole dispatch, so handlers see the two events one at a time;
// handlers must accept calls from any thread.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/parallel/thread.h>

#include <mutex>

namespace VQStd
{
    class ThreadEvents : public VQ::EBusTraits
    {
    public:
        // A handler may start a thread itself, which dispatches on the same thread.
        using MutexType = std::recursive_mutex;

        virtual ~ThreadEvents() = default;

        //! The descriptor is the one given to creation, null when none was.
        virtual void OnThreadStarted(const thread_id& id, const thread_desc* desc) = 0;
        virtual void OnThreadStopped(const thread_id& id) = 0;
    };

    using ThreadEventBus = VQ::EBus<ThreadEvents>;
} // namespace VQStd

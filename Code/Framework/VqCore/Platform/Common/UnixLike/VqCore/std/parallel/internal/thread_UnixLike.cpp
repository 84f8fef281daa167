#include <VqCore/std/parallel/thread.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/allocator.h>
#include <VqCore/std/parallel/threadbus.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

namespace VQStd
{
    namespace
    {
        constexpr size_t DefaultStackSize = 2 * 1024 * 1024;
        constexpr const char* DefaultThreadName = "VQStd thread";

        //! Holds a new thread back until its creator has named and announced it. A thread let run at once
        //! can finish and be announced stopped before it is announced started, which leaves a listener that
        //! keeps per-thread state with an entry for a thread that is gone; and the name of a detached thread
        //! that has finished would be given to whichever thread the system handed its descriptor to next.
        struct StartGate
        {
            Internal::thread_info* m_info = nullptr;
            sem_t m_go;
        };

        StartGate* CreateStartGate(Internal::thread_info* info)
        {
            StartGate* gate = new (allocator().allocate(sizeof(StartGate), alignof(StartGate))) StartGate;
            gate->m_info = info;
            sem_init(&gate->m_go, 0, 0);
            return gate;
        }

        void DestroyStartGate(StartGate* gate)
        {
            sem_destroy(&gate->m_go);
            gate->~StartGate();
            allocator().deallocate(gate);
        }

        void* thread_run_function(void* arg)
        {
            StartGate* gate = static_cast<StartGate*>(arg);
            while (sem_wait(&gate->m_go) != 0 && errno == EINTR)
            {
            }
            Internal::thread_info* info = gate->m_info;
            DestroyStartGate(gate);
            info->execute();
            // The callable and everything it captured are gone before the stop is announced.
            Internal::destroy_thread_info(info);
            ThreadEventBus::Broadcast(&ThreadEvents::OnThreadStopped, this_thread::get_id());
            pthread_exit(nullptr);
        }

        bool IsFifoPriority(int priority)
        {
            return priority >= sched_get_priority_min(SCHED_FIFO) && priority <= sched_get_priority_max(SCHED_FIFO);
        }
    } // namespace

    namespace Internal
    {
        void* allocate_thread_info(std::size_t size, std::size_t alignment)
        {
            return allocator().allocate(size, alignment);
        }

        void destroy_thread_info(thread_info* info)
        {
            info->~thread_info();
            allocator().deallocate(info);
        }

        native_thread_handle_type create_thread(const thread_desc* desc, thread_info* info)
        {
            pthread_attr_t attr;
            pthread_attr_init(&attr);

            size_t stackSize = DefaultStackSize;
            const char* name = DefaultThreadName;
            if (desc)
            {
                if (desc->m_stackSize != -1)
                {
                    stackSize = static_cast<size_t>(desc->m_stackSize);
                }
                const int priority = IsFifoPriority(desc->m_priority) ? desc->m_priority : 1;
                if (desc->m_name)
                {
                    name = desc->m_name;
                }
                info->m_name = name;
                pthread_attr_setdetachstate(&attr, desc->m_isJoinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
                if (desc->m_cpuId >= 0)
                {
                    Platform::ApplyAffinity(&attr, desc->m_cpuId);
                }
                pthread_attr_setstacksize(&attr, stackSize);
                if (desc->m_priority == -1)
                {
                    pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
                }
                else
                {
                    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
                    // Outside a real-time policy the system refuses the priority; the default policy stays.
                    sched_param param;
                    memset(&param, 0, sizeof(param));
                    param.sched_priority = priority;
                    pthread_attr_setschedparam(&attr, &param);
                }
            }
            else
            {
                pthread_attr_setstacksize(&attr, stackSize);
                pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
            }

            StartGate* gate = CreateStartGate(info);
            pthread_t handle = 0;
            int result = pthread_create(&handle, &attr, &thread_run_function, gate);
            if (result == EINVAL && desc && desc->m_cpuId >= 0)
            {
                // A CPU the set can name but that is offline or outside this process's CPUs is only
                // refused here; like any other refused affinity it must not cost the thread.
                VQ_Warning("System", false, "pthread_setaffinity_np failed with code %d: %s\n", result, strerror(result));
                Platform::ClearAffinity(&attr);
                result = pthread_create(&handle, &attr, &thread_run_function, gate);
            }
            pthread_attr_destroy(&attr);
            if (result != 0)
            {
                VQ_Assert(false, "pthread failed with code %d: %s", result, strerror(result));
                // The thread never started, so nobody else will free its function.
                DestroyStartGate(gate);
                destroy_thread_info(info);
                return 0;
            }

            Platform::SetThreadName(handle, name);
            ThreadEventBus::Broadcast(&ThreadEvents::OnThreadStarted, thread_id(handle), desc);
            // From here the gate belongs to the thread, and a detached one may be gone at any moment.
            sem_post(&gate->m_go);
            return handle;
        }
    } // namespace Internal

    namespace
    {
        //! A running thread whose handle is dropped is joined by nobody: detached, it still finishes, and
        //! the system frees its stack when it does. The calling thread's own handle is left to its owner,
        //! which may have detached it already.
        void LetGo(native_thread_handle_type handle)
        {
            if (handle != 0 && !pthread_equal(handle, pthread_self()))
            {
                pthread_detach(handle);
            }
        }
    } // namespace

    thread::~thread()
    {
        VQ_Assert(m_thread == 0 || pthread_equal(m_thread, pthread_self()),
            "You must call detach or join before you delete a thread!");
        LetGo(m_thread);
    }

    thread& thread::operator=(thread&& rhs)
    {
        if (this == &rhs)
        {
            return *this;
        }
        VQ_Assert(m_thread == 0 || pthread_equal(m_thread, pthread_self()),
            "You must call detach or join before you delete/move over the current thread!");
        LetGo(m_thread);
        m_thread = rhs.m_thread;
        rhs.m_thread = 0;
        return *this;
    }

    void thread::join()
    {
        VQ_Assert(m_thread != 0 && !pthread_equal(m_thread, pthread_self()), "Thread must be joinable!");
        // A thread cannot wait for itself: the platform refuses, and dropping the handle then
        // would leave the thread joined by nobody. Its owner can still join it.
        if (m_thread == 0 || pthread_equal(m_thread, pthread_self()))
        {
            return;
        }
        pthread_join(m_thread, nullptr);
        m_thread = 0;
    }

    void thread::detach()
    {
        // A thread may release itself: a worker whose object its own work destroyed cannot be joined by anyone,
        // and left undetached it would keep its stack for the life of the process.
        VQ_Assert(m_thread != 0, "Thread must be joinable!");
        if (m_thread == 0)
        {
            return;
        }
        pthread_detach(m_thread);
        m_thread = 0;
    }

    unsigned thread::hardware_concurrency()
    {
        const long count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? static_cast<unsigned>(count) : 0u;
    }

    namespace this_thread
    {
        thread_id get_id()
        {
            return thread_id(pthread_self());
        }
    } // namespace this_thread
} // namespace VQStd

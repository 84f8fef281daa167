#pragma once
// The container layer's thread. Every worker of the framework starts through
// it: a descriptor chooses the name (shown in debuggers and tools), the stack
// size, the scheduling priority, the CPU and whether the thread is joinable.
// A thread object must be joined or detached before it is destroyed or moved
// over; destroying it otherwise reports an assertion and leaves the thread
// running.

#include <VqCore/base.h>
#include <VqCore/std/parallel/internal/thread_UnixLike.h>

#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace VQStd
{
    struct thread_desc
    {
        const char* m_name = "VQStd::thread"; //!< null gives "VQStd thread"
        int m_stackSize = -1; //!< bytes; -1 for the default of 2 MiB
        int m_priority = -100000; //!< used only inside the FIFO policy's priority range
        int m_cpuId = -1; //!< negative: no affinity
        bool m_isJoinable = true; //!< false creates the thread detached
    };

    class thread_id
    {
    public:
        thread_id() = default;
        explicit thread_id(native_thread_handle_type id)
            : m_id(id)
        {
        }
        bool operator==(const thread_id& rhs) const { return m_id == rhs.m_id; }
        bool operator!=(const thread_id& rhs) const { return m_id != rhs.m_id; }

        native_thread_handle_type m_id = 0;
    };

    namespace Internal
    {
        //! Carries the thread's function to the new thread, which runs and destroys it.
        class thread_info
        {
        public:
            virtual ~thread_info() = default;
            virtual void execute() = 0;

            const char* m_name = nullptr;
        };

        template<class Callable>
        class thread_info_impl : public thread_info
        {
        public:
            explicit thread_info_impl(Callable&& callable)
                : m_callable(std::move(callable))
            {
            }
            void execute() override { m_callable(); }

        private:
            Callable m_callable;
        };

        //! Starts the native thread for info; the descriptor may be null. Returns 0 when no thread could be made.
        native_thread_handle_type create_thread(const thread_desc* desc, thread_info* info);

        //! The memory of a thread_info, from the container layer's default allocator.
        void* allocate_thread_info(std::size_t size, std::size_t alignment);
        //! Destroys info and returns its memory to that allocator.
        void destroy_thread_info(thread_info* info);

        template<class F, class... Args>
        thread_info* make_thread_info(F&& f, Args&&... args)
        {
            auto callable = [function = std::decay_t<F>(std::forward<F>(f)),
                                arguments = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable
            {
                std::apply(function, std::move(arguments));
            };
            using Info = thread_info_impl<decltype(callable)>;
            return new (allocate_thread_info(sizeof(Info), alignof(Info))) Info(std::move(callable));
        }
    } // namespace Internal

    class thread
    {
    public:
        thread() = default;
        thread(thread&& rhs) noexcept
            : m_thread(rhs.m_thread)
        {
            rhs.m_thread = 0;
        }

        template<class F, class... Args>
        thread(const thread_desc& desc, F&& f, Args&&... args)
            : m_thread(Internal::create_thread(&desc, Internal::make_thread_info(std::forward<F>(f), std::forward<Args>(args)...)))
        {
            // A thread created detached is nobody's to join: the system may release it (and reuse its
            // handle) as soon as it ends.
            if (!desc.m_isJoinable)
            {
                m_thread = 0;
            }
        }

        template<class F, class... Args,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, thread> && !std::is_same_v<std::decay_t<F>, thread_desc>>>
        explicit thread(F&& f, Args&&... args)
            : m_thread(Internal::create_thread(nullptr, Internal::make_thread_info(std::forward<F>(f), std::forward<Args>(args)...)))
        {
        }

        ~thread();

        thread(const thread&) = delete;
        thread& operator=(const thread&) = delete;
        thread& operator=(thread&& rhs);

        bool joinable() const { return m_thread != 0; }
        thread_id get_id() const { return thread_id(m_thread); }
        native_thread_handle_type native_handle() const { return m_thread; }

        void join();
        void detach();

        static unsigned hardware_concurrency();

    private:
        native_thread_handle_type m_thread = 0;
    };

    namespace this_thread
    {
        thread_id get_id();
    } // namespace this_thread
} // namespace VQStd

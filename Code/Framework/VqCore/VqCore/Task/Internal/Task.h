/*
 * Hides the type of a callable kept in a fixed buffer behind plain function pointers that call,
 * move and destroy it. The pointers for moving and destroying stay null where the callable is
 * trivial, and the task then copies bytes or does nothing. The link fields are filled in from
 * outside; the executor reads them to find the roots of a graph, the workers to find a task's
 * successors.
 */
#pragma once
// One task of a task graph: its callable stored inside the task (never on the
// heap), its links and the count of predecessors still running in the
// current submission.

#include <VqCore/Task/TaskDescriptor.h>
#include <VqCore/base.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace VQ::Internal
{
    class CompiledTaskGraph;

    class Task
    {
    public:
        static constexpr std::size_t BufferSize = 56;
        static constexpr std::size_t BufferAlignment = alignof(std::max_align_t);

        template<class Lambda>
        Task(const TaskDescriptor& descriptor, Lambda&& lambda)
            : m_descriptor(descriptor)
        {
            using Callable = std::decay_t<Lambda>;
            // Captures count in full: with 8-byte pointers, seven of them take 7 * 8 = 56 bytes
            // and just fit, while an eighth fails to compile.
            static_assert(sizeof(Callable) <= BufferSize, "A task's callable must fit inside the task; capture less or capture a pointer");
            static_assert(alignof(Callable) <= BufferAlignment, "A task's callable is over-aligned");
            new (m_buffer) Callable(std::forward<Lambda>(lambda));
            m_invoker = [](Task& task) { (*std::launder(reinterpret_cast<Callable*>(task.m_buffer)))(); };
            if constexpr (!std::is_trivially_copyable_v<Callable>)
            {
                // Moves and destroys in one step, so the source must not be destroyed again
                // afterwards.
                m_relocator = [](Task& destination, Task& source) {
                    Callable* from = std::launder(reinterpret_cast<Callable*>(source.m_buffer));
                    new (destination.m_buffer) Callable(std::move(*from));
                    from->~Callable();
                };
            }
            if constexpr (!std::is_trivially_destructible_v<Callable>)
            {
                m_destroyer = [](Task& task) { std::launder(reinterpret_cast<Callable*>(task.m_buffer))->~Callable(); };
            }
        }

        // Being noexcept, a move ends the program if the callable's own move constructor throws.
        Task(Task&& other) noexcept { MoveFrom(other); }
        Task& operator=(Task&& other) noexcept
        {
            // On self-assignment Destroy would end the callable before it could be moved.
            if (this != &other)
            {
                Destroy();
                MoveFrom(other);
            }
            return *this;
        }
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        ~Task() { Destroy(); }

        // Leaves the callable in place, so the task can run again in a later submission.
        void Invoke() { m_invoker(*this); }
        u8 GetPriorityNumber() const { return m_descriptor.m_priority; }

        alignas(BufferAlignment) unsigned char m_buffer[BufferSize];
        // Atomic because predecessors may finish on different workers at once.
        std::atomic<s32> m_inboundLinksRemaining{ 0 };
        // First of this task's entries in the graph's flat link array: offset 3 with an outbound
        // count of 2 means m_links[3] and m_links[4].
        u32 m_outboundLinkOffset = 0;
        // Zero marks a root, which the executor queues when the graph is submitted.
        u32 m_inboundLinkCount = 0;
        u32 m_outboundLinkCount = 0;
        CompiledTaskGraph* m_graph = nullptr;
        void (*m_invoker)(Task& task) = nullptr;
        void (*m_relocator)(Task& destination, Task& source) = nullptr;
        void (*m_destroyer)(Task& task) = nullptr;
        TaskDescriptor m_descriptor;

    private:
        // A moved task keeps its links and descriptor: tasks move while the graph
        // is still being built (the task list grows), after links were made.
        void MoveFrom(Task& other)
        {
            m_inboundLinksRemaining.store(other.m_inboundLinksRemaining.load(std::memory_order_relaxed), std::memory_order_relaxed);
            m_outboundLinkOffset = other.m_outboundLinkOffset;
            m_inboundLinkCount = other.m_inboundLinkCount;
            m_outboundLinkCount = other.m_outboundLinkCount;
            m_graph = other.m_graph;
            m_descriptor = other.m_descriptor;
            m_invoker = other.m_invoker;
            m_relocator = other.m_relocator;
            m_destroyer = other.m_destroyer;
            if (m_relocator != nullptr)
            {
                m_relocator(*this, other);
            }
            else
            {
                std::memcpy(m_buffer, other.m_buffer, BufferSize);
            }
            // The source's callable is moved out (or was copied byte-wise): nothing is left to destroy.
            other.m_destroyer = nullptr;
        }

        void Destroy()
        {
            if (m_destroyer != nullptr)
            {
                m_destroyer(*this);
                // Makes a second Destroy harmless.
                m_destroyer = nullptr;
            }
        }
    };
} // namespace VQ::Internal

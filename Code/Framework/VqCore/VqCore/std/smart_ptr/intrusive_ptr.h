/*
 * Splits shared ownership between a pointer that reports each share taken or dropped and an object
 * that counts them. The pointer needs only add_ref and release from T, so a class can supply its
 * own pair instead of deriving from intrusive_base. With intrusive_base the count starts at zero,
 * and the first pointer that takes a share makes it one.
 */
#pragma once
// A counted pointer over a class that keeps its own count: copying calls the
// object's add_ref, dropping calls its release, and the object decides what
// release does when the count reaches zero. intrusive_base is the plain count:
// an interlocked 32-bit number whose last release deletes the object.

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <cstddef>
#include <utility>

namespace VQStd
{
    class intrusive_base
    {
    public:
        intrusive_base() = default;
        // Shares belong to one object's address, so a copy starts with none, and assignment keeps
        // the target's count.
        intrusive_base(const intrusive_base&) {}
        intrusive_base& operator=(const intrusive_base&) { return *this; }

        void add_ref() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
        void release()
        {
            if (m_refCount.load(std::memory_order_acquire) == 0)
            {
                VQ_Assert(false, "Releasing an already released object");
                return;
            }
            // The old value 1 means this was the last share. Acquire-release ordering makes the
            // other owners' earlier writes visible before the deletion.
            if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                // Requires an object created with new. The virtual destructor lets this base-class
                // call destroy the whole derived object.
                delete this;
            }
        }
        unsigned int use_count() const { return m_refCount.load(std::memory_order_relaxed); }

    protected:
        // Protected, so outside code cannot delete through the base and bypass the count.
        virtual ~intrusive_base()
        {
            VQ_Assert(m_refCount.load(std::memory_order_relaxed) == 0, "The destructor was called on an object with active references.");
        }

    private:
        std::atomic<unsigned int> m_refCount{ 0 };
    };

    template<class T>
    class intrusive_ptr
    {
    public:
        using element_type = T;

        intrusive_ptr() = default;
        intrusive_ptr(std::nullptr_t) {}
        //! Takes a new share unless addRef is false (the caller hands its share over).
        intrusive_ptr(T* pointer, bool addRef = true)
            : m_pointer(pointer)
        {
            // With addRef false the count is untouched: an object at 1 stays at 1, and this
            // pointer's later reset drops that share.
            if (m_pointer != nullptr && addRef)
            {
                m_pointer->add_ref();
            }
        }
        intrusive_ptr(const intrusive_ptr& rhs)
            : intrusive_ptr(rhs.m_pointer)
        {
        }
        intrusive_ptr(intrusive_ptr&& rhs) noexcept
            : m_pointer(rhs.m_pointer)
        {
            // The share moves over without a count change; a source left set would release it a
            // second time.
            rhs.m_pointer = nullptr;
        }
        ~intrusive_ptr() { reset(); }

        intrusive_ptr& operator=(const intrusive_ptr& rhs)
        {
            // The temporary takes the new share before the swap and drops the old one when it
            // dies, so assigning a pointer to itself never lets the count reach zero.
            intrusive_ptr(rhs).swap(*this);
            return *this;
        }
        intrusive_ptr& operator=(intrusive_ptr&& rhs) noexcept
        {
            intrusive_ptr(std::move(rhs)).swap(*this);
            return *this;
        }
        intrusive_ptr& operator=(std::nullptr_t)
        {
            reset();
            return *this;
        }

        void reset()
        {
            // The member is cleared before release, because release may run a destructor that
            // reaches this same pointer again; it then finds null and does not release twice.
            T* pointer = m_pointer;
            m_pointer = nullptr;
            if (pointer != nullptr)
            {
                pointer->release();
            }
        }
        void swap(intrusive_ptr& rhs) noexcept { std::swap(m_pointer, rhs.m_pointer); }

        T* get() const { return m_pointer; }
        T& operator*() const
        {
            VQ_Assert(m_pointer != nullptr, "You can't dereference a null pointer");
            return *m_pointer;
        }
        T* operator->() const
        {
            VQ_Assert(m_pointer != nullptr, "You can't dereference a null pointer");
            return m_pointer;
        }
        explicit operator bool() const { return m_pointer != nullptr; }

        // Compares addresses, not the objects pointed to.
        friend bool operator==(const intrusive_ptr& lhs, const intrusive_ptr& rhs) { return lhs.m_pointer == rhs.m_pointer; }
        friend bool operator==(const intrusive_ptr& lhs, std::nullptr_t) { return lhs.m_pointer == nullptr; }

    private:
        T* m_pointer = nullptr;
    };
} // namespace VQStd

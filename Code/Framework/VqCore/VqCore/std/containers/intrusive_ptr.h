/*
 * Shares an object by counting its owners inside the object. The count starts at zero, the first
 * intrusive_ptr raises it to one, and the reset that brings it back to zero deletes the object.
 * Since the count travels with the object, a raw pointer to an object still owned can be wrapped
 * again and joins the same count.
 */
#pragma once
// Counted pointer to an object that carries its own reference count.
// Objects derive from intrusive_base (an interlocked 32-bit count) and are
// deleted through their own operator delete when the count drops to zero.

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <utility>

namespace VQStd
{
    class intrusive_base
    {
    public:
        intrusive_base() = default;
        // A copied object has no owners yet, so it starts at zero; assignment likewise leaves the
        // target's own count alone.
        intrusive_base(const intrusive_base&) {}
        intrusive_base& operator=(const intrusive_base&) { return *this; }

        void add_ref() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
        template<class Derived>
        static void release(Derived* object)
        {
            const unsigned int previous = object->m_refCount.load(std::memory_order_acquire);
            if (previous == 0)
            {
                VQ_Assert(false, "Releasing an already released object");
                return;
            }
            // fetch_sub returns the value before the subtraction, so 1 marks the last share.
            // Acquire-release ordering lets the deleting thread see what other owners wrote before
            // they let go.
            if (object->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                // The base destructor is not virtual, so Derived must be the object's real type or
                // have a virtual destructor itself.
                delete object;
            }
        }
        unsigned int use_count() const { return m_refCount.load(std::memory_order_relaxed); }

    protected:
        ~intrusive_base()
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
        intrusive_ptr() = default;
        intrusive_ptr(std::nullptr_t) {}
        intrusive_ptr(T* object)
            : m_object(object)
        {
            if (m_object)
            {
                m_object->add_ref();
            }
        }
        intrusive_ptr(const intrusive_ptr& other)
            : intrusive_ptr(other.m_object)
        {
        }
        intrusive_ptr(intrusive_ptr&& other) noexcept
            : m_object(std::exchange(other.m_object, nullptr))
        {
        }
        ~intrusive_ptr() { reset(); }

        // The by-value parameter already holds its own share; after the swap it carries the old
        // object away and releases it, which also makes self-assignment harmless.
        intrusive_ptr& operator=(intrusive_ptr other) noexcept
        {
            swap(other);
            return *this;
        }

        void reset()
        {
            if (T* object = std::exchange(m_object, nullptr))
            {
                T::release(object);
            }
        }
        void swap(intrusive_ptr& other) noexcept { std::swap(m_object, other.m_object); }

        T* get() const { return m_object; }
        T* operator->() const { return m_object; }
        T& operator*() const { return *m_object; }
        explicit operator bool() const { return m_object != nullptr; }
        bool operator==(const intrusive_ptr& rhs) const { return m_object == rhs.m_object; }
        bool operator==(std::nullptr_t) const { return m_object == nullptr; }

    private:
        T* m_object = nullptr;
    };
} // namespace VQStd

/*
 * Keeps elements in a byte array inside the object and counts the constructed slots. Elements are
 * constructed in emplace_back and destroyed in pop_back; copying, resizing, erasing and clearing
 * go through these two, which keeps the count and the live objects in step. Appending never moves
 * existing elements, so their addresses stay valid until they are erased or the vector ends.
 */
#pragma once
// A vector with inline storage of a fixed capacity; it never allocates.
// Adding past the capacity is refused with an assertion.

#include <VqCore/Debug/Report.h>

#include <cstddef>
#include <new>
#include <utility>

namespace VQStd
{
    template<class T, std::size_t Capacity>
    class fixed_vector
    {
    public:
        using value_type = T;
        using size_type = std::size_t;
        using iterator = T*;
        using const_iterator = const T*;

        fixed_vector() = default;
        fixed_vector(const fixed_vector& other)
        {
            // The source has the same Capacity, so the copy cannot run out of room.
            for (const T& element : other)
            {
                emplace_back(element);
            }
        }
        fixed_vector& operator=(const fixed_vector& other)
        {
            // Without this test, self-assignment would clear the elements it is about to copy.
            if (this != &other)
            {
                clear();
                for (const T& element : other)
                {
                    emplace_back(element);
                }
            }
            return *this;
        }
        ~fixed_vector() { clear(); }

        //! Null, after the assertion, when the storage is full.
        template<class... Args>
        T* emplace_back(Args&&... args)
        {
            if (m_size == Capacity)
            {
                VQ_Assert(false, "emplace_back cannot be invoked on full storage");
                return nullptr;
            }
            // The count rises only after construction, so a throwing constructor leaves it
            // matching the live elements.
            T* element = ::new (static_cast<void*>(slot(m_size))) T(std::forward<Args>(args)...);
            ++m_size;
            return element;
        }
        void push_back(const T& value) { emplace_back(value); }

        //! Grows with value-initialised elements up to the capacity, or shrinks from the end.
        void resize(size_type count)
        {
            while (m_size > count)
            {
                pop_back();
            }
            // A refused element ends the loop: with Capacity 4 and size 3, resize(6) adds one, is
            // refused once and stays at 4.
            while (m_size < count && emplace_back())
            {
            }
        }
        void pop_back()
        {
            if (m_size > 0)
            {
                // Decrementing first turns the size into the last index: from 3 elements, slot 2
                // is destroyed.
                --m_size;
                slot(m_size)->~T();
            }
        }
        //! Removes the element, moving the later ones down; returns the position after it.
        iterator erase(iterator position)
        {
            // The position must refer to an element, not end(). Erasing index 1 of {a, b, c} moves
            // c into slot 1, then slot 2 is destroyed.
            for (iterator next = position + 1; next != end(); ++next)
            {
                *(next - 1) = std::move(*next);
            }
            pop_back();
            return position;
        }
        void clear()
        {
            while (m_size > 0)
            {
                pop_back();
            }
        }

        size_type size() const { return m_size; }
        static constexpr size_type capacity() { return Capacity; }
        bool empty() const { return m_size == 0; }
        bool full() const { return m_size == Capacity; }

        T* data() { return slot(0); }
        const T* data() const { return slot(0); }
        T& operator[](size_type index) { return *slot(index); }
        const T& operator[](size_type index) const { return *slot(index); }
        // Needs a non-empty vector, as the index would wrap at size 0.
        T& back() { return *slot(m_size - 1); }
        iterator begin() { return data(); }
        iterator end() { return data() + m_size; }
        const_iterator begin() const { return data(); }
        const_iterator end() const { return data() + m_size; }

    private:
        T* slot(size_type index) { return std::launder(reinterpret_cast<T*>(m_storage)) + index; }
        const T* slot(size_type index) const { return std::launder(reinterpret_cast<const T*>(m_storage)) + index; }

        // Raw bytes, so T needs no default constructor; only slots below m_size hold objects.
        alignas(T) unsigned char m_storage[sizeof(T) * Capacity];
        size_type m_size = 0;
    };
} // namespace VQStd

/*
 * Implements the string over storage that holds either a short in-place buffer or one allocated
 * block, plus printf-style formatting into strings. The assign, append, insert, erase and replace
 * edits check their input, then go through ReplaceChecked or ReplaceFillChecked, which grow the
 * storage if needed, let Ops move the characters and set the size last. Bad input is reported with
 * VQ_Assert and the edit is dropped, leaving the text as it was. The capacity does not count the
 * terminator after the text, so a block holds one element more.
 */
#include <VqCore/std/string/string.h>
#include <VqCore/std/string/osstring.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace VQStd
{
    // The mode is part of the storage itself: a capacity that fits the in-place buffer switches to
    // short mode, a larger one is stored for a block. No memory is allocated or freed here, so a
    // larger capacity has to be paired with SetData.
    template<class E, class T, class A>
    void basic_string<E, T, A>::Storage::SetCapacity(size_type capacity)
    {
        if (capacity <= ShortStringData::Capacity)
        {
            m_short.m_packed[sizeof(m_short.m_packed) - 1] |= ShortFlag;
        }
        else
        {
            m_allocated.m_capacity = capacity & CapacityMask;
        }
    }

    // Only stores the pointer: an earlier block is not freed, and the capacity must already have
    // been set to a block size.
    template<class E, class T, class A>
    void basic_string<E, T, A>::Storage::SetData(E* data)
    {
        if (ShortStringOptimizationActive())
        {
            VQ_Assert(false,
                "Programming Error: string class is invoking SetData when the Short Optimization is active. Make sure "
                "SetCapacity(<size greater than ShortStringData::Capacity>) is invoked before calling this function.");
            return;
        }
        m_allocated.m_data = data;
    }

    template<class E, class T, class A>
    E& basic_string<E, T, A>::Sentinel()
    {
        // What the accessors hand out after reporting a bad index: never part of any string.
        static thread_local E s_sentinel;
        // Cleared on every call, because a caller may have written through a reference handed out
        // earlier on this thread.
        s_sentinel = E();
        return s_sentinel;
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::FreeBlock()
    {
        if (!m_storage.ShortStringOptimizationActive())
        {
            // The byte count has to repeat the one given to allocate, terminator included:
            // capacity 47 means 48 elements. The allocator is a fresh A() both times, so a block
            // must not depend on state inside it. The pointer is left behind, and the caller has
            // to overwrite or abandon the storage next.
            A().deallocate(m_storage.m_allocated.m_data, (capacity() + 1) * sizeof(E), alignof(E));
        }
    }

    // Makes room for newSize characters and keeps the first keepCount of the old text. A new block
    // gets keepCount as its size, so the caller still has to set the final one. On failure the old
    // storage is untouched and the caller can simply return.
    template<class E, class T, class A>
    bool basic_string<E, T, A>::Grow(size_type newSize, size_type keepCount)
    {
        if (newSize > max_size())
        {
            // Beyond this the block size would wrap around.
            VQ_Assert(false, "VQStd::string allocation failed!");
            return false;
        }
        const size_type oldCapacity = capacity();
        // Rounds up so that the block with its terminator is a multiple of 16 elements: 32 becomes
        // 47.
        size_type newCapacity = newSize | 0xF;
        // Growing by about half or more keeps repeated appends from reallocating each time. From
        // capacity 47 a request for 48 rounds to 63; 63 / 3 = 21 is below 47 / 2 = 23, so the
        // capacity becomes 47 + 23 = 70.
        if (newCapacity / 3 < oldCapacity / 2)
        {
            newCapacity = oldCapacity + oldCapacity / 2;
        }
        if (newCapacity <= ShortStringData::Capacity)
        {
            return true;
        }
        auto* block = static_cast<E*>(static_cast<void*>(A().allocate((newCapacity + 1) * sizeof(E), alignof(E))));
        if (!block)
        {
            VQ_Assert(false, "VQStd::string allocation failed!");
            return false;
        }
        if (keepCount)
        {
            T::copy(block, data(), keepCount);
        }
        block[keepCount] = E();
        // Freed only after the copy, since data() pointed into it until now. FreeBlock also reads
        // the old capacity, which is overwritten below.
        FreeBlock();
        m_storage.m_allocated.m_data = block;
        m_storage.m_allocated.m_size = keepCount;
        m_storage.m_allocated.m_capacity = newCapacity & Storage::CapacityMask;
        return true;
    }

    // Swaps removeCount characters at pos for sourceCount characters from source. Callers must
    // have clamped pos and removeCount to the text, or the size arithmetic wraps. A null source is
    // accepted with a count of 0, which is how erase passes it.
    template<class E, class T, class A>
    void basic_string<E, T, A>::ReplaceChecked(size_type pos, size_type removeCount, const E* source, size_type sourceCount)
    {
        if (sourceCount && !source)
        {
            VQ_Assert(false, "Invalid input!");
            return;
        }
        const size_type oldSize = size();
        const size_type newSize = oldSize - removeCount + sourceCount;
        if (newSize > capacity())
        {
            // The range is one longer than the text so that a source pointing at the terminator
            // counts as inside too.
            if (sourceCount && Ops::Inside(data(), oldSize + 1, source))
            {
                // Growing moves the text, so a source inside it is copied out first.
                auto* copy = static_cast<E*>(static_cast<void*>(A().allocate(sourceCount * sizeof(E), alignof(E))));
                if (!copy)
                {
                    VQ_Assert(false, "VQStd::string allocation failed!");
                    return;
                }
                T::copy(copy, source, sourceCount);
                if (Grow(newSize, oldSize))
                {
                    Ops::Replace(data(), oldSize, pos, removeCount, copy, sourceCount);
                    m_storage.SetSize(newSize);
                }
                A().deallocate(copy, sourceCount * sizeof(E), alignof(E));
                return;
            }
            if (!Grow(newSize, oldSize))
            {
                return;
            }
        }
        // Without growth the source may still lie inside the text, so Ops::Replace has to cope
        // with overlap.
        Ops::Replace(data(), oldSize, pos, removeCount, source, sourceCount);
        m_storage.SetSize(newSize);
    }

    // The fill character is taken by copy, so one from this very string can be passed without the
    // detour that ReplaceChecked needs. Callers must clamp pos and removeCount here as well.
    template<class E, class T, class A>
    void basic_string<E, T, A>::ReplaceFillChecked(size_type pos, size_type removeCount, size_type fillCount, E value)
    {
        const size_type oldSize = size();
        const size_type newSize = oldSize - removeCount + fillCount;
        if (!Prepare(newSize))
        {
            return;
        }
        Ops::ReplaceFill(data(), oldSize, pos, removeCount, fillCount, value);
        m_storage.SetSize(newSize);
    }

    // Construction

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(const E* text, size_type count)
    {
        // The storage has to be a valid empty string before assign, which reads the old size and
        // capacity. If assign refuses its input, the new string just stays empty.
        m_storage.ResetShort();
        assign(text, count);
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(const E* text)
    {
        m_storage.ResetShort();
        assign(text);
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(size_type count, E value)
    {
        m_storage.ResetShort();
        assign(count, value);
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(std::initializer_list<E> list)
    {
        m_storage.ResetShort();
        // begin() of an empty list may be null, which passes because the count is 0.
        assign(list.begin(), list.size());
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(const basic_string& other)
    {
        m_storage.ResetShort();
        assign(other.data(), other.size());
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(const basic_string& other, size_type pos, size_type count)
    {
        m_storage.ResetShort();
        assign(other, pos, count);
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(basic_string&& other) noexcept
    {
        // Takes over the whole storage, block pointer included, so the source must be reset at
        // once or both destructors would free the same block.
        m_storage = other.m_storage;
        other.m_storage.ResetShort();
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::basic_string(view_type view, size_type pos, size_type count)
    {
        m_storage.ResetShort();
        if (pos > view.size())
        {
            VQ_Assert(false, "Cannot create substring where position is larger than size");
            return;
        }
        assign(view.data() + pos, std::min(count, view.size() - pos));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>::~basic_string()
    {
        FreeBlock();
    }

    // Assignment

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(const basic_string& other)
    {
        if (this != &other)
        {
            assign(other.data(), other.size());
        }
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(basic_string&& other) noexcept
    {
        if (this != &other)
        {
            FreeBlock();
            m_storage = other.m_storage;
            other.m_storage.ResetShort();
        }
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(const basic_string& other, size_type pos, size_type count)
    {
        if (pos > other.size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        count = std::min(count, other.size() - pos);
        if (this == &other)
        {
            // A part of itself: drop the tail after the part, then the head before it.
            ReplaceChecked(pos + count, size() - pos - count, nullptr, 0);
            // With "abcdef", pos 2 and count 3, the first call leaves "abcde" and this one "cde".
            // The head goes last because removing it shifts the indices of everything after it.
            ReplaceChecked(0, pos, nullptr, 0);
            return *this;
        }
        return assign(other.data() + pos, count);
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(const E* text, size_type count)
    {
        // Replaces the entire old text; a shorter text keeps the current capacity, and the new
        // text may point into this string.
        ReplaceChecked(0, size(), text, count);
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(const E* text)
    {
        if (!text)
        {
            VQ_Assert(false, "Invalid input!");
            return *this;
        }
        return assign(text, T::length(text));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::assign(size_type count, E value)
    {
        ReplaceFillChecked(0, size(), count, value);
        return *this;
    }

    // Appending

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::append(const basic_string& other, size_type pos, size_type count)
    {
        if (pos > other.size())
        {
            VQ_Assert(false, "Invalid offset!");
            return *this;
        }
        return append(other.data() + pos, std::min(count, other.size() - pos));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::append(const E* text, size_type count)
    {
        // Written as a subtraction because size() + count could wrap around and pass the test.
        if (count > max_size() - size())
        {
            VQ_Assert(false, "result is too long!");
            return *this;
        }
        ReplaceChecked(size(), 0, text, count);
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::append(const E* text)
    {
        if (!text)
        {
            VQ_Assert(false, "Invalid input!");
            return *this;
        }
        return append(text, T::length(text));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::append(size_type count, E value)
    {
        if (count > max_size() - size())
        {
            VQ_Assert(false, "result is too long");
            return *this;
        }
        ReplaceFillChecked(size(), 0, count, value);
        return *this;
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::push_back(E value)
    {
        // Writes the character directly instead of going through the replace path. Prepare gets
        // the new size without the terminator, whose slot the capacity leaves out of its count.
        const size_type oldSize = size();
        if (!Prepare(oldSize + 1))
        {
            return;
        }
        E* text = data();
        text[oldSize] = value;
        text[oldSize + 1] = E();
        m_storage.SetSize(oldSize + 1);
    }

    // Insertion

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::insert(size_type pos, const basic_string& other, size_type otherPos, size_type count)
    {
        if (pos > size() || otherPos > other.size())
        {
            VQ_Assert(false, "Invalid offset(s)");
            return *this;
        }
        return insert(pos, other.data() + otherPos, std::min(count, other.size() - otherPos));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::insert(size_type pos, const E* text, size_type count)
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        if (count > max_size() - size())
        {
            VQ_Assert(false, "Result is too long");
            return *this;
        }
        ReplaceChecked(pos, 0, text, count);
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::insert(size_type pos, const E* text)
    {
        if (!text)
        {
            VQ_Assert(false, "Invalid input!");
            return *this;
        }
        return insert(pos, text, T::length(text));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::insert(size_type pos, size_type count, E value)
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        if (count > max_size() - size())
        {
            VQ_Assert(false, "Result is too long");
            return *this;
        }
        ReplaceFillChecked(pos, 0, count, value);
        return *this;
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::insert(const_iterator where, size_type count, E value) -> iterator
    {
        // Kept as an index because growth would leave the iterator pointing into a freed block. If
        // the insert is refused, the clamp below still gives a position within the string.
        const size_type pos = Offset(where);
        insert(pos, count, value);
        return data() + std::min(pos, size());
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::insert(const_iterator where, std::initializer_list<E> list) -> iterator
    {
        const size_type pos = Offset(where);
        insert(pos, list.begin(), list.size());
        return data() + std::min(pos, size());
    }

    // Removal

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::erase(size_type pos, size_type count)
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        // The size can only fall, so nothing is allocated and the capacity stays. Erasing at pos
        // == size() removes nothing.
        ReplaceChecked(pos, std::min(count, size() - pos), nullptr, 0);
        return *this;
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::erase(const_iterator where) -> iterator
    {
        const size_type pos = Offset(where);
        erase(pos, 1);
        return data() + std::min(pos, size());
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::erase(const_iterator first, const_iterator last) -> iterator
    {
        const size_type pos = Offset(first);
        erase(pos, Length(first, last));
        return data() + std::min(pos, size());
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::clear()
    {
        // The block and its capacity are kept for reuse; shrink_to_fit gives them back.
        data()[0] = E();
        m_storage.SetSize(0);
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::pop_back()
    {
        const size_type oldSize = size();
        if (oldSize)
        {
            data()[oldSize - 1] = E();
            m_storage.SetSize(oldSize - 1);
        }
    }

    // Replacement

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::replace(
        size_type pos, size_type count, const basic_string& other, size_type otherPos, size_type otherCount)
    {
        if (otherPos > other.size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        return replace(pos, count, other.data() + otherPos, std::min(otherCount, other.size() - otherPos));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::replace(size_type pos, size_type count, const E* text, size_type textCount)
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        // Clamped first, since the length test below depends on the real number removed. Removing
        // 3 and adding 5 needs room for 2 more; when textCount is not above count the text cannot
        // grow, and the unsigned subtraction is skipped.
        count = std::min(count, size() - pos);
        if (textCount > count && textCount - count > max_size() - size())
        {
            VQ_Assert(false, "Result is too long");
            return *this;
        }
        ReplaceChecked(pos, count, text, textCount);
        return *this;
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::replace(size_type pos, size_type count, const E* text)
    {
        if (!text)
        {
            VQ_Assert(false, "Invalid input!");
            return *this;
        }
        return replace(pos, count, text, T::length(text));
    }

    template<class E, class T, class A>
    basic_string<E, T, A>& basic_string<E, T, A>::replace(size_type pos, size_type count, size_type fillCount, E value)
    {
        if (pos >= size())
        {
            VQ_Assert(false, "Invalid offset");
            return *this;
        }
        count = std::min(count, size() - pos);
        if (fillCount > count && fillCount - count > max_size() - size())
        {
            VQ_Assert(false, "Result is too long");
            return *this;
        }
        ReplaceFillChecked(pos, count, fillCount, value);
        return *this;
    }

    // Access

    template<class E, class T, class A>
    auto basic_string<E, T, A>::at(size_type index) -> reference
    {
        // An index equal to size() is refused as well. Nothing is thrown: the caller gets the
        // sentinel, and a write to it does not reach the string.
        if (index >= size())
        {
            VQ_Assert(false, "Invalid offset");
            return Sentinel();
        }
        return data()[index];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::at(size_type index) const -> const_reference
    {
        if (index >= size())
        {
            VQ_Assert(false, "Invalid offset");
            return Sentinel();
        }
        return data()[index];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::operator[](size_type index) -> reference
    {
        // Checked just like at(), so the terminator cannot be read through an index either.
        if (index >= size())
        {
            VQ_Assert(false, "Invalid offset");
            return Sentinel();
        }
        return data()[index];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::operator[](size_type index) const -> const_reference
    {
        if (index >= size())
        {
            VQ_Assert(false, "Invalid offset");
            return Sentinel();
        }
        return data()[index];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::front() -> reference
    {
        if (empty())
        {
            VQ_Assert(false, "VQStd::string::front - string is empty!");
            return Sentinel();
        }
        return data()[0];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::front() const -> const_reference
    {
        if (empty())
        {
            VQ_Assert(false, "VQStd::string::front - string is empty!");
            return Sentinel();
        }
        return data()[0];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::back() -> reference
    {
        // Tested before size() - 1, which would wrap to a huge index for an empty string.
        if (empty())
        {
            VQ_Assert(false, "VQStd::string::back - string is empty!");
            return Sentinel();
        }
        return data()[size() - 1];
    }

    template<class E, class T, class A>
    auto basic_string<E, T, A>::back() const -> const_reference
    {
        if (empty())
        {
            VQ_Assert(false, "VQStd::string::back - string is empty!");
            return Sentinel();
        }
        return data()[size() - 1];
    }

    // Capacity

    template<class E, class T, class A>
    void basic_string<E, T, A>::reserve(size_type newCapacity)
    {
        // Only raises the capacity, and Grow may round the request up. The text keeps its size,
        // and a refused request leaves everything as it was.
        if (newCapacity > capacity())
        {
            Grow(newCapacity, size());
        }
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::resize(size_type newSize, E fill)
    {
        if (newSize <= size())
        {
            erase(newSize);
        }
        else
        {
            append(newSize - size(), fill);
        }
    }

    // Sets the size without writing the added characters, so the caller must fill them before
    // anything reads them. Shrinking works as in resize.
    template<class E, class T, class A>
    void basic_string<E, T, A>::resize_no_construct(size_type newSize)
    {
        if (newSize <= size())
        {
            erase(newSize);
            return;
        }
        reserve(newSize);
        // reserve returns nothing, so this is how its failure is noticed; the old size then stays.
        if (newSize <= capacity())
        {
            data()[newSize] = E();
            m_storage.SetSize(newSize);
        }
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::shrink_to_fit()
    {
        if (m_storage.ShortStringOptimizationActive())
        {
            return;
        }
        // Size, block and capacity are taken down first: after ResetShort, size() and capacity()
        // describe the in-place buffer and no longer the block.
        const size_type oldSize = size();
        E* const oldBlock = m_storage.m_allocated.m_data;
        const size_type oldCapacity = capacity();
        if (oldSize <= ShortStringData::Capacity)
        {
            m_storage.ResetShort();
            T::copy(m_storage.m_short.m_buffer, oldBlock, oldSize);
            m_storage.m_short.m_buffer[oldSize] = E();
            m_storage.SetSize(oldSize);
        }
        else
        {
            // The same rounding as in Grow: size 40 gives 47, so a block of capacity 47 is already
            // as small as it gets.
            const size_type newCapacity = oldSize | 0xF;
            if (newCapacity >= oldCapacity)
            {
                return;
            }
            auto* block = static_cast<E*>(static_cast<void*>(A().allocate((newCapacity + 1) * sizeof(E), alignof(E))));
            if (!block)
            {
                return; // keeping the larger block is always correct
            }
            // One more than the size carries the terminator along; the stored size needs no
            // change.
            T::copy(block, oldBlock, oldSize + 1);
            m_storage.m_allocated.m_data = block;
            m_storage.m_allocated.m_capacity = newCapacity & Storage::CapacityMask;
        }
        // Reached by both branches once the text has left the old block, and sized by the old
        // capacity because capacity() has changed by now.
        A().deallocate(oldBlock, (oldCapacity + 1) * sizeof(E), alignof(E));
    }

    // Other

    template<class E, class T, class A>
    auto basic_string<E, T, A>::copy(E* destination, size_type count, size_type pos) const -> size_type
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return 0;
        }
        const size_type copied = std::min(count, size() - pos);
        // A null destination is accepted when there is nothing to copy. No terminator is written,
        // so a caller that needs one has to add it at the returned count.
        if (copied)
        {
            if (!destination)
            {
                VQ_Assert(false, "Invalid input!");
                return 0;
            }
            T::copy(destination, data() + pos, copied);
        }
        return copied;
    }

    template<class E, class T, class A>
    void basic_string<E, T, A>::swap(basic_string& other) noexcept
    {
        // Exchanging the storage is enough in both modes: in-place text travels with it, and
        // blocks change owner without their text being copied. A pointer into in-place text stays
        // with its object, so it then sees the other string's characters.
        const Storage temp = m_storage;
        m_storage = other.m_storage;
        other.m_storage = temp;
    }

    template<class E, class T, class A>
    int basic_string<E, T, A>::compare(size_type pos, size_type count, const basic_string& other, size_type otherPos, size_type otherCount) const
    {
        if (otherPos > other.size())
        {
            VQ_Assert(false, "Invalid offset");
            return 0;
        }
        return compare(pos, count, other.data() + otherPos, std::min(otherCount, other.size() - otherPos));
    }

    template<class E, class T, class A>
    int basic_string<E, T, A>::compare(size_type pos, size_type count, const E* text, size_type textCount) const
    {
        if (pos > size())
        {
            VQ_Assert(false, "Invalid offset");
            return 0;
        }
        // Only this string's count is clamped; the other text must hold textCount characters.
        return Ops::Compare(data() + pos, std::min(count, size() - pos), text, textCount);
    }

    template<class E, class T, class A>
    int basic_string<E, T, A>::validate_iterator(const_iterator where) const
    {
        // std::less orders pointers into unrelated blocks too, where the plain < operator promises
        // nothing.
        const std::less<const_iterator> less;
        if (less(where, begin()) || less(end(), where))
        {
            return 0;
        }
        // The result is 0 outside the string, 1 for end() and 3 for a position that holds a
        // character.
        return where == end() ? 1 : 3;
    }

    // The member bodies are visible only in this translation unit, so another element type or
    // allocator needs its own instantiation here.
    template class basic_string<char>;
    template class basic_string<wchar_t>;
    template class basic_string<char, std::char_traits<char>, VQ::OSStdAllocator>;

    // Formatting

    string format_arg(const char* format, va_list args)
    {
        string result;
        if (!format)
        {
            VQ_Assert(false, "Invalid input!");
            return result;
        }
        va_list measureArgs;
        // The format runs twice, and a va_list cannot be walked again after use, so the measuring
        // pass gets a copy.
        va_copy(measureArgs, args);
        const int length = VQ::Locale::FormatV(nullptr, 0, format, measureArgs);
        va_end(measureArgs);
        // Empty output and a formatting error both end here with an empty result and no report.
        if (length <= 0)
        {
            return result;
        }
        // Sizes the string to the measured length so that the second pass can write straight into
        // it. For "%d" with 42 that is 2 characters, and the call below gets 3 to cover the
        // terminator.
        result.append(static_cast<size_t>(length), '\0');
        const int printed = VQ::Locale::FormatV(result.data(), result.size() + 1, format, args);
        if (printed < 0)
        {
            VQ_Assert(false, "vqvsnprintf error! Format string: \"%s\"", format);
        }
        else if (printed != length)
        {
            VQ_Assert(false, "vqvsnprintf failed to print all bytes! Format string: \"%s\", bytesPrinted=%i/%i", format, printed, length);
        }
        return result;
    }

    wstring format_arg(const wchar_t* format, va_list args)
    {
        // Wide text goes through a fixed stack buffer in one pass instead of being measured, which
        // leaves room for 2047 characters plus the terminator.
        constexpr size_t BufferSize = 2048;
        wchar_t buffer[BufferSize];
        buffer[0] = L'\0';
        if (!format)
        {
            VQ_Assert(false, "Invalid input!");
            return wstring();
        }
        if (VQ::Locale::FormatV(buffer, BufferSize, format, args) < 0)
        {
            VQ_Assert(false, "vqvsnwprintf failed increase the buffer size!");
        }
        // Forces a terminator even when the output filled the buffer, since the constructor below
        // reads up to the first one. A null character inside the output therefore ends the result,
        // unlike in the narrow version.
        buffer[BufferSize - 1] = L'\0';
        return wstring(buffer);
    }

    namespace _Format_Internal
    {
        string raw_format(const char* format, ...)
        {
            va_list args;
            va_start(args, format);
            // args must not be read again after this call, which may have consumed it; only va_end
            // may follow.
            string result = format_arg(format, args);
            va_end(args);
            return result;
        }

        wstring raw_format(const wchar_t* format, ...)
        {
            va_list args;
            va_start(args, format);
            wstring result = format_arg(format, args);
            va_end(args);
            return result;
        }
    } // namespace _Format_Internal
} // namespace VQStd

/*
 * Keeps a short string inside the object itself: a character buffer with a 16-bit size beside it.
 * Editing calls check offsets, null pointers and length sums here, then pass the buffer, size and
 * capacity as one Text object to the Core functions, which carry out the change. Searches and
 * comparisons go to Ops with explicit lengths and change nothing. Constructors clear the storage
 * first and then run an ordinary assign or append, so both paths share the same checks. The free
 * operators after the class build on compare and append, and the stream and hash support read the
 * text through a standard view.
 */
#pragma once
// The string with inline storage of N characters: the interface of
// VQStd::string without any allocation. An operation whose result would not
// fit is reported and leaves the text unchanged (a constructor leaves it
// empty). The editing work lives in FixedStringCore, shared by all capacities.

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/fixed_string_core.h>
#include <VqCore/std/string/string_append.h>
#include <VqCore/std/string/string.h>

#include <algorithm>

namespace VQStd
{
    // Objects are as large as their capacity: MaxElementCount + 1 elements plus the size field, so
    // a large capacity on the stack or passed by value has a real cost. The text is the first
    // m_size elements of m_buffer, followed by a zero element that lets c_str() return the buffer
    // as it is. The base class receives this class as its own template argument and supplies
    // further append and += forms.
    template<class Element, std::size_t MaxElementCount, class Traits = std::char_traits<Element>>
    class basic_fixed_string : public Internal::StringAppendForms<basic_fixed_string<Element, MaxElementCount, Traits>, Element, Traits>
    {
        // m_size can hold at most 65535, and the fill checks in append, insert and replace use the
        // same number as their ceiling. Raising this limit means widening m_size and changing
        // those checks together.
        static_assert(MaxElementCount <= 0xFFFF, "the size field is 16 bits wide");
        using Ops = Internal::StringOps<Element>;
        using Core = Internal::FixedStringCore<Element>;
        using Appends = Internal::StringAppendForms<basic_fixed_string, Element, Traits>;

        // Selects the overloads for types that convert to a view. Types that also convert to a
        // character pointer are left to the pointer overloads, and the class itself to its copy
        // and move overloads; without these exclusions such calls could be ambiguous or pick the
        // template instead.
        template<class T>
        using EnableIfViewLike = std::enable_if_t<
            std::is_convertible_v<const T&, basic_string_view<Element, Traits>> && !std::is_convertible_v<const T&, const Element*> &&
            !std::is_same_v<std::remove_cv_t<T>, basic_fixed_string>>;

    public:
        using traits_type = Traits;
        using value_type = Element;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using reference = Element&;
        using const_reference = const Element&;
        using pointer = Element*;
        using const_pointer = const Element*;
        using iterator = Element*;
        using const_iterator = const Element*;
        using reverse_iterator = std::reverse_iterator<iterator>;
        using const_reverse_iterator = std::reverse_iterator<const_iterator>;
        using view_type = basic_string_view<Element, Traits>;

        // The largest size_type value. As a count it means "to the end", because the callers cut
        // it down with std::min to what is left after the offset; as a search result it means that
        // nothing was found.
        static constexpr size_type npos = static_cast<size_type>(-1);

        // Construction
        basic_fixed_string() noexcept { Reset(); }
        basic_fixed_string(const Element* text, size_type count)
        {
            // Must come before assign: the members have no initialisers, and assign reads the
            // current size to know how much text to replace.
            Reset();
            assign(text, count);
        }
        basic_fixed_string(const Element* text)
        {
            Reset();
            assign(text);
        }
        basic_fixed_string(size_type count, Element value)
        {
            Reset();
            assign(count, value);
        }
        basic_fixed_string(std::initializer_list<Element> list)
        {
            Reset();
            assign(list.begin(), list.size());
        }
        basic_fixed_string(const basic_fixed_string& other)
        {
            Reset();
            assign(other.data(), other.size());
        }
        basic_fixed_string(const basic_fixed_string& other, size_type pos, size_type count = npos)
        {
            Reset();
            assign(other, pos, count);
        }
        basic_fixed_string(basic_fixed_string&& other) noexcept
        {
            // The move assign copies into this buffer and empties the source, so moving costs as
            // much as copying the characters. Pointers and iterators into the source keep pointing
            // at the source's own buffer and do not follow the text.
            Reset();
            assign(static_cast<basic_fixed_string&&>(other));
        }
        basic_fixed_string(view_type view, size_type pos, size_type count)
        {
            Reset();
            // An offset equal to the view's size is allowed and gives an empty string. Testing it
            // first also keeps view.size() - pos from wrapping round below zero; with a view of 5
            // characters, pos 3 and count 10, the copy takes min(10, 2) = 2 characters.
            if (pos > view.size())
            {
                VQ_Assert(false, "Invalid offset");
                return;
            }
            assign(view.data() + pos, std::min(count, view.size() - pos));
        }
        //! Explicit, as for the standard string, so that overloads taking a view
        //! and a fixed string stay unambiguous.
        template<class T, class = EnableIfViewLike<T>>
        explicit basic_fixed_string(const T& viewLike)
        {
            Reset();
            assign(view_type(viewLike));
        }
        // Accepts a standard string with any allocator and, unlike the constructor for view-like
        // types, is not explicit, so such a string can be passed directly where a fixed string is
        // expected.
        template<class StdAllocator>
        basic_fixed_string(const std::basic_string<Element, Traits, StdAllocator>& text)
        {
            Reset();
            assign(text.data(), text.size());
        }
        // Integral arguments are excluded because two arguments of the same integer type would
        // otherwise match this template exactly and be taken for iterators instead of a count and
        // a value.
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        basic_fixed_string(InputIt first, InputIt last)
        {
            Reset();
            append(first, last);
        }
        // Turns a literal nullptr into a compile error. Without this it would convert to a
        // character pointer and be caught by CheckedText at run time.
        basic_fixed_string(std::nullptr_t) = delete;

        // Assignment
        basic_fixed_string& operator=(const basic_fixed_string& other) { return assign(other); }
        basic_fixed_string& operator=(basic_fixed_string&& other) noexcept { return assign(static_cast<basic_fixed_string&&>(other)); }
        basic_fixed_string& operator=(const Element* text) { return assign(text); }
        basic_fixed_string& operator=(Element value) { return assign(size_type(1), value); }
        basic_fixed_string& operator=(std::initializer_list<Element> list) { return assign(list.begin(), list.size()); }
        template<class T, class = EnableIfViewLike<T>>
        basic_fixed_string& operator=(const T& viewLike)
        {
            return assign(view_type(viewLike));
        }
        basic_fixed_string& operator=(std::nullptr_t) = delete;

        basic_fixed_string& assign(const basic_fixed_string& other)
        {
            return this == &other ? *this : assign(other.data(), other.size());
        }
        //! Copies the characters and empties the source.
        basic_fixed_string& assign(basic_fixed_string&& other) noexcept
        {
            // A self-move must be skipped, because emptying the source at the end would wipe the
            // text just kept. The copy takes one element more than the size so that the
            // terminating zero travels along.
            if (this != &other)
            {
                Traits::copy(m_buffer, other.m_buffer, other.m_size + 1u);
                m_size = other.m_size;
                other.m_size = 0;
                other.m_buffer[0] = Element();
            }
            return *this;
        }
        basic_fixed_string& assign(const basic_fixed_string& other, size_type pos, size_type count = npos)
        {
            // Rejecting offsets past the end keeps the subtraction below from wrapping. After the
            // cut, pos + count is at most other.size(), which the self-assignment branch relies on
            // when it computes the length of its tail.
            if (pos > other.size())
            {
                VQ_Assert(false, "Invalid offset");
                return *this;
            }
            count = std::min(count, other.size() - pos);
            if (this == &other)
            {
                // Taking a part of the string itself is done by two removals in place. The tail
                // goes first so that pos is still correct for the second step: for "abcdef" with
                // pos 2 and count 3, one character is removed at 5, leaving "abcde", and then two
                // at 0, leaving "cde".
                Core::Replace(Text(), pos + count, size() - pos - count, nullptr, 0);
                Core::Replace(Text(), 0, pos, nullptr, 0);
                return *this;
            }
            return assign(other.data() + pos, count);
        }
        basic_fixed_string& assign(view_type view) { return assign(view.data(), view.size()); }
        // The editing calls are variations of one operation: replace some characters at a position
        // by others. Assigning replaces 0 to size(), appending replaces nothing at size(),
        // inserting replaces nothing at pos, and erasing replaces a stretch by no text.
        basic_fixed_string& assign(const Element* text, size_type count)
        {
            Core::Replace(Text(), 0, size(), text, count);
            return *this;
        }
        basic_fixed_string& assign(const Element* text) { return CheckedText(text) ? assign(text, Traits::length(text)) : *this; }
        // Needs no check of a length sum as append does: the whole old text is replaced, so count
        // alone is the new length.
        basic_fixed_string& assign(size_type count, Element value)
        {
            Core::ReplaceFill(Text(), 0, size(), count, value);
            return *this;
        }
        basic_fixed_string& assign(std::initializer_list<Element> list) { return assign(list.begin(), list.size()); }
        //! A range that does not fit leaves the string as it was.
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        basic_fixed_string& assign(InputIt first, InputIt last)
        {
            // The range is collected in a separate string first, so it may read from this string
            // while it is being walked. The room is also judged against an empty string: a range
            // of exactly MaxElementCount elements is accepted even when this string is already
            // full.
            basic_fixed_string copy;
            if (copy.AppendRange(first, last))
            {
                assign(static_cast<basic_fixed_string&&>(copy));
            }
            return *this;
        }

        // Appending
        basic_fixed_string& append(const basic_fixed_string& other) { return append(other.data(), other.size()); }
        basic_fixed_string& append(const basic_fixed_string& other, size_type pos, size_type count = npos)
        {
            if (pos > other.size())
            {
                VQ_Assert(false, "Invalid offset!");
                return *this;
            }
            return append(other.data() + pos, std::min(count, other.size() - pos));
        }
        basic_fixed_string& append(const Element* text, size_type count)
        {
            // Asks for the room before editing, so a refused append does not reach Replace.
            // Replace is then called at size() with nothing to remove, which makes it an insertion
            // at the end.
            if (Core::AppendFits(Text(), count))
            {
                Core::Replace(Text(), size(), 0, text, count);
            }
            return *this;
        }
        basic_fixed_string& append(const Element* text) { return CheckedText(text) ? append(text, Traits::length(text)) : *this; }
        basic_fixed_string& append(size_type count, Element value)
        {
            // Written as a subtraction because size() + count could wrap for a huge count such as
            // npos and look small. size() is at most 65535, so the right side cannot go below
            // zero: with 10 characters held, counts above 65525 are refused here and smaller ones
            // are left to Core, which works with the real capacity.
            if (count > 0xFFFFu - size())
            {
                VQ_Assert(false, "result is too long");
                return *this;
            }
            Core::ReplaceFill(Text(), size(), 0, count, value);
            return *this;
        }
        using Appends::append;
        using Appends::operator+=;
        //! A range read through iterators is taken whole or not at all, as a text is: gathered up to the capacity,
        //! and past it only counted, so that a range too long is refused with its true size instead of its first
        //! characters passing for all of it.
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        basic_fixed_string& append(InputIt first, InputIt last)
        {
            AppendRange(first, last);
            return *this;
        }
        void push_back(Element value) { Core::ReplaceFill(Text(), size(), 0, 1, value); }

        // Insertion
        basic_fixed_string& insert(size_type pos, const basic_fixed_string& other) { return insert(pos, other.data(), other.size()); }
        basic_fixed_string& insert(size_type pos, const basic_fixed_string& other, size_type otherPos, size_type count = npos)
        {
            // Both offsets are checked before any pointer arithmetic or subtraction uses them.
            // Either one may equal the size of its string: pos then inserts at the end, and
            // otherPos then selects no characters.
            if (pos > size() || otherPos > other.size())
            {
                VQ_Assert(false, "Invalid offset(s)");
                return *this;
            }
            return insert(pos, other.data() + otherPos, std::min(count, other.size() - otherPos));
        }
        basic_fixed_string& insert(size_type pos, const Element* text, size_type count)
        {
            if (CheckedOffset(pos))
            {
                Core::Replace(Text(), pos, 0, text, count);
            }
            return *this;
        }
        basic_fixed_string& insert(size_type pos, const Element* text) { return CheckedText(text) ? insert(pos, text, Traits::length(text)) : *this; }
        basic_fixed_string& insert(size_type pos, size_type count, Element value)
        {
            if (CheckedOffset(pos))
            {
                // Guards the same sum as the fill form of append, after the offset has been
                // accepted. A count that passes here can still be more than the capacity holds;
                // that is decided in the Core call.
                if (count > 0xFFFFu - size())
                {
                    VQ_Assert(false, "Result is too long");
                    return *this;
                }
                Core::ReplaceFill(Text(), pos, 0, count, value);
            }
            return *this;
        }
        basic_fixed_string& insert(size_type pos, view_type view) { return insert(pos, view.data(), view.size()); }
        iterator insert(const_iterator where, Element value) { return insert(where, size_type(1), value); }
        // Works on an offset and rebuilds the result from it. An iterator before the start gives a
        // huge unsigned offset, which the called overload refuses, and std::min then brings the
        // result down to end(). When the insertion is refused for lack of room, the original
        // position is returned.
        iterator insert(const_iterator where, size_type count, Element value)
        {
            const size_type pos = Offset(where);
            insert(pos, count, value);
            return data() + std::min(pos, size());
        }
        iterator insert(const_iterator where, std::initializer_list<Element> list)
        {
            const size_type pos = Offset(where);
            insert(pos, list.begin(), list.size());
            return data() + std::min(pos, size());
        }

        // Removal
        basic_fixed_string& erase(size_type pos = 0, size_type count = npos)
        {
            if (CheckedOffset(pos))
            {
                Core::Replace(Text(), pos, std::min(count, size() - pos), nullptr, 0);
            }
            return *this;
        }
        // Returns the position that now holds the character after the erased one. Given end(), the
        // count is cut to 0, so nothing is removed and end() comes back.
        iterator erase(const_iterator where)
        {
            const size_type pos = Offset(where);
            erase(pos, 1);
            return data() + std::min(pos, size());
        }
        iterator erase(const_iterator first, const_iterator last)
        {
            const size_type pos = Offset(first);
            erase(pos, static_cast<size_type>(last - first));
            return data() + std::min(pos, size());
        }
        void clear()
        {
            if (m_size)
            {
                Core::SetSize(Text(), 0);
            }
        }
        // Popping an empty string does nothing. The test is needed because m_size - 1u would
        // otherwise wrap to a huge size.
        void pop_back()
        {
            if (m_size)
            {
                Core::SetSize(Text(), m_size - 1u);
            }
        }

        // Replacement
        basic_fixed_string& replace(size_type pos, size_type count, const basic_fixed_string& other)
        {
            return replace(pos, count, other.data(), other.size());
        }
        basic_fixed_string& replace(size_type pos, size_type count, const basic_fixed_string& other, size_type otherPos, size_type otherCount = npos)
        {
            if (otherPos > other.size())
            {
                VQ_Assert(false, "Invalid offset");
                return *this;
            }
            return replace(pos, count, other.data() + otherPos, std::min(otherCount, other.size() - otherPos));
        }
        // The other text forms of replace, by offset or by iterator, end in this one, so offset
        // checking and cutting the count to the available length happen here. The iterator forms
        // merely turn their pair into an offset and a length.
        basic_fixed_string& replace(size_type pos, size_type count, const Element* text, size_type textCount)
        {
            if (CheckedOffset(pos))
            {
                Core::Replace(Text(), pos, std::min(count, size() - pos), text, textCount);
            }
            return *this;
        }
        basic_fixed_string& replace(size_type pos, size_type count, const Element* text)
        {
            return CheckedText(text) ? replace(pos, count, text, Traits::length(text)) : *this;
        }
        basic_fixed_string& replace(size_type pos, size_type count, size_type fillCount, Element value)
        {
            if (CheckedOffset(pos))
            {
                count = std::min(count, size() - pos);
                // Only growth can exceed the size limit, and the first comparison keeps the
                // unsigned subtraction from wrapping when the text shrinks. Replacing 4 characters
                // by 6 grows the string by 2, and that 2 is compared with 65535 - size(). count
                // has to be cut to the real tail beforehand, or npos would hide the growth.
                if (fillCount > count && fillCount - count > 0xFFFFu - size())
                {
                    VQ_Assert(false, "Result is too long");
                    return *this;
                }
                Core::ReplaceFill(Text(), pos, count, fillCount, value);
            }
            return *this;
        }
        basic_fixed_string& replace(size_type pos, size_type count, view_type view) { return replace(pos, count, view.data(), view.size()); }
        basic_fixed_string& replace(const_iterator first, const_iterator last, const basic_fixed_string& other)
        {
            return replace(Offset(first), static_cast<size_type>(last - first), other.data(), other.size());
        }
        basic_fixed_string& replace(const_iterator first, const_iterator last, const Element* text, size_type textCount)
        {
            return replace(Offset(first), static_cast<size_type>(last - first), text, textCount);
        }
        basic_fixed_string& replace(const_iterator first, const_iterator last, const Element* text)
        {
            return replace(Offset(first), static_cast<size_type>(last - first), text);
        }
        basic_fixed_string& replace(const_iterator first, const_iterator last, size_type fillCount, Element value)
        {
            return replace(Offset(first), static_cast<size_type>(last - first), fillCount, value);
        }
        basic_fixed_string& replace(const_iterator first, const_iterator last, view_type view)
        {
            return replace(Offset(first), static_cast<size_type>(last - first), view.data(), view.size());
        }

        // Access
        reference at(size_type index) { return CheckedIndex(index) ? m_buffer[index] : Sentinel(); }
        const_reference at(size_type index) const { return CheckedIndex(index) ? m_buffer[index] : Sentinel(); }
        reference operator[](size_type index) { return CheckedIndex(index) ? m_buffer[index] : Sentinel(); }
        const_reference operator[](size_type index) const { return CheckedIndex(index) ? m_buffer[index] : Sentinel(); }
        reference front() { return CheckedFront() ? m_buffer[0] : Sentinel(); }
        const_reference front() const { return CheckedFront() ? m_buffer[0] : Sentinel(); }
        reference back() { return CheckedBack() ? m_buffer[m_size - 1] : Sentinel(); }
        const_reference back() const { return CheckedBack() ? m_buffer[m_size - 1] : Sentinel(); }
        // Gives write access to the raw buffer. Writing through it does not change m_size, so code
        // that fills the buffer this way has to set the length separately, for instance with
        // resize_no_construct.
        Element* data() noexcept { return m_buffer; }
        const Element* data() const noexcept { return m_buffer; }
        const Element* c_str() const noexcept { return m_buffer; }
        iterator begin() noexcept { return m_buffer; }
        const_iterator begin() const noexcept { return m_buffer; }
        iterator end() noexcept { return m_buffer + m_size; }
        const_iterator end() const noexcept { return m_buffer + m_size; }
        const_iterator cbegin() const noexcept { return begin(); }
        const_iterator cend() const noexcept { return end(); }
        reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
        const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
        reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
        const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
        const_reverse_iterator crbegin() const noexcept { return rbegin(); }
        const_reverse_iterator crend() const noexcept { return rend(); }
        // The view points into this object's buffer and remembers the size of the moment. It must
        // not outlive the string, and its length does not follow later edits.
        operator view_type() const noexcept { return view_type(m_buffer, m_size); }

        // Capacity
        size_type size() const noexcept { return m_size; }
        size_type length() const noexcept { return m_size; }
        bool empty() const noexcept { return m_size == 0; }
        static constexpr size_type capacity() noexcept { return MaxElementCount; }
        static constexpr size_type max_size() noexcept { return MaxElementCount; }
        //! Nothing to do below the capacity; above it the request is refused.
        void reserve(size_type newCapacity = 0) { Core::Fits(Text(), newCapacity); }
        void resize(size_type newSize) { resize(newSize, Element()); }
        // Growing goes through append, so a size beyond the capacity is refused and the string
        // keeps its old length. Callers that depend on the new length should check size()
        // afterwards.
        void resize(size_type newSize, Element fill)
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
        // Grows without writing the added characters: they are whatever the buffer held, which may
        // be left over from earlier, longer text. The caller is expected to write them afterwards.
        void resize_no_construct(size_type newSize)
        {
            if (newSize <= size())
            {
                erase(newSize);
            }
            else if (Core::Fits(Text(), newSize))
            {
                Core::SetSize(Text(), newSize);
            }
        }
        // A plain test with no side effects, for asking in advance; reserve passes its size to
        // Core::Fits instead.
        bool fits_in_capacity(size_type newSize) const { return newSize <= capacity(); }

        // Other
        size_type copy(Element* destination, size_type count, size_type pos = 0) const
        {
            if (!CheckedOffset(pos))
            {
                return 0;
            }
            const size_type copied = std::min(count, size() - pos);
            if (copied)
            {
                Traits::copy(destination, m_buffer + pos, copied);
            }
            return copied;
        }
        void swap(basic_fixed_string& other)
        {
            // Three moves through a temporary, each copying characters, so the cost grows with the
            // text. Swapping a string with itself works too: the temporary takes the text, the
            // self-move is skipped, and the last step puts the text back.
            basic_fixed_string temp(static_cast<basic_fixed_string&&>(other));
            other = static_cast<basic_fixed_string&&>(*this);
            *this = static_cast<basic_fixed_string&&>(temp);
        }
        basic_fixed_string substr(size_type pos = 0, size_type count = npos) const { return basic_fixed_string(*this, pos, count); }

        int compare(view_type view) const noexcept { return Ops::Compare(m_buffer, m_size, view.data(), view.size()); }
        int compare(const basic_fixed_string& other) const noexcept { return compare(view_type(other)); }
        int compare(const Element* text) const { return compare(view_type(text)); }
        int compare(size_type pos, size_type count, view_type view) const
        {
            // A bad offset is reported and yields 0, the same value as for equal texts, so the
            // result alone does not tell the two apart.
            if (!CheckedOffset(pos))
            {
                return 0;
            }
            return Ops::Compare(m_buffer + pos, std::min(count, size() - pos), view.data(), view.size());
        }
        int compare(size_type pos, size_type count, const basic_fixed_string& other) const { return compare(pos, count, view_type(other)); }
        int compare(size_type pos, size_type count, const Element* text) const { return compare(pos, count, view_type(text)); }
        int compare(size_type pos, size_type count, const Element* text, size_type textCount) const
        {
            return compare(pos, count, view_type(text, textCount));
        }

        bool starts_with(view_type view) const noexcept { return view_type(*this).starts_with(view); }
        // A null prefix counts as an empty one and gives true; the test comes first so that no
        // view is built from a null pointer.
        bool starts_with(const Element* text) const { return !text || starts_with(view_type(text)); }
        bool starts_with(Element value) const noexcept { return m_size && Traits::eq(m_buffer[0], value); }
        bool ends_with(view_type view) const noexcept { return view_type(*this).ends_with(view); }
        bool ends_with(const Element* text) const { return !text || ends_with(view_type(text)); }
        bool ends_with(Element value) const noexcept { return m_size && Traits::eq(m_buffer[m_size - 1], value); }
        bool contains(view_type view) const noexcept { return find(view) != npos; }
        bool contains(const Element* text) const { return find(text) != npos; }
        bool contains(Element value) const noexcept { return find(value) != npos; }

        size_type find(view_type view, size_type pos = 0) const noexcept { return Ops::Find(m_buffer, m_size, view.data(), pos, view.size()); }
        size_type find(const Element* text, size_type pos, size_type count) const noexcept { return Ops::Find(m_buffer, m_size, text, pos, count); }
        // The text must not be null: its length is measured right here, with no CheckedText call
        // before it.
        size_type find(const Element* text, size_type pos = 0) const { return find(text, pos, Traits::length(text)); }
        // A single character is searched for as a text of length 1, using the address of the
        // parameter, which lives until the call returns.
        size_type find(Element value, size_type pos = 0) const noexcept { return find(&value, pos, 1); }
        size_type rfind(view_type view, size_type pos = npos) const noexcept { return Ops::RFind(m_buffer, m_size, view.data(), pos, view.size()); }
        size_type rfind(const Element* text, size_type pos, size_type count) const noexcept { return Ops::RFind(m_buffer, m_size, text, pos, count); }
        size_type rfind(const Element* text, size_type pos = npos) const { return rfind(text, pos, Traits::length(text)); }
        size_type rfind(Element value, size_type pos = npos) const noexcept { return rfind(&value, pos, 1); }
// Generates four overloads for each set search. The view and pointer-with-count forms call Ops
// directly, the zero-terminated form measures its set first, and the single-character form passes
// a set of one. The default position is a parameter because forward searches start at 0 and
// backward ones at npos, meaning the end.
#define VQSTD_FIXED_STRING_SET_FIND(_name, _op, _defaultPos)                                                                                  \
    size_type _name(view_type view, size_type pos = _defaultPos) const noexcept { return Ops::_op(m_buffer, m_size, view.data(), pos, view.size()); } \
    size_type _name(const Element* set, size_type pos, size_type count) const noexcept { return Ops::_op(m_buffer, m_size, set, pos, count); }     \
    size_type _name(const Element* set, size_type pos = _defaultPos) const { return _name(set, pos, Traits::length(set)); }                        \
    size_type _name(Element value, size_type pos = _defaultPos) const noexcept { return _name(&value, pos, 1); }
        VQSTD_FIXED_STRING_SET_FIND(find_first_of, FindFirstOf, 0)
        VQSTD_FIXED_STRING_SET_FIND(find_last_of, FindLastOf, npos)
        VQSTD_FIXED_STRING_SET_FIND(find_first_not_of, FindFirstNotOf, 0)
        VQSTD_FIXED_STRING_SET_FIND(find_last_not_of, FindLastNotOf, npos)
#undef VQSTD_FIXED_STRING_SET_FIND

        //! There is no block to leak: the string is emptied.
        void leak_and_reset() { clear(); }
        bool validate() const { return true; }
        int validate_iterator(const_iterator where) const
        {
            // std::less orders pointers consistently even when they belong to different objects,
            // which the built-in < does not promise; where may point anywhere. The result is 0
            // outside the text, 1 for end() and 3 for a position that holds a character.
            const std::less<const_iterator> less;
            if (less(where, begin()) || less(end(), where))
            {
                return 0;
            }
            return where == end() ? 1 : 3;
        }

        //! Formats like printf; a result longer than the capacity gives an empty string.
        template<class... Args>
        static basic_fixed_string format(const Element* formatText, const Args&... args)
        {
            (_Format_Internal::ValidFormatArg(args), ...);
            // The result starts out empty and Core writes into its buffer through the Text object.
            // The arguments are passed through ValidFormatArg before that, one call for each.
            basic_fixed_string result;
            Core::Format(result.Text(), formatText, args...);
            return result;
        }
        static basic_fixed_string format_arg(const Element* formatText, va_list args)
        {
            basic_fixed_string result;
            Core::FormatArg(result.Text(), formatText, args);
            return result;
        }

    private:
        //! Whether the range was appended; the reports are those of a text append.
        template<class InputIt>
        bool AppendRange(InputIt first, InputIt last)
        {
            // A pointer range over the string's own element type is already contiguous text, so
            // its length is a simple subtraction and no intermediate buffer is needed. Other
            // iterators, and pointers to other element types, take the gathering branch.
            if constexpr (std::is_pointer_v<InputIt> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<InputIt>>, Element>)
            {
                const size_type count = static_cast<size_type>(last - first);
                if (!Core::AppendFits(Text(), count))
                {
                    return false;
                }
                Core::Replace(Text(), size(), 0, first, count);
                return true;
            }
            else
            {
                // The range may walk this very string: it is read completely before anything changes.
                Element gathered[MaxElementCount + 1];
                size_type count = 0;
                // Reads the range once, so single-pass iterators work. With a capacity of 4 and 6
                // elements, the first 4 are stored while count still reaches 6; AppendFits then
                // refuses 6, and Replace is not asked to read beyond what was gathered.
                for (; first != last; ++first, ++count)
                {
                    if (count < MaxElementCount)
                    {
                        gathered[count] = static_cast<Element>(*first);
                    }
                }
                if (!Core::AppendFits(Text(), count))
                {
                    return false;
                }
                Core::Replace(Text(), size(), 0, gathered, count);
                return true;
            }
        }
        // Clears the whole buffer, not just the first element, so construction costs time in
        // proportion to the capacity even for a short text. It also sets up the empty,
        // zero-terminated state that the other methods start from.
        void Reset() noexcept
        {
            Traits::assign(m_buffer, MaxElementCount + 1, Element());
            m_size = 0;
        }
        // Bundles what Core needs, which lets its functions be written without the capacity as a
        // template parameter. It is built anew for each call, and no caller here stores m_size
        // afterwards, so the new size has to come back through this object.
        typename Core::Text Text() { return typename Core::Text{ m_buffer, m_size, MaxElementCount }; }
        // Does not check that the iterator belongs to this string. One before the start wraps to a
        // huge value, which CheckedOffset then rejects like any other offset past the end.
        size_type Offset(const_iterator where) const { return static_cast<size_type>(where - m_buffer); }
        // Accepts pos equal to size(), the position after the last character, which is valid for
        // inserting, erasing and comparing. CheckedIndex is stricter because it guards access to
        // an actual character.
        bool CheckedOffset(size_type pos) const
        {
            if (pos > size())
            {
                VQ_Assert(false, "Invalid offset");
                return false;
            }
            return true;
        }
        bool CheckedIndex(size_type index) const
        {
            if (index >= size())
            {
                VQ_Assert(false, "Invalid offset");
                return false;
            }
            return true;
        }
        static bool CheckedText(const Element* text)
        {
            if (!text)
            {
                VQ_Assert(false, "Invalid input!");
                return false;
            }
            return true;
        }
        bool CheckedFront() const
        {
            if (!m_size)
            {
                VQ_Assert(false, "VQStd::fixed_string::front - string is empty!");
                return false;
            }
            return true;
        }
        bool CheckedBack() const
        {
            if (!m_size)
            {
                VQ_Assert(false, "VQStd::fixed_string::back - string is empty!");
                return false;
            }
            return true;
        }
        static Element& Sentinel()
        {
            // Handed out after a reported bad index; never part of any string.
            static thread_local Element s_sentinel;
            // Cleared on each request, so a value written through an earlier bad access is not
            // seen by the next one. Two such references obtained on one thread name the same
            // element, and thread_local keeps threads from sharing it.
            s_sentinel = Element();
            return s_sentinel;
        }

        // One element more than the capacity, so that the terminating zero still has a place when
        // the string is full.
        Element m_buffer[MaxElementCount + 1];
        VQ::u16 m_size;
    };

    template<std::size_t MaxElementCount>
    using fixed_string = basic_fixed_string<char, MaxElementCount>;
    template<std::size_t MaxElementCount>
    using fixed_wstring = basic_fixed_string<wchar_t, MaxElementCount>;

    // Comparison with fixed strings of any capacity, strings, C strings and views
    template<class E, std::size_t N, std::size_t M, class T>
    bool operator==(const basic_fixed_string<E, N, T>& left, const basic_fixed_string<E, M, T>& right) noexcept
    {
        return left.compare(basic_string_view<E, T>(right)) == 0;
    }
    template<class E, std::size_t N, class T>
    bool operator==(const basic_fixed_string<E, N, T>& left, const E* right)
    {
        return left.compare(right) == 0;
    }
    // type_identity_t keeps the second parameter out of template deduction: E and T come from the
    // fixed string alone, and the right side may then be anything that converts implicitly to the
    // view.
    template<class E, std::size_t N, class T>
    bool operator==(const basic_fixed_string<E, N, T>& left, std::type_identity_t<basic_string_view<E, T>> right) noexcept
    {
        return left.compare(right) == 0;
    }
    template<class E, std::size_t N, class T, class A>
    bool operator==(const basic_fixed_string<E, N, T>& left, const basic_string<E, T, A>& right) noexcept
    {
        return left.compare(basic_string_view<E, T>(right)) == 0;
    }
    // compare returns a negative, zero or positive int, and comparing that with 0 turns it into
    // the ordering value from which the compiler derives <, <=, > and >=. The two capacities may
    // differ, since the right side is compared as a view.
    template<class E, std::size_t N, std::size_t M, class T>
    std::strong_ordering operator<=>(const basic_fixed_string<E, N, T>& left, const basic_fixed_string<E, M, T>& right) noexcept
    {
        return left.compare(basic_string_view<E, T>(right)) <=> 0;
    }
    template<class E, std::size_t N, class T>
    std::strong_ordering operator<=>(const basic_fixed_string<E, N, T>& left, const E* right)
    {
        return left.compare(right) <=> 0;
    }
    template<class E, std::size_t N, class T>
    std::strong_ordering operator<=>(const basic_fixed_string<E, N, T>& left, std::type_identity_t<basic_string_view<E, T>> right) noexcept
    {
        return left.compare(right) <=> 0;
    }
    template<class E, std::size_t N, class T, class A>
    std::strong_ordering operator<=>(const basic_fixed_string<E, N, T>& left, const basic_string<E, T, A>& right) noexcept
    {
        return left.compare(basic_string_view<E, T>(right)) <=> 0;
    }

    // Concatenation
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(const basic_fixed_string<E, N, T>& left, std::type_identity_t<basic_string_view<E, T>> right)
    {
        basic_fixed_string<E, N, T> result(left);
        // append returns a plain reference, which would make the return value a copy; the cast
        // selects the move constructor. The result has the capacity of the fixed-string operand,
        // so a right side that does not fit is refused and the left text comes back alone: with
        // capacity 8, "abcdef" + "xyz" gives "abcdef".
        return static_cast<basic_fixed_string<E, N, T>&&>(result.append(right.data(), right.size()));
    }
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(const basic_fixed_string<E, N, T>& left, const basic_fixed_string<E, N, T>& right)
    {
        basic_fixed_string<E, N, T> result(left);
        return static_cast<basic_fixed_string<E, N, T>&&>(result.append(right));
    }
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(const basic_fixed_string<E, N, T>& left, const E* right)
    {
        basic_fixed_string<E, N, T> result(left);
        return static_cast<basic_fixed_string<E, N, T>&&>(result.append(right));
    }
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(const basic_fixed_string<E, N, T>& left, E right)
    {
        basic_fixed_string<E, N, T> result(left);
        result.push_back(right);
        return result;
    }
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(const E* left, const basic_fixed_string<E, N, T>& right)
    {
        basic_fixed_string<E, N, T> result(left);
        return static_cast<basic_fixed_string<E, N, T>&&>(result.append(right));
    }
    template<class E, std::size_t N, class T>
    basic_fixed_string<E, N, T> operator+(std::type_identity_t<basic_string_view<E, T>> left, const basic_fixed_string<E, N, T>& right)
    {
        basic_fixed_string<E, N, T> result(left);
        return static_cast<basic_fixed_string<E, N, T>&&>(result.append(right));
    }

    template<class E, std::size_t N, class T>
    void swap(basic_fixed_string<E, N, T>& left, basic_fixed_string<E, N, T>& right)
    {
        left.swap(right);
    }

    template<class E, std::size_t N, class T, class StreamTraits>
    std::basic_ostream<E, StreamTraits>& operator<<(std::basic_ostream<E, StreamTraits>& stream, const basic_fixed_string<E, N, T>& text)
    {
        // Goes through a view carrying the stream's own traits, which may differ from the
        // string's. The standard inserter then applies the stream's width and fill settings, and
        // the explicit length lets embedded zeros through.
        return stream << std::basic_string_view<E, StreamTraits>(text.data(), text.size());
    }
} // namespace VQStd

template<class E, std::size_t N, class T>
struct std::hash<VQStd::basic_fixed_string<E, N, T>>
{
    // Hashes just the characters in use, not the rest of the buffer. Equal texts therefore hash
    // alike whatever the capacity, and match the hash of a standard view of the same text.
    std::size_t operator()(const VQStd::basic_fixed_string<E, N, T>& text) const noexcept
    {
        return std::hash<std::basic_string_view<E, T>>()(std::basic_string_view<E, T>(text.data(), text.size()));
    }
};

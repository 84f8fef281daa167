/*
 * Keeps text in one 24-byte union that holds either the characters themselves or a pointer, a size
 * and a capacity, told apart by the top bit of the last byte. Reads go through the union's
 * accessors, so the rest of the class need not know which form is active. Overloads taking
 * strings, views, iterators or single characters mostly reduce to a pointer and a length before
 * they reach the out-of-line members or the search and compare routines in Ops. Editing can move
 * the text, so pointers, iterators and views taken earlier must be fetched again. The operators,
 * hash and stream output at the end use public members alone.
 */
#pragma once
// The container layer's string: the interface of a standard-library string
// (same member names, positions, counts and npos) with short-string storage.
// Up to 22 characters live inside the 24-byte object; longer texts live in one
// block from VQStd::allocator. Violated preconditions are reported through the
// trace's assert and never throw. The members are instantiated once, for char
// and wchar_t, in string.cpp.

#include <VqCore/std/allocator.h>
#include <VqCore/std/string/string_append.h>
#include <VqCore/std/string/string_ops.h>

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

namespace VQStd
{
    template<class Element, class Traits = std::char_traits<Element>>
    using basic_string_view = std::basic_string_view<Element, Traits>;
    using string_view = basic_string_view<char>;
    using wstring_view = basic_string_view<wchar_t>;

    // Declared ahead of the class because the format functions below name string and wstring as
    // return types. The default template arguments may be given just once, so they stand here and
    // the definition repeats none.
    template<class Element, class Traits = std::char_traits<Element>, class Allocator = VQStd::allocator>
    class basic_string;

    using string = basic_string<char>;
    using wstring = basic_string<wchar_t>;

    namespace _Format_Internal
    {
        //! Exists only for the argument types the format functions accept.
        struct ValidFormatArg
        {
            // The constructors are empty because finding a matching one is the whole check; no
            // value is kept. They are not explicit and cover the arithmetic types plus pointers,
            // so a class object without a conversion to one of these stops the build.
            ValidFormatArg(bool) {}
            ValidFormatArg(char) {}
            ValidFormatArg(unsigned char) {}
            ValidFormatArg(signed char) {}
            ValidFormatArg(wchar_t) {}
            ValidFormatArg(char16_t) {}
            ValidFormatArg(char32_t) {}
            ValidFormatArg(unsigned short) {}
            ValidFormatArg(short) {}
            ValidFormatArg(unsigned int) {}
            ValidFormatArg(int) {}
            ValidFormatArg(unsigned long) {}
            ValidFormatArg(long) {}
            ValidFormatArg(unsigned long long) {}
            ValidFormatArg(long long) {}
            ValidFormatArg(float) {}
            ValidFormatArg(double) {}
            ValidFormatArg(const char*) {}
            ValidFormatArg(const wchar_t*) {}
            // Catches object pointers other than the two text kinds, such as an int*, which prefer
            // this conversion to the one to bool.
            ValidFormatArg(const void*) {}
        };

        // C variadic functions: float arrives as double and char as int, and the argument types
        // are lost. The check in basic_string::format happens before the call for that reason; a
        // direct call here skips it.
        string raw_format(const char* format, ...);
        wstring raw_format(const wchar_t* format, ...);
    } // namespace _Format_Internal

    string format_arg(const char* format, va_list args);
    wstring format_arg(const wchar_t* format, va_list args);

    // The base receives this class as its own template argument and supplies further append forms,
    // among them the iterator-range one that a constructor below calls. Declaring append here
    // would hide the base's overloads, so the using declarations in the appending section must
    // stay.
    template<class Element, class Traits, class Allocator>
    class basic_string : public Internal::StringAppendForms<basic_string<Element, Traits, Allocator>, Element, Traits>
    {
        using Ops = Internal::StringOps<Element>;
        using Appends = Internal::StringAppendForms<basic_string, Element, Traits>;

        // Accepts types that convert to a view but not to a character pointer. A std::string_view
        // qualifies; a literal such as "abc" does not and goes to the pointer overloads, which
        // measure it themselves. basic_string is shut out by name, since its own conversion to a
        // view would otherwise let it match here instead of the copy overloads.
        template<class T>
        using EnableIfViewLike = std::enable_if_t<
            std::is_convertible_v<const T&, basic_string_view<Element, Traits>> && !std::is_convertible_v<const T&, const Element*> &&
            !std::is_same_v<std::remove_cv_t<T>, basic_string>>;

    public:
        using traits_type = Traits;
        using value_type = Element;
        using allocator_type = Allocator;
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

        // The largest size_type, so it lies beyond every real position. It serves both as the "not
        // found" result and as a count meaning "up to the end".
        static constexpr size_type npos = static_cast<size_type>(-1);

        //! Short form: the characters with their NUL, then one byte of 7 size bits
        //! and the flag as its most significant bit.
        struct ShortStringData
        {
            // Reserves at least one byte for the size and one element for the NUL. With 1-byte
            // elements this is 23 / 1 - 1 = 22; with 2-byte elements 23 / 2 - 1 = 10; with 4-byte
            // elements 23 / 4 - 1 = 4.
            static constexpr size_type Capacity = (23 / sizeof(Element)) - 1;
            Element m_buffer[Capacity + 1];
            // Takes whatever the buffer leaves of the 24 bytes: 1 byte for 1-byte elements, 24 -
            // 22 = 2 for 2-byte ones, 24 - 20 = 4 for 4-byte ones. The last of them is the byte
            // that counts, hence the indexing by sizeof minus 1 in the accessors.
            unsigned char m_packed[24 - sizeof(Element) * (Capacity + 1)]; // last byte: size | flag
        };
        //! Allocated form; the flag is the top bit of the capacity word.
        struct AllocatedStringData
        {
            Element* m_data;
            VQ::u64 m_size;
            VQ::u64 m_capacity; // top bit: short-form flag, always 0 here
        };
        // Both forms share the same bytes, and the flag must land in the same place in each. On a
        // little-endian machine the last byte of the object is the most significant byte of
        // m_capacity, so bit 7 of that byte is bit 63 of the capacity. That lets one test tell the
        // forms apart before either is read.
        union Storage
        {
            static constexpr unsigned char ShortFlag = 0x80;
            // All bits but bit 63, which belongs to the flag. A stored capacity therefore has to
            // stay below 2^63.
            static constexpr VQ::u64 CapacityMask = ~(VQ::u64(1) << 63);

            // Every other accessor depends on this test, so the last byte must hold a valid flag
            // before any of them is called.
            bool ShortStringOptimizationActive() const { return (m_short.m_packed[sizeof(m_short.m_packed) - 1] & ShortFlag) != 0; }
            // In the short form the result points into this object, not to the heap, so it must
            // not be freed and does not stay with the text when the text moves to another string.
            Element* GetData() { return ShortStringOptimizationActive() ? m_short.m_buffer : m_allocated.m_data; }
            const Element* GetData() const { return ShortStringOptimizationActive() ? m_short.m_buffer : m_allocated.m_data; }
            size_type GetSize() const
            {
                // A last byte of 0x85 means short form with 0x85 & 0x7F = 5 characters. In the
                // allocated form the size is a full 64-bit field and needs no masking.
                return ShortStringOptimizationActive() ? (m_short.m_packed[sizeof(m_short.m_packed) - 1] & 0x7F) : m_allocated.m_size;
            }
            // Changes the count alone: no NUL is written and the capacity is not checked. The
            // caller must have made room first and must terminate the text itself.
            void SetSize(size_type size)
            {
                if (ShortStringOptimizationActive())
                {
                    // The flag shares this byte with the size, so it has to be written again each
                    // time; storing the bare size would turn the string into the allocated form. A
                    // size of 5 is stored as 0x85. The size must not exceed the short capacity.
                    m_short.m_packed[sizeof(m_short.m_packed) - 1] = static_cast<unsigned char>(ShortFlag | size);
                }
                else
                {
                    m_allocated.m_size = size;
                }
            }
            size_type GetCapacity() const
            {
                return ShortStringOptimizationActive() ? ShortStringData::Capacity : (m_allocated.m_capacity & CapacityMask);
            }
            //! A capacity of the short form's or less selects the short form.
            void SetCapacity(size_type capacity);
            void SetData(Element* data);
            // Overwrites the pointer without freeing it. If the allocated form is active, its
            // block must already be freed or handed to someone else.
            void ResetShort()
            {
                // Clearing through m_bytes covers all 24 bytes whichever form was active, and it
                // also leaves a NUL as the first character, so the empty string is terminated.
                for (unsigned char& byte : m_bytes)
                {
                    byte = 0;
                }
                // Must follow the loop, which clears this byte too. The flag with seven zero size
                // bits reads as a short string of length 0.
                m_bytes[sizeof(m_bytes) - 1] = ShortFlag;
            }

            ShortStringData m_short;
            AllocatedStringData m_allocated;
            unsigned char m_bytes[24];
        };
        // If the two layouts differed in size, the flag byte of the short form would no longer
        // coincide with the top byte of the capacity word.
        static_assert(sizeof(ShortStringData) == 24 && sizeof(AllocatedStringData) == 24);

        // Construction
        basic_string() noexcept { m_storage.ResetShort(); }
        // The argument is ignored; the string starts out exactly as with the default constructor.
        explicit basic_string(const Allocator&) noexcept { m_storage.ResetShort(); }
        basic_string(const Element* text, size_type count);
        basic_string(const Element* text);
        basic_string(size_type count, Element value);
        basic_string(std::initializer_list<Element> list);
        basic_string(const basic_string& other);
        basic_string(const basic_string& other, size_type pos, size_type count = npos);
        basic_string(basic_string&& other) noexcept;
        basic_string(view_type view, size_type pos, size_type count);
        //! Explicit, as for the standard string, so that overloads taking a view
        //! and a string stay unambiguous.
        template<class T, class = EnableIfViewLike<T>>
        explicit basic_string(const T& viewLike)
            : basic_string(view_type(viewLike).data(), view_type(viewLike).size())
        {
        }
        //! Standard strings convert implicitly, so text made by the standard library passes straight in.
        template<class StdAllocator>
        basic_string(const std::basic_string<Element, Traits, StdAllocator>& text)
            : basic_string(text.data(), text.size())
        {
        }
        // The constraint keeps two integers of the same type, as in (3, 65), away from this
        // template; they go to the count-and-value constructor instead of being taken for
        // iterators.
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        basic_string(InputIt first, InputIt last)
        {
            // The storage has no initializer, and append reads the flag to learn the current size
            // and capacity, so a valid empty state must exist first.
            m_storage.ResetShort();
            append(first, last);
        }
        // Without this, nullptr would convert to const Element* and be taken for text whose length
        // must be measured. Deleting the overload turns that into a compile error.
        basic_string(std::nullptr_t) = delete;
        ~basic_string();

        // Assignment
        basic_string& operator=(const basic_string& other) { return assign(other); }
        // A named rvalue reference is itself an lvalue, so without the cast this would select the
        // copying assign.
        basic_string& operator=(basic_string&& other) noexcept { return assign(static_cast<basic_string&&>(other)); }
        basic_string& operator=(const Element* text) { return assign(text); }
        basic_string& operator=(Element value) { return assign(size_type(1), value); }
        basic_string& operator=(std::initializer_list<Element> list) { return assign(list.begin(), list.size()); }
        template<class T, class = EnableIfViewLike<T>>
        basic_string& operator=(const T& viewLike)
        {
            return assign(view_type(viewLike));
        }
        // Rejects a literal nullptr at compile time, as the deleted constructor does. A pointer
        // variable that happens to be null still reaches the const Element* overload.
        basic_string& operator=(std::nullptr_t) = delete;

        basic_string& assign(const basic_string& other);
        basic_string& assign(basic_string&& other) noexcept;
        basic_string& assign(const basic_string& other, size_type pos, size_type count = npos);
        basic_string& assign(view_type view) { return assign(view.data(), view.size()); }
        basic_string& assign(const Element* text, size_type count);
        basic_string& assign(const Element* text);
        basic_string& assign(size_type count, Element value);
        basic_string& assign(std::initializer_list<Element> list) { return assign(list.begin(), list.size()); }
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        basic_string& assign(InputIt first, InputIt last)
        {
            // The range is read completely into a separate string before this one changes, so the
            // iterators may point into this string. After the swap the previous contents belong to
            // copy and go away with it.
            basic_string copy(first, last);
            swap(copy);
            return *this;
        }

        // Appending
        basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
        basic_string& append(const basic_string& other, size_type pos, size_type count = npos);
        basic_string& append(const Element* text, size_type count);
        basic_string& append(const Element* text);
        basic_string& append(size_type count, Element value);
        using Appends::append;
        using Appends::operator+=;
        void push_back(Element value);

        // Insertion
        basic_string& insert(size_type pos, const basic_string& other) { return insert(pos, other.data(), other.size()); }
        basic_string& insert(size_type pos, const basic_string& other, size_type otherPos, size_type count = npos);
        basic_string& insert(size_type pos, const Element* text, size_type count);
        basic_string& insert(size_type pos, const Element* text);
        basic_string& insert(size_type pos, size_type count, Element value);
        basic_string& insert(size_type pos, view_type view) { return insert(pos, view.data(), view.size()); }
        iterator insert(const_iterator where, Element value) { return insert(where, size_type(1), value); }
        iterator insert(const_iterator where, size_type count, Element value);
        iterator insert(const_iterator where, std::initializer_list<Element> list);
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        iterator insert(const_iterator where, InputIt first, InputIt last)
        {
            // Taken as an offset before the insertion, because growing may move the text and leave
            // where dangling.
            const size_type pos = static_cast<size_type>(where - data());
            // Copying the range first gives the pointer-and-length form contiguous characters
            // whatever the iterator type, and lets the range come from this string itself.
            const basic_string inserted(first, last);
            insert(pos, inserted.data(), inserted.size());
            // Computed from data() again, since the text may now be at a new address. The result
            // points to the first inserted character.
            return data() + pos;
        }

        // Removal
        basic_string& erase(size_type pos = 0, size_type count = npos);
        iterator erase(const_iterator where);
        iterator erase(const_iterator first, const_iterator last);
        void clear();
        void pop_back();

        // Replacement
        basic_string& replace(size_type pos, size_type count, const basic_string& other) { return replace(pos, count, other.data(), other.size()); }
        basic_string& replace(size_type pos, size_type count, const basic_string& other, size_type otherPos, size_type otherCount = npos);
        basic_string& replace(size_type pos, size_type count, const Element* text, size_type textCount);
        basic_string& replace(size_type pos, size_type count, const Element* text);
        basic_string& replace(size_type pos, size_type count, size_type fillCount, Element value);
        basic_string& replace(size_type pos, size_type count, view_type view) { return replace(pos, count, view.data(), view.size()); }
        // The iterator forms turn [first, last) into a position and a count and pass them on. Both
        // iterators must belong to this string, with first not after last.
        basic_string& replace(const_iterator first, const_iterator last, const basic_string& other)
        {
            return replace(Offset(first), Length(first, last), other.data(), other.size());
        }
        basic_string& replace(const_iterator first, const_iterator last, const Element* text, size_type textCount)
        {
            return replace(Offset(first), Length(first, last), text, textCount);
        }
        basic_string& replace(const_iterator first, const_iterator last, const Element* text)
        {
            // Leaves the length to the position-based overload for NUL-terminated text.
            return replace(Offset(first), Length(first, last), text);
        }
        basic_string& replace(const_iterator first, const_iterator last, size_type fillCount, Element value)
        {
            return replace(Offset(first), Length(first, last), fillCount, value);
        }
        basic_string& replace(const_iterator first, const_iterator last, view_type view)
        {
            return replace(Offset(first), Length(first, last), view.data(), view.size());
        }

        // Access
        reference at(size_type index);
        const_reference at(size_type index) const;
        reference operator[](size_type index);
        const_reference operator[](size_type index) const;
        reference front();
        const_reference front() const;
        reference back();
        const_reference back() const;
        // The pointer holds until the text moves or the string ends. For short text it lies inside
        // the object, so even moving the string to another object leaves it behind.
        Element* data() noexcept { return m_storage.GetData(); }
        const Element* data() const noexcept { return m_storage.GetData(); }
        // Returns the same pointer as data() and adds no terminator, so whatever edits the
        // characters has to keep a NUL after the last one.
        const Element* c_str() const noexcept { return m_storage.GetData(); }
        iterator begin() noexcept { return data(); }
        const_iterator begin() const noexcept { return data(); }
        iterator end() noexcept { return data() + size(); }
        const_iterator end() const noexcept { return data() + size(); }
        const_iterator cbegin() const noexcept { return begin(); }
        const_iterator cend() const noexcept { return end(); }
        reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
        const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
        reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
        const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
        const_reverse_iterator crbegin() const noexcept { return rbegin(); }
        const_reverse_iterator crend() const noexcept { return rend(); }
        // Copies nothing: the view refers to this string's characters and must not outlive them or
        // be kept across an edit. Being implicit, it lets a string go wherever a view is taken.
        operator view_type() const noexcept { return view_type(data(), size()); }

        // Capacity
        size_type size() const noexcept { return m_storage.GetSize(); }
        size_type length() const noexcept { return size(); }
        bool empty() const noexcept { return size() == 0; }
        size_type capacity() const noexcept { return m_storage.GetCapacity(); }
        // 2^33 bytes of characters: 8,589,934,592 elements of 1 byte, or 4,294,967,296 of 2 bytes.
        static constexpr size_type max_size() noexcept { return (size_type(1) << 33) / sizeof(Element); }
        void reserve(size_type newCapacity = 0);
        // Element() is the NUL character, so growing this way adds NULs that count towards the
        // size.
        void resize(size_type newSize) { resize(newSize, Element()); }
        void resize(size_type newSize, Element fill);
        //! Shrinking erases; growing leaves the added characters as they were.
        void resize_no_construct(size_type newSize);
        bool fits_in_capacity(size_type newSize) const { return newSize <= capacity(); }
        //! The one call that gives memory back: a text that fits the short form
        //! moves into it, a longer one into a block of its rounded size.
        void shrink_to_fit();

        // Other
        size_type copy(Element* destination, size_type count, size_type pos = 0) const;
        void swap(basic_string& other) noexcept;
        basic_string substr(size_type pos = 0, size_type count = npos) const { return basic_string(*this, pos, count); }

        // Lengths are passed explicitly on both sides, so characters after an embedded NUL take
        // part in the comparison.
        int compare(const basic_string& other) const noexcept { return Ops::Compare(data(), size(), other.data(), other.size()); }
        int compare(size_type pos, size_type count, const basic_string& other) const { return compare(pos, count, other.data(), other.size()); }
        int compare(size_type pos, size_type count, const basic_string& other, size_type otherPos, size_type otherCount = npos) const;
        // The other text is measured up to its first NUL and must not be null.
        int compare(const Element* text) const { return Ops::Compare(data(), size(), text, Traits::length(text)); }
        int compare(size_type pos, size_type count, const Element* text) const { return compare(pos, count, text, Traits::length(text)); }
        int compare(size_type pos, size_type count, const Element* text, size_type textCount) const;
        int compare(view_type view) const noexcept { return Ops::Compare(data(), size(), view.data(), view.size()); }

        // The length test has to come first: it stops Traits::compare from reading past the end of
        // this string. An empty view matches every string.
        bool starts_with(view_type view) const noexcept { return view.size() <= size() && Traits::compare(data(), view.data(), view.size()) == 0; }
        // A null pointer counts as an empty prefix and gives true; testing it first keeps the view
        // constructor from measuring a null text.
        bool starts_with(const Element* text) const { return !text || starts_with(view_type(text)); }
        bool starts_with(Element value) const noexcept { return !empty() && Traits::eq(front_unchecked(), value); }
        bool ends_with(view_type view) const noexcept
        {
            // The length test also keeps the subtraction from wrapping. For "config.txt" and
            // ".txt" the comparison starts at 10 - 4 = 6 and covers 4 characters.
            return view.size() <= size() && Traits::compare(data() + size() - view.size(), view.data(), view.size()) == 0;
        }
        bool ends_with(const Element* text) const { return !text || ends_with(view_type(text)); }
        // size() - 1 would wrap for an empty string, so empty() is tested first.
        bool ends_with(Element value) const noexcept { return !empty() && Traits::eq(data()[size() - 1], value); }
        // In the three-argument find the start position comes before the length; swapping them
        // would still compile.
        bool contains(view_type view) const noexcept { return find(view.data(), 0, view.size()) != npos; }
        // Unlike in starts_with and ends_with, text must not be null here, because find measures
        // it.
        bool contains(const Element* text) const { return find(text) != npos; }
        bool contains(Element value) const noexcept { return find(value) != npos; }

        size_type find(const basic_string& other, size_type pos = 0) const noexcept { return find(other.data(), pos, other.size()); }
        size_type find(const Element* text, size_type pos, size_type count) const noexcept { return Ops::Find(data(), size(), text, pos, count); }
        size_type find(const Element* text, size_type pos = 0) const { return find(text, pos, Traits::length(text)); }
        // Treats the character as a text of length 1. The address of the parameter is enough,
        // since it is needed only during the call.
        size_type find(Element value, size_type pos = 0) const noexcept { return find(&value, pos, 1); }
        size_type find(view_type view, size_type pos = 0) const noexcept { return find(view.data(), pos, view.size()); }
        // The npos default sets no upper limit on where a match may start, so the search covers
        // the whole string from its end.
        size_type rfind(const basic_string& other, size_type pos = npos) const noexcept { return rfind(other.data(), pos, other.size()); }
        size_type rfind(const Element* text, size_type pos, size_type count) const noexcept { return Ops::RFind(data(), size(), text, pos, count); }
        size_type rfind(const Element* text, size_type pos = npos) const { return rfind(text, pos, Traits::length(text)); }
        size_type rfind(Element value, size_type pos = npos) const noexcept { return rfind(&value, pos, 1); }
        size_type rfind(view_type view, size_type pos = npos) const noexcept { return rfind(view.data(), pos, view.size()); }
// Produces the same five overloads for each set search. The one taking a pointer, a position and a
// count does the work through Ops, and the other four forward to it. The argument is a set of
// single characters, not a text to be matched as a whole.
#define VQSTD_STRING_SET_FIND(_name, _op, _defaultPos)                                                                                   \
    size_type _name(const basic_string& other, size_type pos = _defaultPos) const noexcept { return _name(other.data(), pos, other.size()); } \
    size_type _name(const Element* set, size_type pos, size_type count) const noexcept { return Ops::_op(data(), size(), set, pos, count); } \
    size_type _name(const Element* set, size_type pos = _defaultPos) const { return _name(set, pos, Traits::length(set)); }                 \
    size_type _name(Element value, size_type pos = _defaultPos) const noexcept { return _name(&value, pos, 1); }                           \
    size_type _name(view_type view, size_type pos = _defaultPos) const noexcept { return _name(view.data(), pos, view.size()); }
        // Searches for a first match start at 0 by default and those for a last match at npos, so
        // the default covers the whole string in both directions.
        VQSTD_STRING_SET_FIND(find_first_of, FindFirstOf, 0)
        VQSTD_STRING_SET_FIND(find_last_of, FindLastOf, npos)
        VQSTD_STRING_SET_FIND(find_first_not_of, FindFirstNotOf, 0)
        VQSTD_STRING_SET_FIND(find_last_not_of, FindLastNotOf, npos)
#undef VQSTD_STRING_SET_FIND

        //! Forgets the block without freeing it (the caller owns what data() returned)
        //! and leaves the string short and empty.
        void leak_and_reset() noexcept { m_storage.ResetShort(); }
        bool validate() const { return true; }
        //! 0: outside [begin, end]; 1: end; 3: valid and dereferenceable.
        int validate_iterator(const_iterator where) const;

        // The string keeps no allocator of its own: this returns a newly made one, and
        // set_allocator ignores its argument.
        allocator_type get_allocator() const { return allocator_type(); }
        void set_allocator(const allocator_type&) {}

        //! Formats like printf; every argument must be one of the types ValidFormatArg accepts.
        template<class... Args>
        static basic_string format(const Element* formatText, const Args&... args)
        {
            (_Format_Internal::ValidFormatArg(args), ...);
            // The overload follows from the type of formatText and yields string or wstring to
            // match. The check above looks at each argument's type alone, not at whether it fits
            // its conversion specifier. A string object does not pass it; hand over c_str()
            // instead.
            return _Format_Internal::raw_format(formatText, args...);
        }

    private:
        // The iterator must lie within this string. One before data() would give a negative
        // difference, which the cast turns into a huge position.
        size_type Offset(const_iterator where) const { return static_cast<size_type>(where - data()); }
        // last must not come before first, or the count wraps in the same way.
        static size_type Length(const_iterator first, const_iterator last) { return static_cast<size_type>(last - first); }
        // Reads the first character without testing for an empty string, so callers check empty()
        // beforehand.
        const Element& front_unchecked() const { return data()[0]; }
        static Element& Sentinel();

        //! Grows the block to hold at least newSize characters, keeping the
        //! first keepCount. False (reported) when the block cannot be had.
        bool Grow(size_type newSize, size_type keepCount);
        //! Makes room for newSize characters; false when the string could not grow.
        bool Prepare(size_type newSize) { return newSize <= capacity() || Grow(newSize, size()); }
        //! The one editing primitive: replaces [pos, pos + removeCount) with the source.
        void ReplaceChecked(size_type pos, size_type removeCount, const Element* source, size_type sourceCount);
        void ReplaceFillChecked(size_type pos, size_type removeCount, size_type fillCount, Element value);
        void FreeBlock();

        // Has no initializer, so each constructor must put it into a valid form before calling a
        // member that reads the size, the capacity or the data.
        Storage m_storage;
    };

    // Keeps including files from instantiating the out-of-line members again. Member templates,
    // such as the iterator-range forms and format, are not covered by an explicit instantiation,
    // so their bodies have to stay in this header.
    extern template class basic_string<char>;
    extern template class basic_string<wchar_t>;

    // Comparison
    template<class E, class T, class A>
    bool operator==(const basic_string<E, T, A>& left, const basic_string<E, T, A>& right) noexcept
    {
        // Different sizes settle the answer without looking at a character: "ab" and "abc" differ
        // by 2 against 3.
        return left.size() == right.size() && left.compare(right) == 0;
    }
    template<class E, class T, class A>
    bool operator==(const basic_string<E, T, A>& left, const E* right)
    {
        return left.compare(right) == 0;
    }
    // type_identity_t keeps the view out of template deduction, so E and T come from the left side
    // alone and whatever converts to the view is accepted on the right. The compiler also tries
    // the operands in reverse, which covers a view on the left.
    template<class E, class T, class A>
    bool operator==(const basic_string<E, T, A>& left, std::type_identity_t<basic_string_view<E, T>> right) noexcept
    {
        return left.compare(right) == 0;
    }
    // The compiler derives <, <=, > and >= from this operator, and != from operator==, so none of
    // them is written out.
    template<class E, class T, class A>
    std::strong_ordering operator<=>(const basic_string<E, T, A>& left, const basic_string<E, T, A>& right) noexcept
    {
        // Comparing the int result with 0 turns it into an ordering: a negative value gives less,
        // 0 gives equal and a positive value gives greater.
        return left.compare(right) <=> 0;
    }
    template<class E, class T, class A>
    std::strong_ordering operator<=>(const basic_string<E, T, A>& left, const E* right)
    {
        return left.compare(right) <=> 0;
    }
    template<class E, class T, class A>
    std::strong_ordering operator<=>(const basic_string<E, T, A>& left, std::type_identity_t<basic_string_view<E, T>> right) noexcept
    {
        return left.compare(right) <=> 0;
    }

    // Concatenation
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(const basic_string<E, T, A>& left, const basic_string<E, T, A>& right)
    {
        basic_string<E, T, A> result(left);
        // append returns an lvalue reference, and returning that as it is would copy the whole
        // text. The cast makes the return value a move from result.
        return static_cast<basic_string<E, T, A>&&>(result.append(right));
    }
    // Taken when the left side is a temporary. In a + b + c the first sum makes a new string and
    // the second appends to that same string, so the text is not copied again for each operator.
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(basic_string<E, T, A>&& left, const basic_string<E, T, A>& right)
    {
        return static_cast<basic_string<E, T, A>&&>(left.append(right));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(const basic_string<E, T, A>& left, const E* right)
    {
        basic_string<E, T, A> result(left);
        return static_cast<basic_string<E, T, A>&&>(result.append(right));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(basic_string<E, T, A>&& left, const E* right)
    {
        return static_cast<basic_string<E, T, A>&&>(left.append(right));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(const E* left, const basic_string<E, T, A>& right)
    {
        basic_string<E, T, A> result(left);
        return static_cast<basic_string<E, T, A>&&>(result.append(right));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(const basic_string<E, T, A>& left, E right)
    {
        basic_string<E, T, A> result(left);
        result.push_back(right);
        // A plain local is returned here, so it is moved or constructed in place without a cast.
        return result;
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(basic_string<E, T, A>&& left, E right)
    {
        left.push_back(right);
        // left is a named reference and counts as an lvalue, so it needs the cast to be moved out
        // rather than copied.
        return static_cast<basic_string<E, T, A>&&>(left);
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(E left, const basic_string<E, T, A>& right)
    {
        // Builds a string of one character through the count-and-value constructor, then appends
        // the right side.
        basic_string<E, T, A> result(size_t(1), left);
        return static_cast<basic_string<E, T, A>&&>(result.append(right));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(const basic_string<E, T, A>& left, std::type_identity_t<basic_string_view<E, T>> right)
    {
        basic_string<E, T, A> result(left);
        // Passes the view's own length, so the view needs no terminating NUL and may contain NULs.
        return static_cast<basic_string<E, T, A>&&>(result.append(right.data(), right.size()));
    }
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(basic_string<E, T, A>&& left, std::type_identity_t<basic_string_view<E, T>> right)
    {
        return static_cast<basic_string<E, T, A>&&>(left.append(right.data(), right.size()));
    }
    // The left side cannot take part in deduction, so E, T and A come from the string on the
    // right.
    template<class E, class T, class A>
    basic_string<E, T, A> operator+(std::type_identity_t<basic_string_view<E, T>> left, const basic_string<E, T, A>& right)
    {
        basic_string<E, T, A> result(left.data(), left.size());
        return static_cast<basic_string<E, T, A>&&>(result.append(right));
    }

    // Found by argument-dependent lookup, so generic code that calls swap unqualified exchanges
    // the strings through the member.
    template<class E, class T, class A>
    void swap(basic_string<E, T, A>& left, basic_string<E, T, A>& right) noexcept
    {
        left.swap(right);
    }

    template<class E, class T, class A, class StreamTraits>
    std::basic_ostream<E, StreamTraits>& operator<<(std::basic_ostream<E, StreamTraits>& stream, const basic_string<E, T, A>& text)
    {
        // The view uses the stream's traits, which may differ from the string's T, because the
        // standard operator for views requires the two to agree. That operator also applies the
        // stream's width and fill.
        return stream << std::basic_string_view<E, StreamTraits>(text.data(), text.size());
    }
} // namespace VQStd

// Lets these strings be keys in the standard unordered containers. Only the characters and their
// number are hashed, so equal texts give equal hashes even if one is stored short and the other in
// a block.
template<class E, class T, class A>
struct std::hash<VQStd::basic_string<E, T, A>>
{
    std::size_t operator()(const VQStd::basic_string<E, T, A>& text) const noexcept
    {
        return std::hash<std::basic_string_view<E, T>>()(std::basic_string_view<E, T>(text.data(), text.size()));
    }
};

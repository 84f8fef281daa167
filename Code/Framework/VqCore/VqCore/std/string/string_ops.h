#pragma once
// Character algorithms shared by the growing string and the fixed string:
// the find family with the container layer's edge rules, comparison, and an
// in-place replacement that tolerates a source inside the string itself.
// Instantiated for char and wchar_t only, in string_ops.cpp.

#include <cstddef>

namespace VQStd::Internal
{
    template<class Element>
    struct StringOps
    {
        using size_type = std::size_t;
        static constexpr size_type npos = static_cast<size_type>(-1);

        static size_type Find(const Element* text, size_type size, const Element* needle, size_type pos, size_type count);
        static size_type RFind(const Element* text, size_type size, const Element* needle, size_type pos, size_type count);
        static size_type FindFirstOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count);
        static size_type FindLastOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count);
        static size_type FindFirstNotOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count);
        static size_type FindLastNotOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count);

        //! Element-wise over the shorter length; with equal prefixes the shorter one is less.
        static int Compare(const Element* left, size_type leftSize, const Element* right, size_type rightSize);

        //! True when source lies inside the storage [text, text + storageCount).
        static bool Inside(const Element* text, size_type storageCount, const Element* source);

        //! Replaces [pos, pos + removeCount) of text (size elements) by source[0, sourceCount)
        //! and terminates the result. The result must fit the storage; source may lie in text.
        static void Replace(Element* text, size_type size, size_type pos, size_type removeCount, const Element* source, size_type sourceCount);
        //! The same with fillCount copies of one element.
        static void ReplaceFill(Element* text, size_type size, size_type pos, size_type removeCount, size_type fillCount, Element fill);
    };

    extern template struct StringOps<char>;
    extern template struct StringOps<wchar_t>;
} // namespace VQStd::Internal

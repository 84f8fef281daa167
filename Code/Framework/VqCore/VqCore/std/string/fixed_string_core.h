#pragma once
// The work behind every basic_fixed_string<Element, N>: capacity checks with
// their reports and the editing primitives, shared by all capacities so the
// template stays a thin layer. Instantiated for char and wchar_t in
// fixed_string_core.cpp.

#include <VqCore/base.h>

#include <cstdarg>
#include <cstddef>

namespace VQStd::Internal
{
    template<class Element>
    struct FixedStringCore
    {
        using size_type = std::size_t;

        //! The characters, the size field and the capacity of one fixed string.
        struct Text
        {
            Element* m_data;
            VQ::u16& m_size;
            size_type m_capacity;
        };

        //! Reports "New string size of ... cannot fit" when newSize exceeds the capacity.
        static bool Fits(const Text& text, size_type newSize);
        //! The text-append check: reports the size-type message and then the capacity one.
        static bool AppendFits(const Text& text, size_type appendCount);

        //! Replaces [pos, pos + removeCount) by the source (which may lie in the text);
        //! false, reported and unchanged when the result would not fit.
        static bool Replace(const Text& text, size_type pos, size_type removeCount, const Element* source, size_type sourceCount);
        static bool ReplaceFill(const Text& text, size_type pos, size_type removeCount, size_type fillCount, Element value);
        static void SetSize(const Text& text, size_type newSize);

        //! Prints into the text; a result that does not fit leaves it empty and is reported.
        static void FormatArg(const Text& text, const Element* format, va_list args);
        static void Format(const Text& text, const Element* format, ...);
    };

    extern template struct FixedStringCore<char>;
    extern template struct FixedStringCore<wchar_t>;
} // namespace VQStd::Internal

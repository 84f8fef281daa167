/*
 * Edits a counted character buffer of fixed capacity through a Text view, which refers to the
 * owner's size field, so a size stored here is at once the owner's size. Growth is checked before
 * anything is written: Replace and ReplaceFill compare it with the free room and leave the text
 * untouched when it is too large. FormatArg builds on them, with a measuring pass for char and a
 * stack buffer for wchar_t. Failures are reported through VQ_Assert and, except in formatting, by
 * a false result.
 */
#include <VqCore/std/string/fixed_string_core.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/std/string/string_ops.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <type_traits>

namespace VQStd::Internal
{
    template<class Element>
    bool FixedStringCore<Element>::Fits(const Text& text, size_type newSize)
    {
        if (newSize > text.m_capacity)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", newSize, text.m_capacity);
            return false;
        }
        return true;
    }

    template<class Element>
    bool FixedStringCore<Element>::AppendFits(const Text& text, size_type appendCount)
    {
        // Compares with the free room, which relies on the size never exceeding the capacity. With
        // capacity 8 and size 6, a count of 3 is refused because 2 are free.
        if (appendCount > text.m_capacity - text.m_size)
        {
            VQ_Assert(false, "New size of fixed_string would be larger than can be represented in internal size_type with size %d",
                static_cast<int>(sizeof(VQ::u16) * 8));
            // Computed without wrapping so the capacity report names the true size.
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", text.m_size + appendCount, text.m_capacity);
            return false;
        }
        return true;
    }

    template<class Element>
    bool FixedStringCore<Element>::Replace(const Text& text, size_type pos, size_type removeCount, const Element* source, size_type sourceCount)
    {
        // A null source is accepted with a count of zero, which makes the call a plain removal.
        if (sourceCount && !source)
        {
            VQ_Assert(false, "Invalid input!");
            return false;
        }
        const size_type oldSize = text.m_size;
        // Only net growth needs room: with capacity 8 and size 6, replacing 2 characters by 5
        // grows by 3 while 2 are free, so Fits gets 9, reports it and returns false. Callers must
        // keep pos + removeCount within the size, which is not checked here.
        if (sourceCount > removeCount && sourceCount - removeCount > text.m_capacity - oldSize)
        {
            return Fits(text, oldSize - removeCount + sourceCount);
        }
        StringOps<Element>::Replace(text.m_data, oldSize, pos, removeCount, source, sourceCount);
        text.m_size = static_cast<VQ::u16>(oldSize - removeCount + sourceCount);
        return true;
    }

    template<class Element>
    bool FixedStringCore<Element>::ReplaceFill(const Text& text, size_type pos, size_type removeCount, size_type fillCount, Element value)
    {
        const size_type oldSize = text.m_size;
        if (fillCount > removeCount && fillCount - removeCount > text.m_capacity - oldSize)
        {
            return Fits(text, oldSize - removeCount + fillCount);
        }
        StringOps<Element>::ReplaceFill(text.m_data, oldSize, pos, removeCount, fillCount, value);
        text.m_size = static_cast<VQ::u16>(oldSize - removeCount + fillCount);
        return true;
    }

    template<class Element>
    void FixedStringCore<Element>::SetSize(const Text& text, size_type newSize)
    {
        // No capacity check here: newSize must be at most the capacity, and the buffer needs one
        // element beyond it for the terminator.
        text.m_size = static_cast<VQ::u16>(newSize);
        text.m_data[newSize] = Element();
    }

    template<class Element>
    void FixedStringCore<Element>::FormatArg(const Text& text, const Element* format, va_list args)
    {
        SetSize(text, 0);
        if (!format)
        {
            VQ_Assert(false, "Invalid input!");
            return;
        }
        if constexpr (std::is_same_v<Element, char>)
        {
            va_list measureArgs;
            // A pass uses up its va_list, so measuring runs on a copy and args stays fresh for
            // printing.
            va_copy(measureArgs, args);
            const int length = VQ::Locale::FormatV(nullptr, 0, format, measureArgs);
            va_end(measureArgs);
            if (length > 0 && Fits(text, static_cast<size_type>(length)))
            {
                // Filling first sets the size to the measured length, and the printing pass takes
                // its limit from that size plus one for the terminator. When the length did not
                // fit, the size is still 0 and printing has room for one element.
                ReplaceFill(text, 0, 0, static_cast<size_type>(length), '\0');
            }
            const int printed = VQ::Locale::FormatV(text.m_data, text.m_size + 1u, format, args);
            if (printed < 0)
            {
                VQ_Assert(false, "vqvsnprintf error! Format string: \"%s\"", format);
            }
            else if (printed != static_cast<int>(text.m_size))
            {
                VQ_Assert(false, "vqvsnprintf failed to print all bytes! Format string: \"%s\", bytesPrinted=%i/%i", format, printed, length);
            }
        }
        else
        {
            constexpr size_t BufferSize = 2048;
            wchar_t buffer[BufferSize];
            buffer[0] = L'\0';
            if (VQ::Locale::FormatV(buffer, BufferSize, format, args) < 0)
            {
                VQ_Assert(false, "vqvsnwprintf failed increase the buffer size!");
            }
            // Ends the buffer whatever the print left in it, so the length scan stops inside the
            // array.
            buffer[BufferSize - 1] = L'\0';
            const size_type length = std::char_traits<wchar_t>::length(buffer);
            // The size was set to 0 above, so the length is compared with the full capacity.
            if (AppendFits(text, length))
            {
                Replace(text, 0, 0, buffer, length);
            }
        }
    }

    template<class Element>
    void FixedStringCore<Element>::Format(const Text& text, const Element* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormatArg(text, format, args);
        va_end(args);
    }

    // The member definitions live in this source file, so the header's extern declarations rely on
    // these two lines; another element type would need its own.
    template struct FixedStringCore<char>;
    template struct FixedStringCore<wchar_t>;
} // namespace VQStd::Internal

#pragma once
// The path of the element a JSON step works on. Recursive code pushes one
// piece when it descends and pops it on return; a pop truncates to a
// remembered length, so the text is never rebuilt.

#include <VqCore/std/string/string.h>

#include <cstddef>
#include <deque>

namespace VQ
{
    class StackedString
    {
    public:
        enum class Format
        {
            DotSeparated,
            JsonPointer,
            SpaceSeparated,
        };

        explicit StackedString(Format format);

        void Push(VQStd::string_view piece);
        void Push(size_t index);
        void Pop();
        void Reset();

        //! Valid until the next Push, Pop or Reset.
        VQStd::string_view Get() const;
        operator VQStd::string_view() const { return Get(); }

    private:
        std::deque<size_t> m_lengths;
        VQStd::string m_text;
        Format m_format;
    };

    //! Pushes on construction and pops on destruction, so no piece outlives its scope.
    class ScopedStackedString
    {
    public:
        ScopedStackedString(StackedString& path, VQStd::string_view piece);
        ScopedStackedString(StackedString& path, size_t index);
        ~ScopedStackedString();

        ScopedStackedString(const ScopedStackedString&) = delete;
        ScopedStackedString& operator=(const ScopedStackedString&) = delete;

    private:
        StackedString& m_path;
    };
} // namespace VQ

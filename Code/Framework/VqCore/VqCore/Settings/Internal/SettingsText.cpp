/*
 * Formats text by measuring first and then writing, and escapes names for JSON pointers.
 */
#include <VqCore/Settings/Internal/SettingsText.h>

#include <cstdarg>
#include <cstdio>

namespace VQ::SettingsInternal
{
    VQStd::string FormatText(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        // Measuring uses up its argument list, so the second pass needs the untouched one.
        va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        VQStd::string text;
        // A formatting error gives a negative length and leaves the text empty.
        if (length > 0)
        {
            text.resize(static_cast<std::size_t>(length));
            // The extra one is room for the terminating null; without it the last character is
            // lost.
            std::vsnprintf(text.data(), text.size() + 1, format, args);
        }
        va_end(args);
        return text;
    }

    void AppendJsonPointerToken(VQStd::string& path, VQStd::string_view token)
    {
        path.push_back('/');
        // One pass keeps added tildes from being escaped again: "a/b~c" appends "/a~1b~0c".
        for (char c : token)
        {
            if (c == '~')
            {
                path.append("~0");
            }
            else if (c == '/')
            {
                path.append("~1");
            }
            else
            {
                path.push_back(c);
            }
        }
    }
} // namespace VQ::SettingsInternal

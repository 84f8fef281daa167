#pragma once
// printf-style message texts and key-path pieces of the settings code.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ::SettingsInternal
{
    //! The whole formatted text, however long.
    VQ_PRINTF_FORMAT(1, 2) VQStd::string FormatText(const char* format, ...);

    //! A view's length as the int that "%.*s" takes.
    inline int TextLength(VQStd::string_view text)
    {
        return static_cast<int>(text.size());
    }

    //! Appends "/" and the token with '~' and '/' escaped as "~0" and "~1".
    void AppendJsonPointerToken(VQStd::string& path, VQStd::string_view token);
} // namespace VQ::SettingsInternal

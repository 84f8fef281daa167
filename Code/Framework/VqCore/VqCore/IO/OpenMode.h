#pragma once
// The open-mode flags of streams and their conversions to and from
// fopen-style mode texts and to the open bits of the native file.

#include <VqCore/base.h>

namespace VQ::IO
{
    enum class OpenMode : u32
    {
        Invalid = 0,
        Read = 0x01,
        Write = 0x02,
        Append = 0x04,
        Binary = 0x08,
        Text = 0x10,
        Update = 0x20,
        CreatePath = 0x40, //!< create the missing folders when the file is created
    };

    constexpr OpenMode operator|(OpenMode left, OpenMode right)
    {
        return static_cast<OpenMode>(static_cast<u32>(left) | static_cast<u32>(right));
    }
    constexpr OpenMode operator&(OpenMode left, OpenMode right)
    {
        return static_cast<OpenMode>(static_cast<u32>(left) & static_cast<u32>(right));
    }
    constexpr OpenMode operator~(OpenMode mode)
    {
        return static_cast<OpenMode>(~static_cast<u32>(mode));
    }
    constexpr OpenMode& operator|=(OpenMode& left, OpenMode right)
    {
        return left = left | right;
    }
    constexpr OpenMode& operator&=(OpenMode& left, OpenMode right)
    {
        return left = left & right;
    }
    constexpr bool AnyFlag(OpenMode mode, OpenMode flags)
    {
        return (mode & flags) != OpenMode::Invalid;
    }

    //! Every known letter anywhere in the text sets its flag; a read mode is then adjusted for reading.
    OpenMode GetOpenModeFromStringMode(const char* mode);
    //! A static text; the empty text (with an error) when none of append, write or read is set.
    const char* GetStringModeFromOpenMode(OpenMode mode);
    //! A read mode is always binary; with text set only append and update survive besides read.
    void UpdateOpenModeForReading(OpenMode& mode);
    //! The SystemFile open bits; path is only asked whether it exists.
    int TranslateOpenModeToSystemFileMode(const char* path, OpenMode mode);
} // namespace VQ::IO

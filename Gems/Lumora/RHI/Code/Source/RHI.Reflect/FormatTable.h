#pragma once
// The one table of every format's facts, shared by the format questions and
// by the image subresource layout. Rows are in value order; the table is
// data, so a wrong entry is fixed here and nowhere else.

#include <Lumora/RHI.Reflect/Format.h>

namespace VQ::RHI::Internal
{
    //! How one image of a format is laid out in memory.
    enum class FormatLayoutRule : uint8_t
    {
        Plain,         //!< texels in rows
        Pair4,         //!< two texels share 4 bytes
        Pair8,         //!< two texels share 8 bytes
        TwoPlane,      //!< 10- and 16-bit luma plane with a half-height chroma plane
        Block,         //!< square blocks of texels
        Unimplemented, //!< reported; NV11 has its own rule after the report
    };

    struct FormatInfo
    {
        static constexpr int32_t NoValue = -1;

        uint32_t m_value;
        const char* m_name;
        bool m_printable;       //!< ToString gives the name rather than the error text
        int32_t m_size;         //!< NoValue: reported as unimplemented
        int32_t m_components;   //!< NoValue: reported as unimplemented
        uint32_t m_blockWidth;
        uint32_t m_blockHeight;
        FormatLayoutRule m_layout;
        uint32_t m_blockSide;   //!< texels per block side of the Block rule
    };

    //! The row of a format; null for the unassigned values and those above the last.
    const FormatInfo* FindFormatInfo(Format format);
} // namespace VQ::RHI::Internal

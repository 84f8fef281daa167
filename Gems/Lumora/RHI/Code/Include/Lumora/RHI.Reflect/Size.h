#pragma once
// The three-dimensional extent of an image or image region, in texels.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RHI
{
    struct Size
    {
        VQ_TYPE_INFO(Size, "{3B8DAD61-8AFA-4BB1-BCF8-179865D8C57B}")
        static void Reflect(VQ::ReflectContext* context);

        Size() = default;
        Size(uint32_t width, uint32_t height = 1, uint32_t depth = 1);

        //! The extent of a mip level: each axis shifted right by the level, never below 1.
        //! Levels are below 32.
        Size GetReducedMip(uint32_t mipLevel) const;

        bool operator==(const Size& other) const;
        bool operator!=(const Size& other) const { return !(*this == other); }

        //! 0, 1, 2: width, height, depth.
        uint32_t& operator[](uint32_t index);
        uint32_t operator[](uint32_t index) const;

        uint32_t m_width = 1;
        uint32_t m_height = 1;
        uint32_t m_depth = 1;
    };
} // namespace VQ::RHI

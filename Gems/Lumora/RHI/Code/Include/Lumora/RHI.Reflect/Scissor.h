#pragma once
// The raster clip rectangle of a draw, in pixels. The default clips nothing.

#include <Lumora/RHI.Reflect/Base.h>

#include <limits>

namespace VQ::RHI
{
    struct Scissor
    {
        VQ_TYPE_INFO(Scissor, "{A0D8D250-59DB-4940-93B4-92C0FA6911CC}")
        static void Reflect(VQ::ReflectContext* context);

        static constexpr int32_t DefaultScissorMax = std::numeric_limits<int32_t>::max();

        Scissor() = default;
        Scissor(int32_t minX, int32_t minY, int32_t maxX = DefaultScissorMax, int32_t maxY = DefaultScissorMax);

        //! (0, 0, -1, -1): clips everything.
        static Scissor CreateNull();
        //! (0, 0, width, height) of an image; an extent past the signed edge range clips nothing, where a plain
        //! conversion would wrap it to a negative edge that clips everything.
        static Scissor CreateForSize(uint32_t width, uint32_t height);
        //! True when a minimum exceeds its maximum; an empty area with min equal to max is not null.
        bool IsNull() const;
        //! The rectangle at normalised coordinates of this one, truncated toward zero.
        Scissor GetScaled(float normalizedMinX, float normalizedMinY, float normalizedMaxX, float normalizedMaxY) const;

        int32_t m_minX = 0;
        int32_t m_minY = 0;
        int32_t m_maxX = DefaultScissorMax;
        int32_t m_maxY = DefaultScissorMax;
    };
} // namespace VQ::RHI

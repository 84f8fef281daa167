/*
 * Holds a scissor rectangle as signed edges, where a minimum above its maximum on either axis
 * marks the null rectangle, and derives rectangles from a size or from fractions of an existing
 * one.
 */
#include <Lumora/RHI.Reflect/Scissor.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <limits>

namespace VQ::RHI
{
    void Scissor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Scissor>()
                ->Version(1)
                ->Field("m_minX", &Scissor::m_minX)
                ->Field("m_minY", &Scissor::m_minY)
                ->Field("m_maxX", &Scissor::m_maxX)
                ->Field("m_maxY", &Scissor::m_maxY);
        }
    }

    Scissor::Scissor(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
        : m_minX(minX)
        , m_minY(minY)
        , m_maxX(maxX)
        , m_maxY(maxY)
    {
    }

    Scissor Scissor::CreateNull()
    {
        // With 0 above -1 on both axes, IsNull is true for this value.
        return Scissor(0, 0, -1, -1);
    }

    Scissor Scissor::CreateForSize(uint32_t width, uint32_t height)
    {
        // Clamped while still unsigned: a width such as 4000000000 would turn negative if it were
        // cast first.
        const auto edge = [](uint32_t extent) { return static_cast<int32_t>(std::min<uint32_t>(extent, DefaultScissorMax)); };
        return Scissor(0, 0, edge(width), edge(height));
    }

    bool Scissor::IsNull() const
    {
        // Equal edges do not count as null, so CreateForSize(0, 0) gives a rectangle that is not
        // null.
        return m_minX > m_maxX || m_minY > m_maxY;
    }

    Scissor Scissor::GetScaled(float normalizedMinX, float normalizedMinY, float normalizedMaxX, float normalizedMaxY) const
    {
        const float minX = static_cast<float>(m_minX);
        const float minY = static_cast<float>(m_minY);
        // Subtracted as floats, so edges far apart can't overflow an integer. For edges 100 and
        // 300 the width is 200, and fractions 0.25 and 0.75 give 150 and 250.
        const float width = static_cast<float>(m_maxX) - minX;
        const float height = static_cast<float>(m_maxY) - minY;
        const float edges[] = { minX + normalizedMinX * width, minY + normalizedMinY * height, minX + normalizedMaxX * width,
            minY + normalizedMaxY * height };
        // A float outside the 32-bit range, or NaN, has no integer value (the conversion is undefined): edges past the
        // range saturate, and a NaN edge leaves no rectangle at all.
        int32_t values[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            const float edge = edges[i];
            if (edge != edge)
            {
                return CreateNull();
            }
            // 2147483647 has no exact float and rounds to 2147483648, hence the upper test against
            // that value. Between the limits the cast drops the fraction, so 150.9 becomes 150.
            values[i] = edge <= -2147483648.0f ? std::numeric_limits<int32_t>::min()
                : edge >= 2147483648.0f       ? std::numeric_limits<int32_t>::max()
                                              : static_cast<int32_t>(edge);
        }
        return Scissor(values[0], values[1], values[2], values[3]);
    }
} // namespace VQ::RHI

/*
 * Describes a viewport as minimum and maximum edges on three axes, makes it serializable, and
 * derives sub-viewports from normalized ranges. The constructor stores edges unchecked, so callers
 * rely on IsNull to tell whether they span a volume.
 */
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ::RHI
{
    void Viewport::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Viewport>()
                ->Version(1)
                ->Field("m_minX", &Viewport::m_minX)
                ->Field("m_maxX", &Viewport::m_maxX)
                ->Field("m_minY", &Viewport::m_minY)
                ->Field("m_maxY", &Viewport::m_maxY)
                ->Field("m_minZ", &Viewport::m_minZ)
                ->Field("m_maxZ", &Viewport::m_maxZ);
        }
    }

    Viewport::Viewport(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
        : m_minX(minX)
        , m_maxX(maxX)
        , m_minY(minY)
        , m_maxY(maxY)
        , m_minZ(minZ)
        , m_maxZ(maxZ)
    {
    }

    Viewport Viewport::CreateNull()
    {
        return Viewport(0, 0, 0, 0, 0, 0);
    }

    bool Viewport::IsNull() const
    {
        // An edge that is no finite number makes no range: a NaN compares false with everything, and without this
        // such a viewport would count as a real one and reach the back end.
        const auto range = [](float min, float max) { return std::isfinite(min) && std::isfinite(max) && min < max; };
        // The comparison is strict and one bad axis is enough: the all-zero viewport from
        // CreateNull is null, and so is one with minX 5 and maxX 5.
        return !range(m_minX, m_maxX) || !range(m_minY, m_maxY) || !range(m_minZ, m_maxZ);
    }

    // Maps each normalized value linearly between this viewport's own edges, so 0 gives the
    // minimum and 1 the maximum. With X from 100 to 300, the range 0.25 to 0.5 becomes 150 to 200.
    // Nothing is clamped: values outside 0 to 1 land outside this viewport.
    Viewport Viewport::GetScaled(float normalizedMinX, float normalizedMaxX, float normalizedMinY, float normalizedMaxY, float normalizedMinZ,
        float normalizedMaxZ) const
    {
        const float width = m_maxX - m_minX;
        const float height = m_maxY - m_minY;
        const float depth = m_maxZ - m_minZ;
        return Viewport(m_minX + normalizedMinX * width, m_minX + normalizedMaxX * width, m_minY + normalizedMinY * height,
            m_minY + normalizedMaxY * height, m_minZ + normalizedMinZ * depth, m_minZ + normalizedMaxZ * depth);
    }
} // namespace VQ::RHI

#pragma once
// The raster viewport of a draw: x, y and depth ranges.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RHI
{
    struct Viewport
    {
        VQ_TYPE_INFO(Viewport, "{69160593-B7C3-4E94-A397-CC0A34567698}")
        static void Reflect(VQ::ReflectContext* context);

        Viewport() = default;
        Viewport(float minX, float maxX, float minY, float maxY, float minZ = 0.0f, float maxZ = 1.0f);

        //! All six members 0.
        static Viewport CreateNull();
        //! True when any axis range is empty.
        bool IsNull() const;
        //! The viewport at normalised coordinates of this one.
        Viewport GetScaled(float normalizedMinX, float normalizedMaxX, float normalizedMinY, float normalizedMaxY, float normalizedMinZ,
            float normalizedMaxZ) const;

        float m_minX = 0.0f;
        float m_maxX = 0.0f;
        float m_minY = 0.0f;
        float m_maxY = 0.0f;
        float m_minZ = 0.0f;
        float m_maxZ = 1.0f;
    };
} // namespace VQ::RHI

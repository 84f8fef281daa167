#include <Lumora/RPI.Public/Model/ModelLodUtils.h>

#include <algorithm>

namespace VQ::RPI::ModelLodUtils
{
    uint8_t SelectLodFromBoundingSphere(const VQ::Vector3& center, float radius, uint8_t lodCount, const VQ::Matrix4x4& worldToView,
        const VQ::Matrix4x4& viewToClip)
    {
        const VQ::Vector3 viewpoint(worldToView.GetElement(0, 3), worldToView.GetElement(1, 3), worldToView.GetElement(2, 3));
        const float projectionScale = std::max(0.5f * viewToClip.GetElement(0, 0), 0.5f * viewToClip.GetElement(1, 1));
        // Inside the sphere the distance would blow the coverage up; one unit is the floor.
        const float coverage = projectionScale * radius / std::max(1.0f, viewpoint.GetDistance(center));
        uint8_t lod = 2;
        if (coverage > Lod0Coverage)
        {
            lod = 0;
        }
        else if (static_cast<double>(coverage) > Lod1Coverage)
        {
            lod = 1;
        }
        // A model without LODs is never drawn; it gets LOD 0 rather than an index below zero.
        return lodCount == 0 ? 0 : std::min<uint8_t>(lod, static_cast<uint8_t>(lodCount - 1));
    }

    float ApproxScreenPercentage(const VQ::Vector3& center, float radius, const VQ::Vector3& cameraPosition, float projectionScale, bool isPerspective)
    {
        float value = radius * projectionScale;
        if (isPerspective)
        {
            value /= cameraPosition.GetDistance(center);
        }
        return std::min(value, 1.0f);
    }
} // namespace VQ::RPI::ModelLodUtils

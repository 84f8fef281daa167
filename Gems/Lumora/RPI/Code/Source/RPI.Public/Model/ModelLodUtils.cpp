#include <Lumora/RPI.Public/Model/ModelLodUtils.h>

#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/View.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI::ModelLodUtils
{
    LodIndex SelectLod(const View* view, const VQ::Transform& entityTransform, const Model& model, LodIndex lodOverride)
    {
        return SelectLod(view, entityTransform.GetTranslation(), model, lodOverride);
    }

    LodIndex SelectLod(const View* view, const VQ::Vector3& position, const Model& model, LodIndex lodOverride)
    {
        VQ_PROFILE_SCOPE(RPI, "ModelLodUtils: SelectLod");
        if (model.GetLodCount() == 1)
        {
            return LodIndex(0u);
        }
        if (lodOverride.IsValid())
        {
            return lodOverride;
        }
        if (!view)
        {
            VQ_Error("ModelLodUtils", false, "SelectLod needs a view.");
            return LodIndex(0u);
        }
        if (!model.GetModelAsset())
        {
            // Only a model that failed to initialise has no asset; it is never drawn.
            return LodIndex(0u);
        }
        const VQ::Aabb& box = model.GetModelAsset()->GetAabb();
        const VQ::Vector3 minimum = box.GetMin() + position;
        const VQ::Vector3 maximum = box.GetMax() + position;
        const VQ::Vector3 center = (minimum + maximum) * 0.5f;
        const float radius = center.GetDistance(maximum);
        const std::size_t lodCount = std::min<std::size_t>(model.GetLodCount(), 255);
        return LodIndex(static_cast<uint32_t>(SelectLodFromBoundingSphere(
            center, radius, static_cast<uint8_t>(lodCount), view->GetWorldToViewMatrix(), view->GetViewToClipMatrix())));
    }

    uint8_t SelectLodFromBoundingSphere(const VQ::Vector3& center, float radius, uint8_t lodCount, const VQ::Matrix4x4& worldToView,
        const VQ::Matrix4x4& viewToClip)
    {
        // Where the camera stands in the world: the translation of the view-to-world matrix. The world-to-view
        // matrix's own translation is the world origin seen from the camera, which would make the distance depend
        // on how far the camera is from the origin and which way it looks.
        const VQ::Matrix4x4 viewToWorld = worldToView.GetInverseFull();
        const VQ::Vector3 viewpoint(viewToWorld.GetElement(0, 3), viewToWorld.GetElement(1, 3), viewToWorld.GetElement(2, 3));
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
        // Nothing to cover stays nothing, even seen from its own center, where the division would give no number.
        if (isPerspective && value != 0.0f)
        {
            value /= cameraPosition.GetDistance(center);
        }
        return std::min(value, 1.0f);
    }
} // namespace VQ::RPI::ModelLodUtils

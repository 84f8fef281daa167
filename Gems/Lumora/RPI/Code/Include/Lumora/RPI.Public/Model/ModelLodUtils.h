#pragma once
// Level-of-detail choice from screen coverage: the projected radius of a
// model's bounding sphere relative to the screen. Above 0.25 the model draws
// LOD 0, above 0.075 LOD 1, below that LOD 2, never past its last LOD.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

#include <cstdint>

namespace VQ::RPI
{
    class Model;
    class View;
} // namespace VQ::RPI

namespace VQ::RPI::ModelLodUtils
{
    inline constexpr float Lod0Coverage = 0.25f;
    inline constexpr double Lod1Coverage = 0.075;

    //! A LOD index; as an override the null index means "no override".
    using LodIndex = VQ::RHI::Handle<uint32_t>;

    //! SelectLod at the transform's translation.
    LodIndex SelectLod(const View* view, const VQ::Transform& entityTransform, const Model& model, LodIndex lodOverride = {});
    //! LOD 0 for a one-LOD model; a set override as given (not clamped); else the LOD for the model asset's bounding
    //! sphere moved to the position, seen through the view. A view of null is reported and gives LOD 0.
    LodIndex SelectLod(const View* view, const VQ::Vector3& position, const Model& model, LodIndex lodOverride = {});

    //! The LOD for the sphere seen through the view's matrices, clamped to lodCount - 1.
    uint8_t SelectLodFromBoundingSphere(const VQ::Vector3& center, float radius, uint8_t lodCount, const VQ::Matrix4x4& worldToView,
        const VQ::Matrix4x4& viewToClip);

    //! The sphere's projected size, at most 1; divided by the camera distance only under a perspective projection.
    float ApproxScreenPercentage(const VQ::Vector3& center, float radius, const VQ::Vector3& cameraPosition, float projectionScale, bool isPerspective);
} // namespace VQ::RPI::ModelLodUtils

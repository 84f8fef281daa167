#pragma once
// The visible geometry of an entity's components (triangles in a transform),
// gathered at the entity's id for occlusion and baking tools. Nothing in the
// framework handles this bus.

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    struct VisibleGeometry
    {
        VQ_TYPE_INFO(VisibleGeometry, "{4B011208-B105-4BC1-A4F3-FD5C44785D71}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Matrix4x4 m_transform = VQ::Matrix4x4::CreateIdentity();
        VQStd::vector<float> m_vertices;
        VQStd::vector<VQ::u32> m_indices;
        bool m_transparent = false;
    };

    using VisibleGeometryContainer = VQStd::vector<VisibleGeometry>;

    class VisibleGeometryRequests : public VQ::ComponentBus
    {
    public:
        static void Reflect(VQ::ReflectContext* context);

        //! Appends the geometry inside `bounds`.
        virtual void BuildVisibleGeometry(const VQ::Aabb& bounds, VisibleGeometryContainer& geometryContainer) const = 0;
    };

    using VisibleGeometryRequestBus = VQ::EBus<VisibleGeometryRequests>;
} // namespace VqFramework

#pragma once
// Serializable descriptions of collision geometry: a physics back end reads
// them to build its shapes, and collider records hold them in pairs with a
// collider configuration, shared through shared pointers. The analytic shapes
// convert to the math library's shapes; the native shape carries an opaque
// back-end pointer that nothing here owns or frees.

#include <VqCore/Math/Capsule.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Sphere.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace Physics
{
    enum class ShapeType : VQ::u8
    {
        Sphere = 0,
        Box = 1,
        Capsule = 2,
        Cylinder = 3, //!< a value only: no configuration describes a cylinder
        Native = 6,
        PhysicsAsset = 7,
        CookedMesh = 8,
        Heightfield = 9,
    };

    class ShapeConfiguration
    {
    public:
        VQ_RTTI(ShapeConfiguration, "{1FD56C72-6055-4B35-9253-07D432B94E91}");
        VQ_CLASS_ALLOCATOR(ShapeConfiguration, VQ::SystemAllocator);

        //! Also adds the script constants of the shape types.
        static void Reflect(VQ::ReflectContext* context);

        virtual ~ShapeConfiguration() = default;

        virtual ShapeType GetShapeType() const = 0;
        //! A new copy, owned by the returned pointer.
        virtual VQStd::shared_ptr<ShapeConfiguration> Clone() const = 0;

        VQ::Vector3 m_scale = VQ::Vector3::CreateOne(); //!< non-uniform scale of the shape

    protected:
        explicit ShapeConfiguration(const VQ::Vector3& scale = VQ::Vector3::CreateOne())
            : m_scale(scale)
        {
        }
        ShapeConfiguration(const ShapeConfiguration&) = default;
        ShapeConfiguration& operator=(const ShapeConfiguration&) = default;
    };

    //! The copy a shape's Clone hands out, allocated with its reference count.
    template<class Shape>
    VQStd::shared_ptr<ShapeConfiguration> CloneShape(const Shape& shape)
    {
        return VQStd::make_shared<Shape>(shape);
    }

    class SphereShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(SphereShapeConfiguration, "{0B9F3D2E-0780-4B0B-BFEE-B41C5FDE774A}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(SphereShapeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        explicit SphereShapeConfiguration(float radius = 0.5f, const VQ::Vector3& scale = VQ::Vector3::CreateOne());

        ShapeType GetShapeType() const override { return ShapeType::Sphere; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }
        //! Centred at the transform's translation; no scale is applied.
        VQ::Sphere ToSphere(const VQ::Transform& transform) const;

        float m_radius = 0.5f;
    };

    class BoxShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(BoxShapeConfiguration, "{E58040ED-3E50-4882-B0E9-525E7A548F8D}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(BoxShapeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        explicit BoxShapeConfiguration(const VQ::Vector3& boxDimensions = VQ::Vector3::CreateOne(), const VQ::Vector3& scale = VQ::Vector3::CreateOne());

        ShapeType GetShapeType() const override { return ShapeType::Box; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }
        //! Placed and turned by the transform; no scale is applied.
        VQ::Obb ToObb(const VQ::Transform& transform) const;

        VQ::Vector3 m_dimensions = VQ::Vector3::CreateOne(); //!< full side lengths
    };

    class CapsuleShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(CapsuleShapeConfiguration, "{19C6A07E-5644-46B7-A49E-48703B56ED32}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(CapsuleShapeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        explicit CapsuleShapeConfiguration(float height = 1.0f, float radius = 0.25f, const VQ::Vector3& scale = VQ::Vector3::CreateOne());

        ShapeType GetShapeType() const override { return ShapeType::Capsule; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }
        //! Along the local z axis; the transform moves and scales the cap centres, not the radius.
        VQ::Capsule ToCapsule(const VQ::Transform& transform) const;

        // The editor keeps the height above twice the radius.
        void OnHeightChanged();
        void OnRadiusChanged();

        float m_height = 1.0f; //!< total length, both end caps included
        float m_radius = 0.25f;
    };

    class NativeShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(NativeShapeConfiguration, "{6CB8FE4A-A577-49AF-81F4-4F1AD245859A}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(NativeShapeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        NativeShapeConfiguration() = default;

        ShapeType GetShapeType() const override { return ShapeType::Native; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }

        void* m_nativeShapePtr = nullptr; //!< the back end's shape; neither stored nor freed here
        VQ::Vector3 m_nativeShapeScale = VQ::Vector3::CreateOne();
    };
} // namespace Physics

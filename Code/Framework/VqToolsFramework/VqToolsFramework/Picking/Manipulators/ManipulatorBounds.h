#pragma once
// The picking bounds a manipulator manager keeps for its manipulators' views.
// Each bound knows its world-space geometry and how to intersect a ray with it;
// it is made from, and refreshed by, the matching request record of
// BoundRequestShapes.h. A request of another class leaves a bound unchanged.
// Everything a test needs that depends only on the bound (box axes, cone apex)
// is computed once when the data is set, not per ray.

#include <VqToolsFramework/Manipulators/IdType.h>

#include <VqCore/Math/Spline.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Picking
{
    struct RegisteredBoundType;
    using RegisteredBoundId = IdType<RegisteredBoundType>;

    class BoundRequestShapeBase;

    class BoundShapeInterface
    {
    public:
        VQ_RTTI(BoundShapeInterface, "{C639CB8E-1957-4E4F-B889-3BE1DFBC358D}")
        VQ_CLASS_ALLOCATOR(BoundShapeInterface, VQ::SystemAllocator)

        explicit BoundShapeInterface(RegisteredBoundId boundId) : m_boundId(boundId) {}
        virtual ~BoundShapeInterface() = default;

        //! True when the ray hits; distance is written only on a hit.
        virtual bool IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const = 0;
        //! Copies the request's geometry when it is of this bound's own request class.
        virtual void SetShapeData(const BoundRequestShapeBase& shapeData) = 0;

        RegisteredBoundId GetBoundId() const { return m_boundId; }
        bool IsValid() const { return m_valid; }
        void SetValidity(bool valid) { m_valid = valid; }

    protected:
        RegisteredBoundId m_boundId;
        bool m_valid = false;
    };

#define VQ_MANIPULATOR_BOUND_CLASS(ClassName, Uuid)                                                                     \
    VQ_RTTI(ClassName, Uuid, BoundShapeInterface)                                                                        \
    VQ_CLASS_ALLOCATOR(ClassName, VQ::SystemAllocator)                                                                   \
    explicit ClassName(RegisteredBoundId boundId) : BoundShapeInterface(boundId) {}                                      \
    bool IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const override; \
    void SetShapeData(const BoundRequestShapeBase& shapeData) override;

    class ManipulatorBoundSphere : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundSphere, "{64D1B863-F574-4B31-A4F2-C9744D8567B3}")
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        float m_radius = 0.0f;
    };

    class ManipulatorBoundBox : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundBox, "{3AD46067-933F-49B4-82E1-DBF12C7BC02E}")
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        VQ::Vector3 m_axis1 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_axis2 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_axis3 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_halfExtents = VQ::Vector3::CreateZero();
    };

    class ManipulatorBoundCylinder : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundCylinder, "{D248F9E4-22E6-41A8-898D-704DF307B533}")
        VQ::Vector3 m_base = VQ::Vector3::CreateZero();
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        float m_height = 0.0f;
        float m_radius = 0.0f;
    };

    class ManipulatorBoundCone : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundCone, "{9430440D-DFF2-4A60-9073-507C4E9DD65D}")
        VQ::Vector3 m_apex = VQ::Vector3::CreateZero();
        VQ::Vector3 m_direction = VQ::Vector3::CreateZero(); //!< from the apex towards the base
        float m_radius = 0.0f;
        float m_height = 0.0f;
    };

    class ManipulatorBoundQuad : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundQuad, "{3CDED61C-5786-4299-B5F2-5970DE4457AD}")
        VQ::Vector3 m_corner0 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_corner1 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_corner2 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_corner3 = VQ::Vector3::CreateZero();
    };

    class ManipulatorBoundTorus : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundTorus, "{46E4711C-178A-4F97-BC14-A048D096E7A1}")
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        float m_majorRadius = 0.0f;
        float m_minorRadius = 0.0f;
    };

    class ManipulatorBoundLineSegment : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundLineSegment, "{66801554-1C1A-4E79-B1E7-342DFA779D53}")
        VQ::Vector3 m_start = VQ::Vector3::CreateZero();
        VQ::Vector3 m_end = VQ::Vector3::CreateZero();
        float m_width = 0.0f;
    };

    class ManipulatorBoundSpline : public BoundShapeInterface
    {
    public:
        VQ_MANIPULATOR_BOUND_CLASS(ManipulatorBoundSpline, "{777760FF-8547-45AD-876F-16BA4D9D0584}")
        VQStd::weak_ptr<const VQ::Spline> m_spline; //!< never keeps the spline alive
        VQ::Transform m_transform = VQ::Transform::CreateIdentity();
        float m_width = 0.0f;
    };

#undef VQ_MANIPULATOR_BOUND_CLASS

    //! Ray against a solid cone; direction runs from the apex to the base and is unit length.
    bool IntersectRayCone(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDir, const VQ::Vector3& coneApex, const VQ::Vector3& coneDir,
                          float coneHeight, float coneBaseRadius, float& t);

    //! Ray against a torus approximated by a capped cylinder with a hollow core.
    bool IntersectHollowCylinder(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, const VQ::Vector3& center,
                                 const VQ::Vector3& axis, float minorRadius, float majorRadius, float& t);
} // namespace VqToolsFramework::Picking

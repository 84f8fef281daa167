#pragma once
// Request records through which a manipulator view describes one picking bound
// each time it draws. A request is a plain value with no id or state; the
// bound manager makes the matching bound from it on first sight and copies it
// into that bound afterwards.

#include <VqToolsFramework/Picking/Manipulators/ManipulatorBounds.h>

#include <VqCore/Math/Quaternion.h>

namespace VqToolsFramework::Picking
{
    class BoundRequestShapeBase
    {
    public:
        VQ_RTTI(BoundRequestShapeBase, "{60D52E6E-54A6-4236-A397-322FD7607FA3}")
        virtual ~BoundRequestShapeBase() = default;

        //! A new bound under id, already filled from this request and still invalid.
        virtual VQStd::shared_ptr<BoundShapeInterface> MakeBoundShape(RegisteredBoundId id) const = 0;
    };

#define VQ_BOUND_REQUEST_CLASS(ClassName, Uuid)                                                                    \
    VQ_RTTI(ClassName, Uuid, BoundRequestShapeBase)                                                                 \
    VQ_CLASS_ALLOCATOR(ClassName, VQ::SystemAllocator)                                                              \
    VQStd::shared_ptr<BoundShapeInterface> MakeBoundShape(RegisteredBoundId id) const override;

    class BoundShapeQuad : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeQuad, "{D1F73C4B-3B42-4493-B1D1-38EE59F2C7F3}")
        VQ::Vector3 m_corner0 = VQ::Vector3::CreateZero(); //!< corners in order along the edge
        VQ::Vector3 m_corner1 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_corner2 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_corner3 = VQ::Vector3::CreateZero();
    };

    class BoundShapeLineSegment : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeLineSegment, "{BC5DCB8B-E9F7-41BB-AD93-00D3EAB108D3}")
        VQ::Vector3 m_start = VQ::Vector3::CreateZero();
        VQ::Vector3 m_end = VQ::Vector3::CreateZero();
        float m_width = 0.0f; //!< largest distance from the segment that still hits
    };

    class BoundShapeCone : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeCone, "{68D67118-EAC9-4384-BE99-2CAB72A0450A}")
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero(); //!< from the base towards the apex
        VQ::Vector3 m_base = VQ::Vector3::CreateZero(); //!< center of the base disc
        float m_height = 0.0f;
        float m_radius = 0.0f;
    };

    class BoundShapeBox : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeBox, "{6BF78BC6-5100-41A1-84E1-6F4E552E2FC5}")
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        VQ::Quaternion m_orientation = VQ::Quaternion::CreateIdentity();
        VQ::Vector3 m_halfExtents = VQ::Vector3::CreateZero();
    };

    class BoundShapeCylinder : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeCylinder, "{3D9A8328-4371-4EC5-BEC2-783998B19200}")
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        VQ::Vector3 m_base = VQ::Vector3::CreateZero(); //!< center of the bottom cap
        float m_height = 0.0f;
        float m_radius = 0.0f;
    };

    class BoundShapeSphere : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeSphere, "{786168B7-46BB-4C0E-9642-5A7B94BF00FA}")
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        float m_radius = 0.0f;
    };

    class BoundShapeTorus : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeTorus, "{2EF456F8-87D4-44CD-9929-FC45981289D4}")
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        VQ::Vector3 m_center = VQ::Vector3::CreateZero();
        float m_majorRadius = 0.0f; //!< radius of the ring's center line
        float m_minorRadius = 0.0f; //!< radius of the tube
    };

    class BoundShapeSpline : public BoundRequestShapeBase
    {
    public:
        VQ_BOUND_REQUEST_CLASS(BoundShapeSpline, "{65CBF85A-5126-4F2A-AA2E-047367435DEC}")
        VQStd::weak_ptr<const VQ::Spline> m_spline; //!< held weakly: the view does not own the spline
        VQ::Transform m_transform = VQ::Transform::CreateIdentity(); //!< world from the spline's local space
        float m_width = 0.0f; //!< in the spline's local units
    };

#undef VQ_BOUND_REQUEST_CLASS
} // namespace VqToolsFramework::Picking

/*
 * Pairs each request shape with its bound class. Every override names the bound type, and one
 * shared template creates it under the given id and copies the request in, so callers holding only
 * the base request need not know the shape.
 */
#include <VqToolsFramework/Picking/Manipulators/BoundRequestShapes.h>

namespace VqToolsFramework::Picking
{
    namespace
    {
        // The request arrives as the base type, so the compiler does not check that it fits Bound;
        // each override below must name the right one.
        template<typename Bound>
        VQStd::shared_ptr<BoundShapeInterface> MakeFilled(const BoundRequestShapeBase& request, RegisteredBoundId id)
        {
            // Held as the concrete type for filling; the return converts it to a base pointer
            // sharing the same ownership.
            VQStd::shared_ptr<Bound> bound = VQStd::make_shared<Bound>(id);
            bound->SetShapeData(request);
            return bound;
        }
    } // namespace

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeQuad::MakeBoundShape(RegisteredBoundId id) const
    {
        // Passed by reference, so the request keeps its dynamic type and its corners remain
        // reachable behind the base.
        return MakeFilled<ManipulatorBoundQuad>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeLineSegment::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundLineSegment>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeCone::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundCone>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeBox::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundBox>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeCylinder::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundCylinder>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeSphere::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundSphere>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeTorus::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundTorus>(*this, id);
    }

    VQStd::shared_ptr<BoundShapeInterface> BoundShapeSpline::MakeBoundShape(RegisteredBoundId id) const
    {
        return MakeFilled<ManipulatorBoundSpline>(*this, id);
    }
} // namespace VqToolsFramework::Picking

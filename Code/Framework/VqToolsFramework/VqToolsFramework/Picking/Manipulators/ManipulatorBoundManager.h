#pragma once
// The picking bounds of one manipulator manager: hands out their ids, marks
// them valid or invalid and answers which valid bounds a ray hits, nearest
// first. Among bounds hit at the same distance the later-made one comes first.
// Ids only grow, past any id a caller brings; an unregistered id passed back
// in brings its bound back.

#include <VqToolsFramework/Picking/Manipulators/BoundRequestShapes.h>

namespace VqToolsFramework::Picking
{
    struct RaySelectInfo
    {
        VQ::Vector3 m_origin = VQ::Vector3::CreateZero();
        VQ::Vector3 m_direction = VQ::Vector3::CreateZero(); //!< expected unit length
        VQStd::vector<VQStd::pair<RegisteredBoundId, float>> m_hits; //!< appended, nearest first
    };

    class ManipulatorBoundManager
    {
    public:
        //! Registers the request under a fresh id when id is 0, else refreshes (or re-creates) that id's bound.
        //! Returns the id, or 0 when no bound could be made.
        RegisteredBoundId UpdateOrRegisterBound(const BoundRequestShapeBase& shapeData, RegisteredBoundId id);
        void UnregisterBound(RegisteredBoundId boundId);
        //! Unknown ids are ignored.
        void SetBoundValidity(RegisteredBoundId boundId, bool valid);
        void RaySelect(RaySelectInfo& rayInfo);

    private:
        VQStd::shared_ptr<BoundShapeInterface> CreateShape(const BoundRequestShapeBase& shapeData, RegisteredBoundId id);
        void DeleteShape(const BoundShapeInterface* boundShape);

        VQStd::unordered_map<RegisteredBoundId, VQStd::shared_ptr<BoundShapeInterface>> m_boundsById;
        VQStd::vector<VQStd::shared_ptr<BoundShapeInterface>> m_bounds; //!< creation order, the order rays test them
        RegisteredBoundId m_nextBoundId = RegisteredBoundId(1);
    };
} // namespace VqToolsFramework::Picking

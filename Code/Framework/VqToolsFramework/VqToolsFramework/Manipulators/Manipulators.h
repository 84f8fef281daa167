#pragma once
// An aggregate that drives several manipulators as one gizmo. Registration,
// bounds invalidation and entity bookkeeping are forwarded to every member,
// in the order the subclass lists them through ProcessManipulators; the
// group's space and local transform are stored here and pushed down by the
// subclass's Set...Impl overrides.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>

namespace VqToolsFramework
{
    class Manipulators
    {
    public:
        virtual ~Manipulators() = default;

        void Register(ManipulatorManagerId managerId);
        //! Unregisters the registered members only.
        void Unregister();
        void SetBoundsDirty();
        void AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair);
        void RemoveEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair);
        void RemoveEntityId(VQ::EntityId entityId);
        //! True while any member performs an action.
        bool PerformingAction();
        //! True while any member is registered.
        bool Registered();

        void SetSpace(const VQ::Transform& worldFromLocal);
        void SetLocalTransform(const VQ::Transform& localTransform);
        void SetLocalPosition(const VQ::Vector3& localPosition);
        void SetLocalOrientation(const VQ::Quaternion& localOrientation);
        void SetNonUniformScale(const VQ::Vector3& nonUniformScale);
        const VQ::Transform& GetLocalTransform() const { return m_manipulatorSpaceWithLocalTransform.GetLocalTransform(); }
        const VQ::Transform& GetSpace() const { return m_manipulatorSpaceWithLocalTransform.GetSpace(); }
        const VQ::Vector3& GetNonUniformScale() const { return m_manipulatorSpaceWithLocalTransform.GetNonUniformScale(); }

        virtual void RefreshView(const VQ::Vector3& worldViewPosition) { VQ_UNUSED(worldViewPosition); }
        virtual void DisplayFeedback(VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState)
        {
            VQ_UNUSED(debugDisplay);
            VQ_UNUSED(cameraState);
        }

    protected:
        //! Calls the function once for each member manipulator.
        virtual void ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn) = 0;
        virtual void SetSpaceImpl(const VQ::Transform& worldFromLocal) = 0;
        virtual void SetLocalTransformImpl(const VQ::Transform& localTransform) = 0;
        virtual void SetLocalPositionImpl(const VQ::Vector3& localPosition) = 0;
        virtual void SetLocalOrientationImpl(const VQ::Quaternion& localOrientation) = 0;
        virtual void SetNonUniformScaleImpl(const VQ::Vector3& nonUniformScale) { VQ_UNUSED(nonUniformScale); }

    private:
        ManipulatorSpaceWithLocalTransform m_manipulatorSpaceWithLocalTransform;
    };
} // namespace VqToolsFramework

/*
 * Each group call wraps one member call in a lambda and hands it to ProcessManipulators, so the
 * subclass alone decides which members are reached. The two queries fold the members' answers into
 * one bool. The space setters work in two steps: the shared value is stored first, then the
 * matching Impl override passes it on to the members.
 */
#include <VqToolsFramework/Manipulators/Manipulators.h>

namespace VqToolsFramework
{
    void Manipulators::Register(ManipulatorManagerId managerId)
    {
        ProcessManipulators([managerId](BaseManipulator* manipulator) { manipulator->Register(managerId); });
    }

    void Manipulators::Unregister()
    {
        ProcessManipulators(
            [](BaseManipulator* manipulator)
            {
                // Members are asked one by one because the group can be partly registered:
                // Registered() is already true when a single member is.
                if (manipulator->Registered())
                {
                    manipulator->Unregister();
                }
            });
    }

    void Manipulators::SetBoundsDirty()
    {
        ProcessManipulators([](BaseManipulator* manipulator) { manipulator->SetBoundsDirty(); });
    }

    void Manipulators::AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        // The pair is captured by reference, so ProcessManipulators must run the function before
        // it returns and must not keep it.
        ProcessManipulators([&entityComponentIdPair](BaseManipulator* manipulator) { manipulator->AddEntityComponentIdPair(entityComponentIdPair); });
    }

    void Manipulators::RemoveEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        ProcessManipulators([&entityComponentIdPair](BaseManipulator* manipulator) { manipulator->RemoveEntityComponentIdPair(entityComponentIdPair); });
    }

    void Manipulators::RemoveEntityId(VQ::EntityId entityId)
    {
        ProcessManipulators([entityId](BaseManipulator* manipulator) { manipulator->RemoveEntityId(entityId); });
    }

    bool Manipulators::PerformingAction()
    {
        bool performing = false;
        // Once one member answers true, the rest are still visited but no longer asked: with
        // answers false, true, false the third call is skipped.
        ProcessManipulators([&performing](BaseManipulator* manipulator) { performing = performing || manipulator->PerformingAction(); });
        return performing;
    }

    bool Manipulators::Registered()
    {
        bool registered = false;
        ProcessManipulators([&registered](BaseManipulator* manipulator) { registered = registered || manipulator->Registered(); });
        return registered;
    }

    void Manipulators::SetSpace(const VQ::Transform& worldFromLocal)
    {
        // Stored before the override runs, so an override that reads GetSpace() gets the new
        // value.
        m_manipulatorSpaceWithLocalTransform.SetSpace(worldFromLocal);
        SetSpaceImpl(worldFromLocal);
    }

    void Manipulators::SetLocalTransform(const VQ::Transform& localTransform)
    {
        m_manipulatorSpaceWithLocalTransform.SetLocalTransform(localTransform);
        SetLocalTransformImpl(localTransform);
    }

    void Manipulators::SetLocalPosition(const VQ::Vector3& localPosition)
    {
        m_manipulatorSpaceWithLocalTransform.SetLocalPosition(localPosition);
        SetLocalPositionImpl(localPosition);
    }

    void Manipulators::SetLocalOrientation(const VQ::Quaternion& localOrientation)
    {
        m_manipulatorSpaceWithLocalTransform.SetLocalOrientation(localOrientation);
        SetLocalOrientationImpl(localOrientation);
    }

    void Manipulators::SetNonUniformScale(const VQ::Vector3& nonUniformScale)
    {
        m_manipulatorSpaceWithLocalTransform.SetNonUniformScale(nonUniformScale);
        // The default override does nothing, so for a subclass without its own the scale is stored
        // but reaches no member.
        SetNonUniformScaleImpl(nonUniformScale);
    }
} // namespace VqToolsFramework

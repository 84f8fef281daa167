#pragma once
// The base of the joints a physics back end creates: the handle of the owning
// scene and the joint's own handle. Everything else belongs to the back end.

#include <VqFramework/Physics/Common/PhysicsTypes.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class Joint
    {
    public:
        VQ_RTTI(VqPhysics::Joint, "{1EEC9382-3434-4866-9B18-E93F151A6F59}");
        VQ_CLASS_ALLOCATOR(Joint, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        virtual ~Joint() = default;

        virtual void* GetNativePointer() const = 0;

        SceneHandle m_sceneOwner = InvalidSceneHandle;
        JointHandle m_jointHandle = InvalidJointHandle;
    };
} // namespace VqPhysics

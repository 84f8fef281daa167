#pragma once
// The two kinds of body a back end creates: movable rigid bodies and static
// ones. Both stay abstract; a back end defines them.

#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>

namespace VqPhysics
{
    class RigidBody : public SimulatedBody
    {
    public:
        VQ_CLASS_ALLOCATOR(RigidBody, VQ::SystemAllocator);
    };

    class StaticRigidBody : public SimulatedBody
    {
    public:
        VQ_RTTI(VqPhysics::StaticRigidBody, "{13A677BB-7085-4EDB-BCC8-306548238692}", VqPhysics::SimulatedBody);
        VQ_CLASS_ALLOCATOR(StaticRigidBody, VQ::SystemAllocator);

        //! Serialize context only: the class over its base, with no fields of its own.
        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VqPhysics

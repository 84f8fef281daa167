#pragma once
// What a physics back end observed between two bodies during a step: a body
// entering or leaving a trigger, or two bodies beginning, keeping or ending a
// contact, with the contact points. A back end fills the records and hands
// each to the body concerned; scripts read them and cannot change them.

#include <VqFramework/Physics/Common/PhysicsTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class SimulatedBody;

    struct TriggerEvent
    {
        VQ_TYPE_INFO(TriggerEvent, "{7A0851A3-2CBD-4A03-85D5-1C40221E7F61}");
        VQ_CLASS_ALLOCATOR(TriggerEvent, VQ::SystemAllocator);

        enum class Type : VQ::u8
        {
            Enter,
            Exit,
        };

        static void Reflect(VQ::ReflectContext* context);

        //! The entity of each side's body; the invalid id when the body is not set.
        VQ::EntityId GetTriggerEntityId() const;
        VQ::EntityId GetOtherEntityId() const;

        Type m_type = Type::Enter;
        SimulatedBodyHandle m_triggerBodyHandle = InvalidSimulatedBodyHandle;
        SimulatedBody* m_triggerBody = nullptr;
        void* m_triggerShape = nullptr; //!< the back end's
        SimulatedBodyHandle m_otherBodyHandle = InvalidSimulatedBodyHandle;
        SimulatedBody* m_otherBody = nullptr;
        void* m_otherShape = nullptr; //!< the back end's
    };

    struct Contact
    {
        VQ_TYPE_INFO(Contact, "{D7439508-ED10-4395-9D48-1FC3D7815361}");
        VQ_CLASS_ALLOCATOR(Contact, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Vector3 m_normal = VQ::Vector3::CreateZero();
        VQ::Vector3 m_impulse = VQ::Vector3::CreateZero();
        VQ::u64 m_backEndData = 0; //!< the back end's
        float m_separation = 0.0f;
    };

    struct CollisionEvent
    {
        VQ_TYPE_INFO(CollisionEvent, "{7602AA36-792C-4BDC-BDF8-AA16792151A3}");
        VQ_CLASS_ALLOCATOR(CollisionEvent, VQ::SystemAllocator);

        enum class Type : VQ::u8
        {
            Begin,
            Persist,
            End,
        };

        //! Reflects Contact first.
        static void Reflect(VQ::ReflectContext* context);

        VQ::EntityId GetBody1EntityId() const;
        VQ::EntityId GetBody2EntityId() const;

        Type m_type = Type::Begin;
        SimulatedBodyHandle m_bodyHandle1 = InvalidSimulatedBodyHandle;
        SimulatedBody* m_body1 = nullptr;
        void* m_shape1 = nullptr; //!< the back end's
        SimulatedBodyHandle m_bodyHandle2 = InvalidSimulatedBodyHandle;
        SimulatedBody* m_body2 = nullptr;
        void* m_shape2 = nullptr; //!< the back end's
        VQStd::vector<Contact> m_contacts;
    };

    // The two event types have no type id of their own: they are stored as their unsigned 8-bit values.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<TriggerEvent::Type>)
    {
        return VQ::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<TriggerEvent::Type>)
    {
        return VQ::TypeNameString("TriggerEvent::Type");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<CollisionEvent::Type>)
    {
        return VQ::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<CollisionEvent::Type>)
    {
        return VQ::TypeNameString("CollisionEvent::Type");
    }
} // namespace VqPhysics

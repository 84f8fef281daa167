#pragma once
// Type identity of the physics event types that scripts receive from methods:
// each is an instance of the VQ::Event template, named by the template's id
// and its parameter types.

#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>

namespace VQ
{
    namespace PhysicsEventTypeInfo
    {
        inline Uuid EventTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{B7388760-18BF-486A-BE96-D5765791C53C}");
            return s_id;
        }

        template<class... Params>
        Uuid Id()
        {
            static const Uuid s_id = Internal::TemplateInstanceTypeId(EventTemplateId(), { VqTypeInfo<Params>::Uuid()... });
            return s_id;
        }

        template<class... Params>
        TypeNameString Name()
        {
            return Internal::TemplateInstanceTypeName("VQ::Event<", { VqTypeInfo<Params>::Name()... });
        }
    } // namespace PhysicsEventTypeInfo

#define VQ_PHYSICS_EVENT_TYPE_INFO(...)                                                                          \
    inline Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<Event<__VA_ARGS__>>)                            \
    {                                                                                                            \
        return PhysicsEventTypeInfo::EventTemplateId();                                                          \
    }                                                                                                            \
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<Event<__VA_ARGS__>>)                                     \
    {                                                                                                            \
        return PhysicsEventTypeInfo::Id<__VA_ARGS__>();                                                          \
    }                                                                                                            \
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Event<__VA_ARGS__>>)                         \
    {                                                                                                            \
        return PhysicsEventTypeInfo::Name<__VA_ARGS__>();                                                        \
    }

    VQ_PHYSICS_EVENT_TYPE_INFO(float)
    VQ_PHYSICS_EVENT_TYPE_INFO(VqPhysics::SceneHandle, Vector3)
    VQ_PHYSICS_EVENT_TYPE_INFO(VqPhysics::SimulatedBodyHandle, VqPhysics::CollisionEvent)
    VQ_PHYSICS_EVENT_TYPE_INFO(VqPhysics::SimulatedBodyHandle, VqPhysics::TriggerEvent)
#undef VQ_PHYSICS_EVENT_TYPE_INFO
} // namespace VQ

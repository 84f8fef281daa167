/*
 * Gives trigger and collision events their entity lookups and describes them, with their contacts,
 * to the serialization and script contexts. The two sides see different things: stored data
 * identifies bodies by handle, while scripts ask for entity ids, which are read from the body
 * pointers at the time of the call. The properties offered to scripts are read-only.
 */
#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqPhysics
{
    namespace
    {
        // Shared by the four lookups below, so they treat a null body alike: the result is a
        // default-constructed entity id. A pointer that is not null must still refer to a living
        // body, as it is dereferenced here.
        VQ::EntityId EntityOf(const SimulatedBody* body)
        {
            return body ? body->GetEntityId() : VQ::EntityId();
        }
    } // namespace

    VQ::EntityId TriggerEvent::GetTriggerEntityId() const
    {
        return EntityOf(m_triggerBody);
    }

    VQ::EntityId TriggerEvent::GetOtherEntityId() const
    {
        return EntityOf(m_otherBody);
    }

    VQ::EntityId CollisionEvent::GetBody1EntityId() const
    {
        return EntityOf(m_body1);
    }

    VQ::EntityId CollisionEvent::GetBody2EntityId() const
    {
        return EntityOf(m_body2);
    }

    void TriggerEvent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The body pointers are left out because an address means nothing once it is stored;
            // the handles stand in for them.
            serialize->Class<TriggerEvent>()
                ->Version(2)
                ->Field("Type", &TriggerEvent::m_type)
                ->Field("TriggerBodyHandle", &TriggerEvent::m_triggerBodyHandle)
                ->Field("OtherBodyHandle", &TriggerEvent::m_otherBodyHandle);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Scripts get only the two lookups: the event type and the handles are not exposed to
            // them.
            behavior->Class<TriggerEvent>("TriggerEvent")
                ->Attribute(VQ::Script::Attributes::Module, "physics")
                ->Attribute(VQ::Script::Attributes::Category, "Physics")
                ->Method("GetTriggerEntityId", &TriggerEvent::GetTriggerEntityId)
                ->Method("GetOtherEntityId", &TriggerEvent::GetOtherEntityId);
        }
    }

    void Contact::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Contact>()
                ->Version(1)
                ->Field("Position", &Contact::m_position)
                ->Field("Normal", &Contact::m_normal)
                ->Field("Impulse", &Contact::m_impulse)
                ->Field("Separation", &Contact::m_separation);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The null in the setter's place makes each property read-only. The getters return by
            // value, so a script works on copies and cannot alter the event it received.
            behavior->Class<Contact>("Contact")
                ->Property("Position", +[](const Contact* contact) { return contact->m_position; }, nullptr)
                ->Property("Normal", +[](const Contact* contact) { return contact->m_normal; }, nullptr)
                ->Property("Impulse", +[](const Contact* contact) { return contact->m_impulse; }, nullptr)
                ->Property("Separation", +[](const Contact* contact) { return contact->m_separation; }, nullptr);
        }
    }

    void CollisionEvent::Reflect(VQ::ReflectContext* context)
    {
        // Contacts are reflected first because the event below uses them both as a stored field
        // and as a script property. A caller that reflects collision events gets contacts with
        // them.
        Contact::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The numbers in the handle keys match those of the members, which keeps the two
            // bodies distinguishable after loading.
            serialize->Class<CollisionEvent>()
                ->Version(3)
                ->Field("Type", &CollisionEvent::m_type)
                ->Field("Contacts", &CollisionEvent::m_contacts)
                ->Field("BodyHandle1", &CollisionEvent::m_bodyHandle1)
                ->Field("BodyHandle2", &CollisionEvent::m_bodyHandle2);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The contacts are returned by value, so each read of the property copies them; a
            // script that loops over them does better to read the property once.
            behavior->Class<CollisionEvent>("CollisionEvent")
                ->Attribute(VQ::Script::Attributes::Module, "physics")
                ->Attribute(VQ::Script::Attributes::Category, "Physics")
                ->Property("Contacts", +[](const CollisionEvent* collision) { return collision->m_contacts; }, nullptr)
                ->Method("GetBody1EntityId", &CollisionEvent::GetBody1EntityId)
                ->Method("GetBody2EntityId", &CollisionEvent::GetBody2EntityId);
        }
    }
} // namespace VqPhysics

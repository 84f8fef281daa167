/*
 * Turns the classes that the serialize context lists under a base type into the components of a
 * new entity. BuildEntityRaw also brings that entity to the active state, and BuildEntity wraps
 * the result in a pointer whose deleter undoes this. BuildSceneSystemEntity stops earlier and
 * leaves Init and Activate to its caller.
 */
#include <SceneCore/Components/EntityConstructor.h>

#include <SceneCore/Components/SceneSystemComponent.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ::SceneAPI::SceneCore::EntityConstructor
{
    void EntityDeleter::operator()(VQ::Entity* entity) const
    {
        // A unique_ptr does not call its deleter for null, so this test serves direct calls.
        if (entity)
        {
            // An entity whose components could not all be activated never became active: there is nothing to undo.
            if (entity->GetState() == VQ::Entity::State::Active)
            {
                entity->Deactivate();
            }
            delete entity;
        }
    }

    VQ::Entity* BuildEntityRaw(const char* entityName, const VQ::Uuid& componentTypeId)
    {
        VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext();
        auto* entity = new VQ::Entity(entityName ? entityName : "");
        if (context)
        {
            context->EnumerateDerived(
                [entity](const VQ::SerializeContext::ClassData* classData, const VQ::Uuid&)
                {
                    // Created by type id without looking for an earlier component of the same
                    // class, unlike in BuildSceneSystemEntity.
                    entity->CreateComponent(classData->m_typeId);
                    return true;
                },
                componentTypeId, componentTypeId);
        }
        // The components are added before this point so that Init and Activate reach them.
        entity->Init();
        entity->Activate();
        return entity;
    }

    EntityPointer BuildEntity(const char* entityName, const VQ::Uuid& componentTypeId)
    {
        return EntityPointer(BuildEntityRaw(entityName, componentTypeId));
    }

    VQ::Entity* BuildSceneSystemEntity()
    {
        VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext();
        if (!context)
        {
            // The message needs trace level 3 or higher; the null result does not depend on the
            // level.
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Error", "Unable to retrieve serialize context.");
            }
            return nullptr;
        }
        auto* entity = new VQ::Entity("Scene System");
        const VQ::Uuid systemType = SceneSystemComponent::RTTI_Type();
        context->EnumerateDerived(
            [entity](const VQ::SerializeContext::ClassData* classData, const VQ::Uuid&)
            {
                const VQ::Uuid& typeId = classData->m_typeId;
                const auto& components = entity->GetComponents();
                // Compares exact type ids, so a class that the enumeration lists twice still gives
                // one component, while a class derived from one already present gets its own.
                const bool present = std::any_of(components.begin(), components.end(),
                    [&typeId](const VQ::Component* component) { return component && component->RTTI_GetType() == typeId; });
                if (!present)
                {
                    entity->CreateComponent(typeId);
                }
                return true;
            },
            systemType, systemType);
        return entity;
    }
} // namespace VQ::SceneAPI::SceneCore::EntityConstructor

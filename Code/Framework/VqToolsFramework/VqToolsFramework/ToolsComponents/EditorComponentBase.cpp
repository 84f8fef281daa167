#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <set>

namespace VqToolsFramework::Components
{
    const VQ::Uuid& EditorComponentBase::EditorTransformComponentTypeId()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}");
        return s_id;
    }

    void EditorComponentBase::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The identifier is not a field: containers of components store it as their key.
            serialize->Class<EditorComponentBase, VQ::Component>()->Version(1);
        }
    }

    void EditorComponentBase::Activate()
    {
        VQ::Component* transform = GetEntity() ? GetEntity()->FindComponent(EditorTransformComponentTypeId()) : nullptr;
        m_transform = VQ::RttiCast<VQ::TransformInterface>(transform);
    }

    void EditorComponentBase::Deactivate()
    {
        m_transform = nullptr;
    }

    void EditorComponentBase::OnAfterEntitySet()
    {
        if (!GetEntity())
        {
            VQ_Assert(false, "OnAfterEntitySet - Entity should not be nullptr.");
            return;
        }
        if (m_serializedIdentifier.empty())
        {
            m_serializedIdentifier = GenerateComponentSerializedIdentifier();
        }
    }

    VQStd::string EditorComponentBase::GenerateComponentSerializedIdentifier()
    {
        VQ::Entity* entity = GetEntity();
        if (!entity)
        {
            VQ_Assert(false, "GenerateComponentSerializedIdentifier - Entity should not be nullptr.");
            return {};
        }

        std::set<VQStd::string> taken;
        auto collect = [this, &taken](const VQStd::vector<VQ::Component*>& components)
        {
            for (const VQ::Component* component : components)
            {
                if (component == this)
                {
                    VQ_Assert(false, "GenerateComponentSerializedIdentifier - Attempting to generate an identifier for a component that is already owned by the entity. ");
                }
                VQStd::string identifier = component->GetSerializedIdentifier();
                if (!identifier.empty() && component->RTTI_GetType() == RTTI_GetType())
                {
                    taken.insert(std::move(identifier));
                }
            }
        };
        collect(entity->GetComponents());
        VQStd::vector<VQ::Component*> pending;
        EditorPendingCompositionRequestBus::Event(entity->GetId(), &EditorPendingCompositionRequests::GetPendingComponents, pending);
        collect(pending);
        VQStd::vector<VQ::Component*> disabled;
        EditorDisabledCompositionRequestBus::Event(entity->GetId(), &EditorDisabledCompositionRequests::GetDisabledComponents, disabled);
        collect(disabled);

        const VQStd::string baseName = GetNameFromComponentClassData(this);
        VQStd::string candidate = baseName;
        for (unsigned long long counter = 2; taken.count(candidate) != 0; ++counter)
        {
            candidate = baseName + "_" + std::to_string(counter);
        }
        return candidate;
    }

    void EditorComponentBase::SetDirty()
    {
        VQ::Entity* entity = GetEntity();
        if (!entity)
        {
            VQ_Warning("Editor", false,
                       "EditorComponentBase::SetDirty() failed. Couldn't add dirty entity because the pointer to the entity is NULL. Make sure the entity is Init()'d properly.");
            return;
        }
        if (entity->GetState() != VQ::Entity::State::Active)
        {
            return;
        }
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entity->GetId());
    }

    VQ::TransformInterface* EditorComponentBase::GetTransform() const
    {
        VQ_Assert(m_transform, "Attempt to GetTransformComponent when the entity is inactive or does not have one.");
        return m_transform;
    }

    VQ::Transform EditorComponentBase::GetWorldTM() const
    {
        return m_transform ? m_transform->GetWorldTM() : VQ::Transform::Identity();
    }

    VQ::Transform EditorComponentBase::GetLocalTM() const
    {
        return m_transform ? m_transform->GetLocalTM() : VQ::Transform::Identity();
    }

    bool EditorComponentBase::IsSelected() const
    {
        return VqToolsFramework::IsSelected(GetEntityId());
    }

    void EditorComponentBase::InvalidatePropertyDisplay(PropertyModificationRefreshLevel level)
    {
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(GetEntityId(), GetId()), level);
    }
} // namespace VqToolsFramework::Components

#include <VqToolsFramework/Entity/EditorEntityFixupComponent.h>

#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 SystemComponentTagsAttribute = 0x2D8BEBC9;
        constexpr VQ::u32 AssetBuilderTag = 0xC739C7D7;

        //! Puts the editor component a wrapper holds in the wrapper's place; null when there is nothing to unwrap.
        VQ::Component* UnwrapEditorComponent(VQ::Entity& entity, Components::GenericComponentWrapper& wrapper)
        {
            auto* wrapped = VQ::RttiCast<Components::EditorComponentBase>(wrapper.GetTemplate());
            if (!wrapped || !entity.SwapComponents(&wrapper, wrapped))
            {
                return nullptr;
            }
            wrapper.ReleaseTemplate();
            delete &wrapper;
            return wrapped;
        }

        //! A transform naming its own entity as parent would make the entity its own ancestor.
        void DetachFromOwnEntity(const VQ::Entity& entity, VQ::Component& component)
        {
            if (auto* transform = VQ::RttiCast<Components::TransformComponent>(&component))
            {
                if (transform->GetParentId() == entity.GetId())
                {
                    transform->SetParent(VQ::EntityId());
                }
            }
        }
    } // namespace

    void EditorEntityFixupComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityFixupComponent, VQ::Component>()->Version(1)->Attribute(
                VQ::AttributeId(SystemComponentTagsAttribute), VQStd::vector<VQ::Crc32>{ VQ::Crc32(AssetBuilderTag) });
        }
    }

    EditorEntityFixupComponent::~EditorEntityFixupComponent()
    {
        // Disconnected while the whole component still exists: the bus's lock waits for a notification another
        // thread is delivering to it, which the handler base would otherwise only report after this part is gone.
        VQ::SliceAssetSerializationNotificationBus::Handler::BusDisconnect();
    }

    void EditorEntityFixupComponent::Activate()
    {
        VQ::SliceAssetSerializationNotificationBus::Handler::BusConnect();
    }

    void EditorEntityFixupComponent::Deactivate()
    {
        VQ::SliceAssetSerializationNotificationBus::Handler::BusDisconnect();
    }

    void EditorEntityFixupComponent::OnSliceEntitiesLoaded(const VQStd::vector<VQ::Entity*>& entities)
    {
        for (VQ::Entity* entity : entities)
        {
            if (!entity)
            {
                continue;
            }
            // A copy: unwrapping replaces entries of the entity's own list.
            const VQ::Entity::ComponentArrayType components = entity->GetComponents();
            for (VQ::Component* component : components)
            {
                if (!component)
                {
                    continue;
                }
                if (auto* wrapper = VQ::RttiCast<Components::GenericComponentWrapper>(component))
                {
                    // What comes out of a wrapper is an entry of the list from now on and gets the same repair.
                    if (VQ::Component* unwrapped = UnwrapEditorComponent(*entity, *wrapper))
                    {
                        DetachFromOwnEntity(*entity, *unwrapped);
                    }
                }
                else
                {
                    DetachFromOwnEntity(*entity, *component);
                }
            }
        }
    }
} // namespace VqToolsFramework

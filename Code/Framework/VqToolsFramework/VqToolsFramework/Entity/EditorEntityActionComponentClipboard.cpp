// Cutting, copying and pasting whole components through the system clipboard.
// The clipboard holds serialized copies: nothing is shared with an entity, and
// a paste adds new instances.

#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>

#include <VqCore/Debug/Report.h>

#include <QMimeData>

namespace VqToolsFramework::Components
{
    void EditorEntityActionComponent::CopyComponents(std::span<VQ::Component* const> components)
    {
        ComponentMimeData::PutComponentMimeDataOnClipboard(ComponentMimeData::Create(components));
    }

    void EditorEntityActionComponent::CutComponents(std::span<VQ::Component* const> components)
    {
        // Copied before anything is removed: a copy that cannot be made leaves the components alone.
        VQStd::unique_ptr<QMimeData> mimeData = ComponentMimeData::Create(components);
        if (!mimeData)
        {
            return;
        }
        if (RemoveComponents(components))
        {
            ComponentMimeData::PutComponentMimeDataOnClipboard(std::move(mimeData));
        }
    }

    void EditorEntityActionComponent::PasteComponentsToEntity(VQ::EntityId entityId)
    {
        if (!GetEntityById(entityId))
        {
            return;
        }
        const QMimeData* mimeData = ComponentMimeData::GetComponentMimeDataFromClipboard();
        if (!mimeData)
        {
            VQ_Error("Editor", false, "No component data was found on the clipboard to paste.");
            return;
        }
        ComponentMimeData::ComponentDataContainer components;
        ComponentMimeData::GetComponentDataFromMimeData(mimeData, components);

        auto outcome = AddExistingComponentsToEntityById(entityId, components);
        // Copies the entity did not take (pasted over, refused or a failed add) belong to nobody else.
        VQ::Entity::ComponentArrayType notPlaced;
        if (!outcome)
        {
            VQ_Error("Editor", false, "Pasting components to entity failed to add");
            notPlaced = components;
        }
        else
        {
            const auto& added = outcome->m_addedComponents;
            VQ_Assert(added.size() == components.size(), "Amount of components added is not the same amount of components requested");
            for (std::size_t i = 0; i < added.size() && i < components.size(); ++i)
            {
                if (!added[i])
                {
                    notPlaced.push_back(components[i]);
                    continue;
                }
                VQ_Assert(GetComponentClassData(added[i]) == GetComponentClassData(components[i]), "Component added is not the same type as requested");
            }
        }
        for (VQ::Component* component : notPlaced)
        {
            delete component;
        }
    }

    bool EditorEntityActionComponent::HasComponentsToPaste()
    {
        return ComponentMimeData::GetComponentMimeDataFromClipboard() != nullptr;
    }
} // namespace VqToolsFramework::Components

#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeInterfaces.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    class EditorInspectorComponent::ComponentOrderSerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        void OnWriteEnd(void* instance) override { static_cast<EditorInspectorComponent*>(instance)->PostLoad(); }
    };

    namespace
    {
        VQ::u64 ComponentOrderEntryPersistentId(const void* instance)
        {
            return static_cast<const EditorInspectorComponent::ComponentOrderEntry*>(instance)->m_componentId;
        }
    } // namespace

    EditorInspectorComponent::~EditorInspectorComponent()
    {
        EditorInspectorComponentRequestBus::Handler::BusDisconnect();
    }

    void EditorInspectorComponent::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<ComponentOrderEntry>()
            ->Version(1)
            ->PersistentId(&ComponentOrderEntryPersistentId)
            ->Field("ComponentId", &ComponentOrderEntry::m_componentId)
            ->Field("SortIndex", &ComponentOrderEntry::m_sortIndex);

        static ComponentOrderSerializationEvents s_serializationEvents;
        serialize->Class<EditorInspectorComponent, EditorComponentBase>()
            ->Version(2, &EditorInspectorComponent::SerializationConverter)
            ->EventHandler(&s_serializationEvents)
            ->Field("ComponentOrderEntryArray", &EditorInspectorComponent::m_componentOrderEntryArray);

        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<EditorInspectorComponent>("Inspector Component Order", "Edit-time entity inspector state")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                ->Attribute(VQ::Crc32("SliceFlags"), 48)
                ->Attribute(VQ::Crc32("HideIcon"), true);
        }
    }

    void EditorInspectorComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorInspectorService"));
    }

    void EditorInspectorComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorInspectorService"));
    }

    void EditorInspectorComponent::Init()
    {
        EditorInspectorComponentRequestBus::Handler::BusConnect(GetEntityId());
    }

    ComponentOrderArray EditorInspectorComponent::DefaultOrder() const
    {
        ComponentOrderArray order;
        VQ::Entity* entity = GetEntity();
        if (!entity)
        {
            return order;
        }
        VQ::Entity::ComponentArrayType components = entity->GetComponents();
        RemoveHiddenComponents(components);
        SortComponentsByPriority(components);
        order.reserve(components.size());
        for (const VQ::Component* component : components)
        {
            order.push_back(component->GetId());
        }
        return order;
    }

    void EditorInspectorComponent::SetComponentOrderArray(const ComponentOrderArray& componentOrderArray)
    {
        if (componentOrderArray == m_componentOrderArray)
        {
            return;
        }
        if (componentOrderArray == DefaultOrder())
        {
            if (m_componentOrderArray.empty())
            {
                return;
            }
            m_componentOrderArray.clear();
        }
        else
        {
            m_componentOrderArray = componentOrderArray;
        }
        SetDirty();
        PrepareSave();
        EditorInspectorComponentNotificationBus::Event(GetEntityId(), &EditorInspectorComponentNotifications::OnComponentOrderChanged);
    }

    void EditorInspectorComponent::PrepareSave()
    {
        m_componentOrderEntryArray.clear();
        m_componentOrderEntryArray.reserve(m_componentOrderArray.size());
        for (std::size_t index = 0; index < m_componentOrderArray.size(); ++index)
        {
            m_componentOrderEntryArray.push_back(ComponentOrderEntry{m_componentOrderArray[index], index});
        }
    }

    void EditorInspectorComponent::PostLoad()
    {
        m_componentOrderArray.clear();
        m_componentOrderArray.reserve(m_componentOrderEntryArray.size());
        std::sort(m_componentOrderEntryArray.begin(), m_componentOrderEntryArray.end(),
                  [](const ComponentOrderEntry& a, const ComponentOrderEntry& b) {
                      return a.m_sortIndex != b.m_sortIndex ? a.m_sortIndex < b.m_sortIndex : a.m_componentId < b.m_componentId;
                  });
        for (const ComponentOrderEntry& entry : m_componentOrderEntryArray)
        {
            m_componentOrderArray.push_back(entry.m_componentId);
        }
    }

    bool EditorInspectorComponent::SerializationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
    {
        if (classElement.GetVersion() >= 2)
        {
            return true;
        }
        const VQ::u32 oldArrayName = VQ::Serialize::NameCrc("ComponentOrderArray");
        VQ::Serialize::DataElementNode* oldArray = classElement.FindSubElement(oldArrayName);
        if (!oldArray)
        {
            return false;
        }
        ComponentOrderArray ids;
        for (int index = 0; index < oldArray->GetNumSubElements(); ++index)
        {
            VQ::u64 id = 0;
            if (oldArray->GetSubElement(index).GetData(id))
            {
                ids.push_back(id);
            }
        }
        if (static_cast<int>(ids.size()) < oldArray->GetNumSubElements())
        {
            VQ_Error("EditorInspectorComponent", false, "Unable to get all the expected elements for the old component order array");
        }
        classElement.RemoveElementByName(oldArrayName);

        const int entriesIndex = classElement.AddElement<ComponentOrderEntryArray>(context, "ComponentOrderEntryArray");
        if (entriesIndex < 0)
        {
            return false;
        }
        bool allAdded = true;
        for (std::size_t position = 0; position < ids.size(); ++position)
        {
            VQ::Serialize::DataElementNode& entries = classElement.GetSubElement(entriesIndex);
            const int entryIndex = entries.AddElement<ComponentOrderEntry>(context, "element");
            if (entryIndex < 0)
            {
                allAdded = false;
                continue;
            }
            entries.GetSubElement(entryIndex).SetData(context, ComponentOrderEntry{ids[position], position});
        }
        return allAdded;
    }
} // namespace VqToolsFramework::Components

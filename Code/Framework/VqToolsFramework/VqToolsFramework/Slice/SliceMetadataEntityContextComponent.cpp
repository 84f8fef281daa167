/*
 * Keeps an index of slice metadata entities in three maps: by their own id, by the editor entities
 * they describe, and by slice instance for those without a parent. Creation events lead to
 * AddMetadataEntityToContext, which completes and activates the entity, fills the maps, connects
 * to the entity's buses and then tells the listeners. Destruction and lost dependencies both lead
 * to RemoveMetadataEntityFromContext, which undoes the entries around its own announcement.
 * Listeners may call back into this component during these broadcasts, so the order of map changes
 * and announcements matters. Requests are answered only between Activate and Deactivate.
 */
#include <VqToolsFramework/Slice/SliceMetadataEntityContextComponent.h>

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>
#include <VqToolsFramework/Undo/UndoCacheInterface.h>

#include <VqFramework/Entity/SliceEntityOwnershipService.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;
        constexpr VQ::u32 CategoryAttribute = 0x064C19C1;

        // clear() alone may keep the bucket array at its largest size; the rehash on the emptied
        // map lets it shrink again. The load factor set by Prepare survives both calls.
        template<class Map>
        void Empty(Map& map)
        {
            map.clear();
            map.rehash(1);
        }

        // Allows four entries per bucket on average before the map grows, trading slightly longer
        // lookups for a smaller table: 8 buckets hold up to 32 entries.
        template<class Map>
        void Prepare(Map& map)
        {
            map.max_load_factor(4.0f);
            map.rehash(1);
        }
    } // namespace

    // The context id is random, so it differs for each constructed component and must not be
    // stored as a lasting key. The type list filled here is the single source for both
    // AddRequiredComponents and GetRequiredComponentTypes.
    SliceMetadataEntityContextComponent::SliceMetadataEntityContextComponent()
        : VqFramework::EntityContext(VQ::Uuid::CreateRandom(), nullptr)
        , m_requiredMetadataComponentTypes{ Components::EditorEntitySortComponent::RTTI_Type(),
            Components::EditorPendingCompositionComponent::RTTI_Type(), Components::EditorDisabledCompositionComponent::RTTI_Type(),
            Components::EditorInspectorComponent::RTTI_Type() }
    {
        Prepare(m_metadataEntityIdByEditorEntity);
        Prepare(m_metadataEntityIdBySliceAddress);
        Prepare(m_metadataEntitiesById);
    }

    // Also covers a component destroyed while still connected; the handlers must be gone before
    // the maps they use are destroyed.
    SliceMetadataEntityContextComponent::~SliceMetadataEntityContextComponent()
    {
        VQ::SliceMetadataInfoNotificationBus::MultiHandler::BusDisconnect();
        VqFramework::EntityIdContextQueryBus::MultiHandler::BusDisconnect();
        SliceMetadataEntityContextRequestBus::Handler::BusDisconnect();
        VQ::SliceInstanceNotificationBus::Handler::BusDisconnect();
    }

    void SliceMetadataEntityContextComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No field is named, so the maps are never saved: they are rebuilt from the events of
            // the running session.
            serialize->Class<SliceMetadataEntityContextComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<SliceMetadataEntityContextComponent>(
                        "Slice Metadata Entity Context", "System component responsible for owning the slice metadata entity context")
                    ->ClassElement(VQ::Crc32(EditorDataElement), "")
                    ->Attribute(VQ::Crc32(CategoryAttribute), "Editor");
            }
        }
    }

    void SliceMetadataEntityContextComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(0xA98F0BF9));
    }

    void SliceMetadataEntityContextComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same value as the provided service, so two of these components cannot sit on one
        // entity.
        incompatible.push_back(VQ::Crc32(0xA98F0BF9));
    }

    void SliceMetadataEntityContextComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(0x3ABF5601));
    }

    void SliceMetadataEntityContextComponent::Activate()
    {
        // The ownership service has to be in place before InitContext, and the buses are connected
        // last, so that no request or creation event meets a half-built context.
        SetEntityOwnershipService(std::make_unique<VqFramework::SliceEntityOwnershipService>(GetContextId(), GetSerializeContext()));
        InitContext();
        SliceMetadataEntityContextRequestBus::Handler::BusConnect();
        VQ::SliceInstanceNotificationBus::Handler::BusConnect();
    }

    void SliceMetadataEntityContextComponent::Deactivate()
    {
        // The reverse of Activate: requests and creation events are cut off before the context is
        // torn down.
        SliceMetadataEntityContextRequestBus::Handler::BusDisconnect();
        VQ::SliceInstanceNotificationBus::Handler::BusDisconnect();
        DestroyContext();
        // Inactive, the context hears nothing of the metadata entities the slice runtime destroys: what it
        // knew would name freed entities by the next activation, which starts from an empty context instead.
        VqFramework::EntityIdContextQueryBus::MultiHandler::BusDisconnect();
        VQ::SliceMetadataInfoNotificationBus::MultiHandler::BusDisconnect();
        Empty(m_metadataEntityIdByEditorEntity);
        Empty(m_metadataEntitiesById);
        Empty(m_metadataEntityIdBySliceAddress);
    }

    // The maps are emptied before the broadcast, so a listener that queries the context already
    // finds nothing. Connections to the single entities stay; a late event for a forgotten id
    // stops at the first check in RemoveMetadataEntityFromContext.
    void SliceMetadataEntityContextComponent::ResetContext()
    {
        Empty(m_metadataEntityIdByEditorEntity);
        Empty(m_metadataEntitiesById);
        Empty(m_metadataEntityIdBySliceAddress);
        SliceMetadataEntityContextNotificationBus::Broadcast(&SliceMetadataEntityContextNotifications::OnMetadataContextReset);
    }

    // IsSliceMetadataEntity rests on this map too, so both still know an entity while its removal
    // is being announced.
    VQ::Entity* SliceMetadataEntityContextComponent::GetMetadataEntity(const VQ::EntityId entityId)
    {
        const auto found = m_metadataEntitiesById.find(entityId);
        return found == m_metadataEntitiesById.end() ? nullptr : found->second;
    }

    void SliceMetadataEntityContextComponent::GetRequiredComponentTypes(VQStd::vector<VQ::Uuid>& required)
    {
        required.insert(required.end(), m_requiredMetadataComponentTypes.begin(), m_requiredMetadataComponentTypes.end());
    }

    VQ::EntityId SliceMetadataEntityContextComponent::GetMetadataEntityIdFromEditorEntity(const VQ::EntityId editorEntityId)
    {
        // Uses find rather than operator[], which would add an empty entry for each unknown id
        // asked about.
        const auto found = m_metadataEntityIdByEditorEntity.find(editorEntityId);
        return found == m_metadataEntityIdByEditorEntity.end() ? VQ::EntityId() : found->second;
    }

    VQ::EntityId SliceMetadataEntityContextComponent::GetMetadataEntityIdFromSliceAddress(const VQ::SliceComponent::SliceInstanceAddress& address)
    {
        const auto found = m_metadataEntityIdBySliceAddress.find(address);
        if (found == m_metadataEntityIdBySliceAddress.end())
        {
            VQ_Assert(false, "Metadata Entity For Slice Address Not Found");
            return VQ::EntityId();
        }
        return found->second;
    }

    // Looks up by type first, so a component the entity already carries keeps its data and is not
    // doubled; calling this twice adds nothing the second time.
    void SliceMetadataEntityContextComponent::AddRequiredComponents(VQ::Entity& entity)
    {
        for (const VQ::Uuid& type : m_requiredMetadataComponentTypes)
        {
            if (!entity.FindComponent(type))
            {
                entity.CreateComponent(type);
            }
        }
    }

    // Brings the entity to the active state, indexes it, connects to its buses and announces it,
    // in that order. The context keeps a plain pointer to the entity, so the entity must be
    // removed here before it is freed.
    void SliceMetadataEntityContextComponent::AddMetadataEntityToContext(const VQ::SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity)
    {
        VQ_Assert(entity.GetState() < VQ::Entity::State::Active, "Unable to add required components to already active entities");
        AddRequiredComponents(entity);

        // Two separate checks, so the entity may arrive in either state: a constructed one passes
        // through both steps, an initialized one only through the second.
        if (entity.GetState() == VQ::Entity::State::Constructed)
        {
            entity.Init();
        }
        if (entity.GetState() == VQ::Entity::State::Init)
        {
            entity.Activate();
        }
        VQ_Assert(entity.GetState() == VQ::Entity::State::Active, "Metadata Entity Failed To Activate");

        const VQ::EntityId id = entity.GetId();
        VQ::SliceMetadataEntityIdSet associated;
        VQ::SliceMetadataInfoRequestBus::Event(id, &VQ::SliceMetadataInfoRequests::GetAssociatedEntities, associated);
        for (const VQ::EntityId& editorEntity : associated)
        {
            // A later registration wins: an editor entity named by two metadata entities maps to
            // the one added last.
            m_metadataEntityIdByEditorEntity[editorEntity] = id;
        }
        VQ::EntityId parent;
        VQ::SliceMetadataInfoRequestBus::EventResult(parent, id, &VQ::SliceMetadataInfoRequests::GetParentId);
        // Only a metadata entity without a parent stands for its instance. For an instance with a
        // top-level entity A and a child B, the address leads to A, while both are found by their
        // own ids.
        if (!parent.IsValid())
        {
            m_metadataEntityIdBySliceAddress[address] = id;
        }
        m_metadataEntitiesById[id] = &entity;
        // Reached while a listener of the unregistration registers the same id again; the mark
        // tells the waiting RemoveMetadataEntityFromContext to keep the new entry.
        if (const auto removal = m_removalsRunning.find(id); removal != m_removalsRunning.end())
        {
            removal->second = true;
        }

        // The id may be connected already, for instance when the entity is registered for a second
        // instance.
        if (!VqFramework::EntityIdContextQueryBus::MultiHandler::BusIsConnectedId(id))
        {
            VqFramework::EntityIdContextQueryBus::MultiHandler::BusConnect(id);
        }
        // May still be connected from an earlier registration, as removing an entity disconnects
        // only the query bus above.
        if (!VQ::SliceMetadataInfoNotificationBus::MultiHandler::BusIsConnectedId(id))
        {
            VQ::SliceMetadataInfoNotificationBus::MultiHandler::BusConnect(id);
        }
        // Sent after the maps and connections are complete, so listeners can look the entity up at
        // once.
        SliceMetadataEntityContextNotificationBus::Broadcast(&SliceMetadataEntityContextNotifications::OnMetadataEntityRegistered, id);
        // The undo cache is optional; where there is one, it takes in the entity with its added
        // components.
        if (auto* undoCache = VQ::Interface<UndoSystem::UndoCacheInterface>::Get())
        {
            undoCache->UpdateCache(id);
        }
    }

    void SliceMetadataEntityContextComponent::RemoveMetadataEntityFromContext(const VQ::EntityId& entityId)
    {
        // A listener of the announcement below may remove the entity again (once is enough) or register it
        // again (that registration stays whole).
        if (m_metadataEntitiesById.find(entityId) == m_metadataEntitiesById.end() || m_removalsRunning.count(entityId) != 0)
        {
            return;
        }
        const VQ::EntityId id = entityId; // the reference may name the bus's current id, which the listeners may move
        VqFramework::EntityIdContextQueryBus::MultiHandler::BusDisconnect(id);
        // An entity registered for more than one instance has an entry for each: none may outlive it.
        for (auto it = m_metadataEntityIdBySliceAddress.begin(); it != m_metadataEntityIdBySliceAddress.end();)
        {
            // The map is keyed by address, so entries are found by their value in a full pass;
            // erase returns the next iterator, since the erased one is no longer valid.
            it = it->second == id ? m_metadataEntityIdBySliceAddress.erase(it) : std::next(it);
        }
        for (auto it = m_metadataEntityIdByEditorEntity.begin(); it != m_metadataEntityIdByEditorEntity.end();)
        {
            it = it->second == id ? m_metadataEntityIdByEditorEntity.erase(it) : std::next(it);
        }
        // Marks the removal as running before anyone is told; AddMetadataEntityToContext turns the
        // mark to true if the entity comes back meanwhile.
        m_removalsRunning[id] = false;
        SliceMetadataEntityContextNotificationBus::Broadcast(&SliceMetadataEntityContextNotifications::OnMetadataEntityUnregistered, id);
        // Looked up anew by key: listeners may remove other entities, and those nested removals
        // change this map while the broadcast runs.
        const bool registeredAgain = m_removalsRunning[id];
        m_removalsRunning.erase(id);
        // The pointer is dropped only now, which keeps GetMetadataEntity working for the
        // listeners. If one of them registered the id again, the mark is true and the entry,
        // perhaps with a new pointer, stays.
        if (!registeredAgain)
        {
            m_metadataEntitiesById.erase(id);
        }
    }

    void SliceMetadataEntityContextComponent::OnMetadataEntityCreated(const VQ::SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity)
    {
        AddMetadataEntityToContext(address, entity);
    }

    void SliceMetadataEntityContextComponent::OnMetadataEntityDestroyed(VQ::EntityId entityId)
    {
        RemoveMetadataEntityFromContext(entityId);
    }

    void SliceMetadataEntityContextComponent::OnMetadataDependenciesRemoved()
    {
        // The event carries no argument; the entity is the bus address it was sent to, and the
        // pointer is null outside such a dispatch. If the destruction event arrives for the same
        // entity as well, the second removal finds no entry and returns.
        if (const VQ::EntityId* id = VQ::SliceMetadataInfoNotificationBus::GetCurrentBusId())
        {
            RemoveMetadataEntityFromContext(*id);
        }
    }
} // namespace VqToolsFramework

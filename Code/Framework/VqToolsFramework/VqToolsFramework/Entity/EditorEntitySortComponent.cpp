/*
 * Keeps an entity's child order in three forms: the live array that requests read and change, a
 * cache from child id to array position for quick lookups, and an entry array of id and index
 * pairs that is serialized. Edits change the live array, bring the cache into line, set the dirty
 * flag and then notify; PrepareSave copies the live order into the entries, and PostLoad goes the
 * other way. After loading and after prefab propagation the order is checked against the entities
 * that exist. The cache must match the array whenever control leaves a method, because lookups and
 * removal trust its positions.
 */
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponentSerializer.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    namespace
    {
        constexpr VQ::Crc32 ChildEntitySortService(0x916CAA82u);
        // The largest 64-bit value, so in a comparison by index a child missing from the order
        // sorts behind those that have a position.
        constexpr VQ::u64 NotInOrder = ~VQ::u64(0);

        // An id that cannot be resolved gives an empty name, which sorts before all others.
        VQStd::string NameOf(const VQ::EntityId& entityId)
        {
            const VQ::Entity* entity = GetEntityById(entityId);
            return entity ? VQStd::string(entity->GetName()) : VQStd::string();
        }
    } // namespace

    // The counterpart of Init and not of Activate: the connections last for the component's whole
    // life, across any number of activations.
    EditorEntitySortComponent::~EditorEntitySortComponent()
    {
        EditorEntitySortRequestBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
    }

    void EditorEntitySortComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            json->Serializer<JsonEditorEntitySortComponentSerializer>()->HandlesTypeId(EditorEntitySortComponent::RTTI_Type());
            // The JSON context gets just the custom serializer; the class layout below is for the
            // serialize context.
            return;
        }
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // Static because the class registration below keeps a pointer to it, which must stay valid
        // after this function returns.
        static EntitySortSerializationEvents serializationEvents;
        // The JSON form stores the live order, which no reflected field carries.
        VQ::SerializeGenericTypeInfo<EntityOrderArray>::GetGenericInfo()->Reflect(serialize);
        // The entity id serves as the persistent id of an entry, so an entry keeps its identity
        // when its place in the array changes.
        serialize->Class<EntityOrderEntry>()
            ->Version(1)
            ->PersistentId([](const void* instance) { return static_cast<VQ::u64>(static_cast<const EntityOrderEntry*>(instance)->m_entityId); })
            ->Field("EntityId", &EntityOrderEntry::m_entityId)
            ->Field("SortIndex", &EntityOrderEntry::m_sortIndex);
        // Version 2 introduced the array of entries; older data passes through
        // SerializationConverter, which adds its element under the same name as the field
        // registered here. The two names have to change together.
        serialize->Class<EditorEntitySortComponent, EditorComponentBase>()
            ->Version(2, &SerializationConverter)
            ->EventHandler(&serializationEvents)
            ->Field("ChildEntityOrderEntryArray", &EditorEntitySortComponent::m_childEntityOrderEntryArray);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<EditorEntitySortComponent>("Child Entity Sort Order", "")
                ->ClassElement(VQ::Crc32(0xF44F1A1Du), "")
                ->Attribute(VQ::Crc32(0x518E4300u), VQ::Crc32(0x32AB90F7u))
                ->Attribute(VQ::Crc32(0xFE652EE7u), true)
                ->Attribute(VQ::Crc32(0xA447E1FBu), static_cast<VQ::u32>(0x31));
        }
    }

    void EditorEntitySortComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(ChildEntitySortService);
    }

    void EditorEntitySortComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        // Naming the service this component itself provides rules out a second one on the same
        // entity. Two would compete for the one handler place at the entity's id.
        services.push_back(ChildEntitySortService);
    }

    void EditorEntitySortComponent::Init()
    {
        // Requests are answered while the entity is inactive too.
        EditorEntitySortRequestBus::Handler::BusConnect(GetEntityId());
        EditorEntityContextNotificationBus::Handler::BusConnect();
        Prefab::PrefabPublicNotificationBus::Handler::BusConnect();
    }

    void EditorEntitySortComponent::Activate()
    {
        // Puts the check off until the next propagation end, when SanitizeOrderEntryArray compares
        // the order with the entities and children present by then.
        m_sanitizeAfterPropagation = true;
        SendChangedEvent();
    }

    void EditorEntitySortComponent::SendChangedEvent()
    {
        EditorEntitySortNotificationBus::Event(GetEntityId(), &EditorEntitySortNotifications::ChildEntityOrderArrayUpdated);
    }

    // Call this after the array and the cache have both been updated: listeners are told at once
    // and may ask for positions from within the notification. The dirty flag makes the next
    // PrepareSave rebuild the entries, while the broadcast marks the entity itself as changed.
    void EditorEntitySortComponent::MarkDirtyAndSendChangedEvent()
    {
        m_entityOrderDirty = true;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntityDirty, GetEntityId());
        SendChangedEvent();
    }

    void EditorEntitySortComponent::RebuildEntityOrderCache()
    {
        m_entityOrderCache.clear();
        // Positions are element indices: a loaded order may repeat an id, which keeps its first
        // place, and the ids after it must still find their own.
        for (size_t index = 0; index < m_childEntityOrderArray.size(); ++index)
        {
            // emplace leaves an existing key alone: for A, B, A, C the cache holds A at 0, B at 1
            // and C at 3.
            m_entityOrderCache.emplace(m_childEntityOrderArray[index], static_cast<VQ::u64>(index));
        }
    }

    // Finds the selected child that stands earliest in the order, whatever the order of the
    // selection. Selected entities that are not children here give end, which is not less than
    // first and so changes nothing; with no selected child the result is end. The iterator is
    // valid until the array is next changed.
    EntityOrderArray::iterator EditorEntitySortComponent::GetFirstSelectedEntityPosition()
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        auto first = m_childEntityOrderArray.end();
        for (const VQ::EntityId& entityId : selected)
        {
            auto found = std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), entityId);
            if (found < first)
            {
                first = found;
            }
        }
        return first;
    }

    // Children with equal names end up in no particular order among themselves, as std::sort is
    // not stable.
    void EditorEntitySortComponent::SortByName(EntityOrderArray::iterator first, EntityOrderArray::iterator last)
    {
        std::sort(first, last, [](const VQ::EntityId& lhs, const VQ::EntityId& rhs) { return NameOf(lhs) < NameOf(rhs); });
    }

    bool EditorEntitySortComponent::SetChildEntityOrderArray(const EntityOrderArray& entityOrderArray)
    {
        if (entityOrderArray == m_childEntityOrderArray)
        {
            return false;
        }
        m_childEntityOrderArray = entityOrderArray;
        RebuildEntityOrderCache();
        MarkDirtyAndSendChangedEvent();
        return true;
    }

    // Shared tail of both ways to add a child. The position must point into the current array and
    // is used just when addToBack is false.
    bool EditorEntitySortComponent::AddChildEntityInternal(const VQ::EntityId& entityId, bool addToBack, EntityOrderArray::iterator position)
    {
        if (m_ignoreOrderChanges)
        {
            // While changes are ignored the request counts as handled, though neither the array
            // nor the cache is touched and nothing is sent.
            return true;
        }
        if (m_entityOrderCache.count(entityId))
        {
            return false;
        }
        if (addToBack)
        {
            // Appending shifts no other child, so one new cache entry will do: with three children
            // the new one gets position 3. The size has to be read before push_back.
            m_entityOrderCache[entityId] = static_cast<VQ::u64>(m_childEntityOrderArray.size());
            m_childEntityOrderArray.push_back(entityId);
        }
        else
        {
            m_childEntityOrderArray.insert(position, entityId);
            // Every child behind the insertion point has moved by one, so their cached positions
            // are out of date.
            RebuildEntityOrderCache();
        }
        MarkDirtyAndSendChangedEvent();
        return true;
    }

    bool EditorEntitySortComponent::AddChildEntity(const VQ::EntityId& entityId, bool addToBack)
    {
        if (addToBack)
        {
            return AddChildEntityInternal(entityId, true, m_childEntityOrderArray.end());
        }
        auto position = GetFirstSelectedEntityPosition();
        if (position != m_childEntityOrderArray.end())
        {
            // Steps past the selected sibling, since insert places the new child before its
            // iterator. With A, B, C and B selected the result is A, B, new, C. With no selected
            // child, position is already end and must not be advanced; the child then goes to the
            // back.
            ++position;
        }
        return AddChildEntityInternal(entityId, false, position);
    }

    bool EditorEntitySortComponent::AddChildEntityAtPosition(const VQ::EntityId& entityId, const VQ::EntityId& beforeEntity)
    {
        auto position = std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), beforeEntity);
        if (position == m_childEntityOrderArray.end())
        {
            position = m_childEntityOrderArray.begin();
        }
        return AddChildEntityInternal(entityId, false, position);
    }

    bool EditorEntitySortComponent::RemoveChildEntity(const VQ::EntityId& entityId)
    {
        if (m_ignoreOrderChanges)
        {
            return true;
        }
        auto cached = m_entityOrderCache.find(entityId);
        if (cached == m_entityOrderCache.end())
        {
            return false;
        }
        // The position comes from the cache, which spares a search but erases the wrong child if
        // cache and array ever disagree. The rebuild follows because the later children move up by
        // one.
        m_childEntityOrderArray.erase(m_childEntityOrderArray.begin() + static_cast<std::ptrdiff_t>(cached->second));
        RebuildEntityOrderCache();
        MarkDirtyAndSendChangedEvent();
        return true;
    }

    VQ::u64 EditorEntitySortComponent::GetChildEntityIndex(const VQ::EntityId& entityId)
    {
        auto cached = m_entityOrderCache.find(entityId);
        return cached == m_entityOrderCache.end() ? NotInOrder : cached->second;
    }

    // True just for a child that is in the order and not already first; MoveChildEntityUp depends
    // on both.
    bool EditorEntitySortComponent::CanMoveChildEntityUp(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid() || m_childEntityOrderArray.empty() || m_childEntityOrderArray.front() == entityId)
        {
            return false;
        }
        return std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), entityId) != m_childEntityOrderArray.end();
    }

    // The mirror image for the other end: the child must be present and must not be last.
    bool EditorEntitySortComponent::CanMoveChildEntityDown(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid() || m_childEntityOrderArray.empty() || m_childEntityOrderArray.back() == entityId)
        {
            return false;
        }
        return std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), entityId) != m_childEntityOrderArray.end();
    }

    void EditorEntitySortComponent::MoveChildEntityUp(const VQ::EntityId& entityId)
    {
        if (!CanMoveChildEntityUp(entityId))
        {
            return;
        }
        auto found = std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), entityId);
        // found - 1 exists because the check above has turned away the first child. Moving C up in
        // A, B, C gives A, C, B.
        std::iter_swap(found, found - 1);
        RebuildEntityOrderCache();
        MarkDirtyAndSendChangedEvent();
    }

    void EditorEntitySortComponent::MoveChildEntityDown(const VQ::EntityId& entityId)
    {
        if (!CanMoveChildEntityDown(entityId))
        {
            return;
        }
        auto found = std::find(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(), entityId);
        // found + 1 is a real element and not end, because the check above has turned away the
        // last child.
        std::iter_swap(found, found + 1);
        RebuildEntityOrderCache();
        MarkDirtyAndSendChangedEvent();
    }

    // Renumbers the entries from 0 in live order: C, A becomes C with 0 and A with 1. When nothing
    // has changed since the entries were last in step, they are left as they are.
    void EditorEntitySortComponent::PrepareSave()
    {
        if (!m_entityOrderDirty)
        {
            return;
        }
        m_childEntityOrderEntryArray.clear();
        m_childEntityOrderEntryArray.reserve(m_childEntityOrderArray.size());
        VQ::u64 index = 0;
        for (const VQ::EntityId& entityId : m_childEntityOrderArray)
        {
            m_childEntityOrderEntryArray.push_back({ entityId, index++ });
        }
        m_entityOrderDirty = false;
    }

    // Rebuilds the live order from the loaded entries. Their indices need not be dense or unique:
    // ids 9, 5 and 4 with indices 1, 0 and 1 give the order 5, 4, 9. The id settles ties, so equal
    // data loads in the same order each time.
    void EditorEntitySortComponent::PostLoad()
    {
        m_childEntityOrderArray.clear();
        m_childEntityOrderArray.reserve(m_childEntityOrderEntryArray.size());
        std::sort(m_childEntityOrderEntryArray.begin(), m_childEntityOrderEntryArray.end(),
            [](const EntityOrderEntry& lhs, const EntityOrderEntry& rhs)
            {
                if (lhs.m_sortIndex != rhs.m_sortIndex)
                {
                    return lhs.m_sortIndex < rhs.m_sortIndex;
                }
                return static_cast<VQ::u64>(lhs.m_entityId) < static_cast<VQ::u64>(rhs.m_entityId);
            });
        for (const EntityOrderEntry& entry : m_childEntityOrderEntryArray)
        {
            m_childEntityOrderArray.push_back(entry.m_entityId);
        }
        RebuildEntityOrderCache();
        // Array and entries now describe the same order, so there is nothing for PrepareSave to
        // write.
        m_entityOrderDirty = false;
    }

    // Replaces the live order without marking the entity dirty or notifying anyone, unlike
    // SetChildEntityOrderArray. The cache is rebuilt because the old positions belong to the
    // replaced array.
    void EditorEntitySortComponent::SetLoadedChildEntityOrder(EntityOrderArray order)
    {
        m_childEntityOrderArray = std::move(order);
        RebuildEntityOrderCache();
    }

    void EditorEntitySortComponent::OnEntityStreamLoadSuccess()
    {
        m_entityOrderCache.clear();
        if (m_childEntityOrderArray.empty())
        {
            return;
        }
        // Drops children that did not come through the load. The cache was cleared above and is
        // filled again only after the removal and the sort, both of which move positions.
        m_childEntityOrderArray.erase(std::remove_if(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end(),
                                          [](const VQ::EntityId& entityId) { return GetEntityById(entityId) == nullptr; }),
            m_childEntityOrderArray.end());
        // Without entries there is no stored order to respect, so the children are put in name
        // order.
        if (m_childEntityOrderEntryArray.empty())
        {
            SortByName(m_childEntityOrderArray.begin(), m_childEntityOrderArray.end());
        }
        RebuildEntityOrderCache();
        // A differing count means children were dropped or there were no entries to begin with;
        // the entries then have to be rebuilt at the next save.
        m_entityOrderDirty = m_childEntityOrderArray.size() != m_childEntityOrderEntryArray.size();
        SendChangedEvent();
    }

    void EditorEntitySortComponent::OnPrefabInstancePropagationEnd()
    {
        m_ignoreOrderChanges = false;
        if (m_sanitizeAfterPropagation)
        {
            // Runs once per activation: the flag is cleared afterwards, and later propagations
            // skip the check until Activate sets it again.
            SanitizeOrderEntryArray();
            m_sanitizeAfterPropagation = false;
        }
    }

    // Brings the order into line with the entities that exist, in two steps: remove what is
    // invalid, gone or repeated, then add children the transform knows and the order lacks. For A,
    // X, A, B with X deleted, children A, B, D, C and nothing selected, the first step leaves A, B
    // and the second gives A, B, C, D.
    void EditorEntitySortComponent::SanitizeOrderEntryArray()
    {
        bool changed = false;
        VQStd::unordered_set<VQ::EntityId> seen;
        for (auto it = m_childEntityOrderArray.begin(); it != m_childEntityOrderArray.end();)
        {
            // The insert comes last in the condition so that just ids that pass the other tests
            // enter seen, which the second step uses as the list of children already placed.
            if (!it->IsValid() || !GetEntityById(*it) || !seen.insert(*it).second)
            {
                // erase returns the iterator to the following element, so the loop must not
                // advance in this branch.
                it = m_childEntityOrderArray.erase(it);
                changed = true;
            }
            else
            {
                ++it;
            }
        }

        EntityOrderArray children;
        VQ::TransformBus::EventResult(children, GetEntityId(), &VQ::TransformInterface::GetChildren);
        children.erase(std::remove_if(children.begin(), children.end(), [&seen](const VQ::EntityId& child) { return seen.count(child) != 0; }),
            children.end());
        if (!children.empty())
        {
            SortByName(children.begin(), children.end());
            // Looked up after the removals, since erasing invalidates earlier iterators. The
            // missing children go in as one block behind the earliest selected sibling, the same
            // place AddChildEntity would choose, or at the end.
            auto position = GetFirstSelectedEntityPosition();
            if (position != m_childEntityOrderArray.end())
            {
                ++position;
            }
            m_childEntityOrderArray.insert(position, children.begin(), children.end());
            changed = true;
        }

        // The entries are rewritten even when nothing changed, so that both arrays agree and the
        // dirty flag can be cleared at the end. The entity is marked as changed only if the order
        // really differs.
        m_childEntityOrderEntryArray.resize(m_childEntityOrderArray.size());
        for (size_t index = 0; index < m_childEntityOrderArray.size(); ++index)
        {
            m_childEntityOrderEntryArray[index] = { m_childEntityOrderArray[index], static_cast<VQ::u64>(index) };
        }
        RebuildEntityOrderCache();
        if (changed)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntityDirty, GetEntityId());
        }
        m_entityOrderDirty = false;
    }

    // Turns the old plain list of ids into entries of id and index. Data of version 2 or later
    // passes unchanged, and older data without the old list is reported as a failure.
    bool EditorEntitySortComponent::SerializationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
    {
        if (classElement.GetVersion() >= 2)
        {
            return true;
        }
        VQ::Serialize::DataElementNode* oldArray = classElement.FindSubElement(0xC37D344Bu);
        if (!oldArray)
        {
            return false;
        }
        // The ids are copied out before the old element is removed below, after which oldArray
        // must no longer be used.
        VQStd::vector<VQ::EntityId> ids;
        const int count = oldArray->GetNumSubElements();
        for (int index = 0; index < count; ++index)
        {
            VQ::Serialize::DataElementNode& element = oldArray->GetSubElement(index);
            VQ::u64 rawId = 0;
            if (element.GetNumSubElements() > 0 && element.GetSubElement(0).GetData(rawId))
            {
                ids.push_back(VQ::EntityId(rawId));
            }
        }
        // A shortfall is reported but does not stop the conversion. The indices stay dense: if the
        // second of the ids 7, 8, 9 cannot be read, 7 gets index 0 and 9 gets index 1.
        VQ_Error("EditorEntitySortComponent", static_cast<int>(ids.size()) >= count,
            "Unable to get all the expected elements for the old entity order array");

        classElement.RemoveElementByName(0xC37D344Bu);
        const int arrayIndex = classElement.AddElement<EntityOrderEntryArray>(context, "ChildEntityOrderEntryArray");
        if (arrayIndex < 0)
        {
            return false;
        }
        bool succeeded = true;
        VQ::Serialize::DataElementNode& newArray = classElement.GetSubElement(arrayIndex);
        for (size_t position = 0; position < ids.size(); ++position)
        {
            const int entryIndex = newArray.AddElement<EntityOrderEntry>(context, "element");
            if (entryIndex < 0 || !newArray.GetSubElement(entryIndex).SetData(context, EntityOrderEntry{ ids[position], position }))
            {
                // One entry that fails does not keep the rest from being written, but the
                // conversion as a whole then returns false.
                succeeded = false;
            }
        }
        return succeeded;
    }
} // namespace VqToolsFramework::Components

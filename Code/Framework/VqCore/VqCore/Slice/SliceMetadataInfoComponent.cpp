#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ
{
    namespace
    {
        constexpr u32 EditorDataElement = 0xF44F1A1D;
        constexpr u32 VisibilityAttribute = 0x518E4300;
        constexpr u32 VisibilityHide = 0x32AB90F7;
        constexpr u32 RuntimeExportCallbackAttribute = 0x4B52DC01;
    } // namespace

    SliceMetadataInfoComponent::SliceMetadataInfoComponent(bool persistent)
        : m_persistent(persistent)
    {
        m_children.max_load_factor(4.0f);
    }

    SliceMetadataInfoComponent::~SliceMetadataInfoComponent()
    {
        m_notificationBus.reset();
        SliceMetadataInfoManipulationBus::Handler::BusDisconnect();
        SliceMetadataInfoRequestBus::Handler::BusDisconnect();
        EntityBus::MultiHandler::BusDisconnect();
    }

    void SliceMetadataInfoComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("SliceMetadataInfoService"));
    }

    void SliceMetadataInfoComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(Crc32("SliceMetadataInfoService"));
    }

    void SliceMetadataInfoComponent::Activate()
    {
        const EntityId entityId = GetEntityId();
        SliceMetadataInfoNotificationBus::Bind(m_notificationBus, entityId);
        SliceMetadataInfoManipulationBus::Handler::BusConnect(entityId);
        SliceMetadataInfoRequestBus::Handler::BusConnect(entityId);
        for (const EntityId& child : m_children)
        {
            if (!EntityBus::MultiHandler::BusIsConnectedId(child))
            {
                EntityBus::MultiHandler::BusConnect(child);
            }
        }
        for (const EntityId& associated : m_associatedEntities)
        {
            if (!EntityBus::MultiHandler::BusIsConnectedId(associated))
            {
                EntityBus::MultiHandler::BusConnect(associated);
            }
        }
    }

    void SliceMetadataInfoComponent::Deactivate()
    {
        SliceMetadataInfoManipulationBus::Handler::BusDisconnect();
        SliceMetadataInfoRequestBus::Handler::BusDisconnect();
        // The listed entities stay watched: one deleted while this entity is inactive must still leave the record,
        // or its id stays listed for good and the last live dependency never counts as the last. The destructor
        // ends the watch.
        m_notificationBus.reset();
    }

    void SliceMetadataInfoComponent::AddChildMetadataEntity(EntityId childEntityId)
    {
        VQ_Assert(m_children.count(childEntityId) == 0, "Attempt to establish a child connection that already exists.");
        m_children.insert(childEntityId);
        if (!EntityBus::MultiHandler::BusIsConnectedId(childEntityId))
        {
            EntityBus::MultiHandler::BusConnect(childEntityId);
        }
    }

    void SliceMetadataInfoComponent::RemoveChildMetadataEntity(EntityId childEntityId)
    {
        VQ_Assert(m_children.count(childEntityId) != 0, "Entity Specified is not an existing child metadata entity");
        m_children.erase(childEntityId);
        // One watch serves both sets: an id still associated keeps it.
        if (m_associatedEntities.count(childEntityId) == 0)
        {
            EntityBus::MultiHandler::BusDisconnect(childEntityId);
        }
        CheckDependencyCount();
    }

    void SliceMetadataInfoComponent::SetParentMetadataEntity(EntityId parentEntityId)
    {
        m_parentId = parentEntityId;
    }

    void SliceMetadataInfoComponent::AddAssociatedEntity(EntityId associatedEntityId)
    {
        if (!associatedEntityId.IsValid())
        {
            return;
        }
        m_associatedEntities.insert(associatedEntityId);
        if (!EntityBus::MultiHandler::BusIsConnectedId(associatedEntityId))
        {
            EntityBus::MultiHandler::BusConnect(associatedEntityId);
        }
    }

    void SliceMetadataInfoComponent::RemoveAssociatedEntity(EntityId associatedEntityId)
    {
        if (!associatedEntityId.IsValid())
        {
            return;
        }
        VQ_Assert(m_associatedEntities.count(associatedEntityId) != 0, "Entity Specified is not an existing associated editor entity");
        m_associatedEntities.erase(associatedEntityId);
        if (m_children.count(associatedEntityId) == 0)
        {
            EntityBus::MultiHandler::BusDisconnect(associatedEntityId);
        }
        CheckDependencyCount();
    }

    void SliceMetadataInfoComponent::MarkAsPersistent(bool isPersistent)
    {
        m_persistent = isPersistent;
    }

    void SliceMetadataInfoComponent::OnEntityDestruction(const EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            return;
        }
        m_associatedEntities.erase(entityId);
        m_children.erase(entityId);
        EntityBus::MultiHandler::BusDisconnect(entityId);
        CheckDependencyCount();
    }

    bool SliceMetadataInfoComponent::IsAssociated(EntityId entityId)
    {
        return m_associatedEntities.count(entityId) != 0;
    }

    void SliceMetadataInfoComponent::GetAssociatedEntities(SliceMetadataEntityIdSet& associatedEntityIds)
    {
        associatedEntityIds.insert(m_associatedEntities.begin(), m_associatedEntities.end());
    }

    EntityId SliceMetadataInfoComponent::GetParentId()
    {
        return m_parentId;
    }

    void SliceMetadataInfoComponent::GetChildIDs(VQStd::unordered_set<EntityId>& childEntityIds)
    {
        childEntityIds.insert(m_children.begin(), m_children.end());
    }

    u64 SliceMetadataInfoComponent::GetAssociationCount()
    {
        return static_cast<u64>(m_associatedEntities.size() + m_children.size());
    }

    void SliceMetadataInfoComponent::CheckDependencyCount()
    {
        if (m_associatedEntities.empty() && m_children.empty() && m_entity && m_entity->GetState() == Entity::State::Active && !m_persistent)
        {
            SliceMetadataInfoNotificationBus::Event(m_notificationBus, &SliceMetadataInfoNotifications::OnMetadataDependenciesRemoved);
        }
    }

    ExportedComponent SliceMetadataInfoComponent::ExportComponent(Component*, const VQStd::unordered_set<Crc32>&)
    {
        return ExportedComponent(nullptr, false, true);
    }

    bool SliceMetadataInfoComponent::VersionConverter(SerializeContext& context, Serialize::DataElementNode& classElement)
    {
        // Before version 2 the associated ids were a hash set; they are kept, now in ascending order.
        if (classElement.GetVersion() >= 2)
        {
            return true;
        }
        const int associatedIndex = classElement.FindElement(Crc32("AssociatedIds"));
        if (associatedIndex < 0)
        {
            return false;
        }
        Serialize::DataElementNode& associated = classElement.GetSubElement(associatedIndex);
        VQStd::unordered_set<EntityId> hashed;
        if (!associated.GetData(hashed))
        {
            return false;
        }
        const SliceMetadataEntityIdSet ordered(hashed.begin(), hashed.end());
        associated.Convert<SliceMetadataEntityIdSet>(context);
        return associated.SetData(context, ordered);
    }

    void SliceMetadataInfoComponent::Reflect(ReflectContext* context)
    {
        auto* serializeContext = RttiCast<SerializeContext>(context);
        if (!serializeContext)
        {
            return;
        }
        // The converter reads the older hash set, so its type must be known.
        if (GenericClassInfo* hashedSet = SerializeGenericTypeInfo<VQStd::unordered_set<EntityId>>::GetGenericInfo())
        {
            hashedSet->Reflect(serializeContext);
        }
        serializeContext->Class<SliceMetadataInfoComponent, Component>()
            ->Version(2, &SliceMetadataInfoComponent::VersionConverter)
            ->Field("AssociatedIds", &SliceMetadataInfoComponent::m_associatedEntities)
            ->Field("ParentId", &SliceMetadataInfoComponent::m_parentId)
            ->Field("ChildrenIds", &SliceMetadataInfoComponent::m_children)
            ->Field("PersistenceFlag", &SliceMetadataInfoComponent::m_persistent);

        if (EditContext* editContext = serializeContext->GetEditContext())
        {
            editContext
                ->Class<SliceMetadataInfoComponent>("Slice Metadata Info",
                    "The Slice Metadata Info Component maintains a list of all of the entities that are associated with a slice metadata entity.")
                ->ClassElement(Crc32(EditorDataElement), "")
                ->Attribute(AttributeId(VisibilityAttribute), Crc32(VisibilityHide))
                ->Attribute(AttributeId(RuntimeExportCallbackAttribute), &SliceMetadataInfoComponent::ExportComponent);
        }
    }
} // namespace VQ

// The persisted layout of slices and the script face of instance addresses.
// Field names, versions and type ids are those of slice files on disk: change
// none of them without a version converter.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Slice/SliceBus.h>

namespace VQ
{
    //! Brings a slice up to date before it is written, and tells listeners when one has been read from a stream,
    //! so that they can fix up its entities.
    class SliceComponentSerializationEvents : public Serialize::IEventHandler
    {
    public:
        //! Before the component's fields are read to be stored: the instances' patches must match the live entities.
        void OnReadBegin(void* classPtr) override { static_cast<SliceComponent*>(classPtr)->PrepareSave(); }

        // "Write" is seen from the object's side: the serializer has finished writing the stored
        // fields into the component, so this runs on load, while OnReadBegin runs on save.
        // Listeners get the component itself first and its entities second.
        void OnWriteEnd(void* classPtr) override
        {
            VQ_PROFILE_SCOPE(VqCore, "SliceComponentSerializationEvents::OnWriteEnd");
            auto* component = static_cast<SliceComponent*>(classPtr);
            SliceAssetSerializationNotificationBus::Broadcast(&SliceAssetSerializationNotifications::OnSliceComponentLoaded, *component);
            // Tested after the first broadcast, so entities that a listener added or removed there
            // are taken into account. Only the component's own entities count: a slice that holds
            // nothing but instances of other slices sends no second notification.
            if (!component->m_entities.empty())
            {
                VQ_PROFILE_SCOPE(VqCore, "SliceComponentSerializationEvents::OnWriteEnd:OnSliceEntitiesLoaded");
                SliceAssetSerializationNotificationBus::Broadcast(
                    &SliceAssetSerializationNotifications::OnSliceEntitiesLoaded, component->m_entities);
            }
        }
    };

    namespace
    {
        //! Version 1 kept the instances in another container type: move them into the set, keeping each one.
        bool SliceReferenceVersionConverter(SerializeContext& context, Serialize::DataElementNode& classElement)
        {
            // Data at version 2 or later already has the set and passes unchanged. If the version
            // is raised again, this early return would let version 2 data through unconverted.
            if (classElement.GetVersion() >= 2)
            {
                return true;
            }
            const int instancesIndex = classElement.FindElement(Crc32("Instances"));
            // A negative index means that the element has no such field. Returning false reports
            // the conversion as failed instead of producing a reference without instances.
            if (instancesIndex < 0)
            {
                return false;
            }
            Serialize::DataElementNode& instances = classElement.GetSubElement(instancesIndex);
            // Copies, not references: the children have to outlive the change of their parent's
            // type below, which is made on the very node that holds them.
            VQStd::vector<Serialize::DataElementNode> saved;
            saved.reserve(static_cast<std::size_t>(instances.GetNumSubElements()));
            for (int i = 0; i < instances.GetNumSubElements(); ++i)
            {
                saved.push_back(instances.GetSubElement(i));
            }
            if (!instances.Convert<SliceComponent::SliceInstances>(context))
            {
                return false;
            }
            // Put back in their old order and otherwise untouched: with three saved children,
            // three are added. Only the container around them changes here, not the layout of an
            // instance.
            for (const Serialize::DataElementNode& instance : saved)
            {
                instances.AddElement(instance);
            }
            return true;
        }
    } // namespace

    // Does nothing for a context of another kind, since the cast then gives null.
    // SliceComponent::Reflect relies on this and calls it without checking.
    void SliceComponent::DataFlagsPerEntity::Reflect(ReflectContext* context)
    {
        if (auto* serializeContext = RttiCast<SerializeContext>(context))
        {
            serializeContext->Class<DataFlagsPerEntity>()->Version(1)->Field("EntityToDataFlags", &DataFlagsPerEntity::m_entityToDataFlags);
        }
    }

    // Called with one context at a time; the casts choose between the persisted layout and the
    // script binding.
    void SliceComponent::Reflect(ReflectContext* context)
    {
        // The type of the flag bundles stored below, both in the component and in each instance.
        DataFlagsPerEntity::Reflect(context);

        if (auto* serializeContext = RttiCast<SerializeContext>(context))
        {
            // Static because the class registration keeps the pointer after this function returns.
            // The handler has no state, so one object serves every slice component.
            static SliceComponentSerializationEvents s_serializationEvents;
            // The stored name and the member may differ: m_slices is saved as "Prefabs", and
            // renaming that string would lose the references in existing files. The merged flag
            // cache, its validity and its change count are left out, as BuildDataFlagsForInstances
            // makes them again on demand.
            serializeContext->Class<SliceComponent, Component>()
                ->Version(3)
                ->EventHandler(&s_serializationEvents)
                ->Field("Entities", &SliceComponent::m_entities)
                ->Field("Prefabs", &SliceComponent::m_slices)
                ->Field("IsDynamic", &SliceComponent::m_isDynamic)
                ->Field("MetadataEntity", &SliceComponent::m_metadataEntity)
                ->Field("DataFlagsForNewEntities", &SliceComponent::m_dataFlagsForNewEntities);

            serializeContext->Class<InstantiatedContainer>()
                ->Version(2)
                ->Field("Entities", &InstantiatedContainer::m_entities)
                ->Field("MetadataEntities", &InstantiatedContainer::m_metadataEntities);

            // The stored map leads from base ids to this slice's ids; the reverse map is not
            // saved. The flags are keyed by this slice's ids, so they make sense only together
            // with the map saved beside them.
            serializeContext->Class<SliceInstance>()
                ->Version(3)
                ->Field("Id", &SliceInstance::m_instanceId)
                ->Field("EntityIdMap", &SliceInstance::m_baseToNewIdMap)
                ->Field("DataPatch", &SliceInstance::m_dataPatch)
                ->Field("DataFlags", &SliceInstance::m_dataFlags);

            serializeContext->Class<SliceReference>()
                ->Version(2, &SliceReferenceVersionConverter)
                ->Field("Instances", &SliceReference::m_instances)
                ->Field("Asset", &SliceReference::m_asset);

            serializeContext->Class<EntityRestoreInfo>()
                ->Version(1)
                ->Field("AssetId", &EntityRestoreInfo::m_assetId)
                ->Field("InstanceId", &EntityRestoreInfo::m_instanceId)
                ->Field("AncestorId", &EntityRestoreInfo::m_ancestorId)
                ->Field("DataFlags", &EntityRestoreInfo::m_dataFlags);
        }
        else if (auto* behaviorContext = RttiCast<BehaviorContext>(context))
        {
            namespace Attributes = Script::Attributes;
            // Scripts can only ask whether an address is valid: neither the reference nor the
            // instance behind it is exposed.
            behaviorContext->Class<SliceInstanceAddress>("SliceInstanceAddress")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Module, "slice")
                ->Method("IsValid", &SliceInstanceAddress::IsValid);
        }
    }
} // namespace VQ

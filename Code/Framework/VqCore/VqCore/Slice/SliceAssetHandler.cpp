/*
 * Turns an object stream into a filled slice asset and back again. A load reads the root entity,
 * finds its slice component, and writes to the asset only once it has both, so a failed load
 * leaves the asset's pointers as they were. A save sends that same entity the other way. Both
 * directions depend on the one serialize context chosen at construction, while the display name
 * and extension queries branch on the bus address they are called at.
 */
#include <VqCore/Slice/SliceAssetHandler.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceComponent.h>

namespace VQ
{
    namespace
    {
        const char* const NotASliceAsset = "This should be a slice asset, as this is the only type we process!";
    } // namespace

    SliceAssetHandler::SliceAssetHandler(SerializeContext* context)
    {
        SetSerializeContext(context);
        // One connection per type lets the queries below tell the two apart by the current bus id.
        AssetTypeInfoBus::MultiHandler::BusConnect(VqTypeInfo<SliceAsset>::Uuid());
        AssetTypeInfoBus::MultiHandler::BusConnect(VqTypeInfo<DynamicSliceAsset>::Uuid());
    }

    SliceAssetHandler::~SliceAssetHandler()
    {
        AssetTypeInfoBus::MultiHandler::BusDisconnect();
    }

    void SliceAssetHandler::SetSerializeContext(SerializeContext* context)
    {
        // Null never clears the context, it selects the application's; the member ends up null
        // only when there is none, which load and save both check.
        m_serializeContext = context ? context : EntityUtils::GetApplicationSerializeContext();
        VQ_Error("Slices", m_serializeContext, "SliceAssetHandler: No serialize context provided! We will not be able to process Slice Asset type");
    }

    Data::AssetData* SliceAssetHandler::CreateAsset(const Data::AssetId& id, const Data::AssetType& type)
    {
        VQ_Assert(type == VqTypeInfo<SliceAsset>::Uuid() || type == VqTypeInfo<DynamicSliceAsset>::Uuid(),
            "This handler deals only with SliceAsset type!");
        // The ids are compared exactly, so although the dynamic type derives from the plain one,
        // the order of these tests does not matter.
        if (type == VqTypeInfo<DynamicSliceAsset>::Uuid())
        {
            return new DynamicSliceAsset(id);
        }
        if (type == VqTypeInfo<SliceAsset>::Uuid())
        {
            return new SliceAsset(id);
        }
        return nullptr;
    }

    Data::AssetHandler::LoadResult SliceAssetHandler::LoadAssetData(
        const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream, const Data::AssetFilterCB& assetLoadFilterCB)
    {
        // A dynamic slice passes this cast too, being derived from SliceAsset, so one path loads
        // both types.
        auto* slice = RttiCast<SliceAsset>(asset.GetData());
        if (!slice)
        {
            VQ_Assert(false, NotASliceAsset);
            return LoadResult::Error;
        }
        if (!m_serializeContext || !stream)
        {
            return LoadResult::Error;
        }
        // Read once, so the filter used for this load and the flags kept on the component agree
        // even if SetFilterFlags runs in between.
        const u32 flags = m_filterFlags.load(std::memory_order_acquire);
        const ObjectStream::FilterDescriptor filter(assetLoadFilterCB, flags);
        Entity* entity = Utils::LoadObjectFromStream<Entity>(*stream, m_serializeContext, filter);
        if (!entity)
        {
            return LoadResult::Error;
        }
        auto* component = RttiCast<SliceComponent>(entity->FindComponent(SliceComponent::RTTI_Type()));
        if (!component)
        {
            // The id is cut to its low 32 bits for the message: 0x1122334455667788 prints as
            // 0x55667788.
            VQ_Error("Slices", false, "Slice entity 0x%08x (%s) doesn't have SliceComponent!", static_cast<u32>(static_cast<u64>(entity->GetId())),
                entity->GetName().c_str());
            // The asset has not been given the entity yet, so it is still this function's to
            // delete.
            delete entity;
            return LoadResult::Error;
        }
        // The asset is loading, so `SetData` would refuse it: the handler fills the asset itself and the
        // manager sets the status from the result.
        component->m_assetLoadFilter = assetLoadFilterCB;
        // Kept with the filter callback because OnAssetReloaded builds its own filter from the two
        // when it re-instantiates references.
        component->m_assetLoadFilterFlags = flags;
        component->m_ownerAsset = slice;
        slice->m_component = component;
        slice->m_entity = entity;
        // Comes last because a reload notice may follow once connected, and OnAssetReloaded needs
        // the owner asset set above.
        component->ListenForAssetChanges();
        return LoadResult::LoadComplete;
    }

    bool SliceAssetHandler::SaveAssetData(const Data::Asset<Data::AssetData>& asset, IO::GenericStream* stream)
    {
        auto* slice = RttiCast<SliceAsset>(asset.GetData());
        if (!slice)
        {
            VQ_Assert(false, NotASliceAsset);
            return false;
        }
        // The save job hands over a file that did not open as well: there is nothing to write into.
        if (!slice->GetEntity() || !m_serializeContext || !stream || !stream->IsOpen())
        {
            return false;
        }
        ObjectStream* objectStream = ObjectStream::Create(stream, *m_serializeContext, ObjectStream::StreamXml);
        if (!objectStream)
        {
            return false;
        }
        // The XML form reaches the stream only when it is finalized: a failure there is a failed save.
        const bool written = objectStream->WriteClass(slice->GetEntity());
        // Finalize runs even after a failed write; joining the two calls directly with && would
        // skip it.
        const bool finalized = objectStream->Finalize();
        return written && finalized;
    }

    void SliceAssetHandler::DestroyAsset(Data::AssetData* ptr)
    {
        // The virtual destructor lets the base pointer destroy either slice type.
        delete ptr;
    }

    void SliceAssetHandler::GetHandledAssetTypes(Data::AssetTypeList& assetTypes)
    {
        // The same two types appear in the constructor and CreateAsset; the three places must stay
        // in step.
        assetTypes.push_back(VqTypeInfo<SliceAsset>::Uuid());
        assetTypes.push_back(VqTypeInfo<DynamicSliceAsset>::Uuid());
    }

    Data::AssetType SliceAssetHandler::GetAssetType() const
    {
        return VqTypeInfo<SliceAsset>::Uuid();
    }

    const char* SliceAssetHandler::GetAssetTypeDisplayName() const
    {
        // The address can be null, in which case the result is the empty string.
        const Data::AssetType* address = AssetTypeInfoBus::GetCurrentBusId();
        if (address && *address == VqTypeInfo<SliceAsset>::Uuid())
        {
            return "Slice";
        }
        if (address && *address == VqTypeInfo<DynamicSliceAsset>::Uuid())
        {
            return "Dynamic slice";
        }
        return "";
    }

    const char* SliceAssetHandler::GetGroup() const
    {
        return "Slice";
    }

    void SliceAssetHandler::GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions)
    {
        const Data::AssetType* address = AssetTypeInfoBus::GetCurrentBusId();
        if (address && *address == VqTypeInfo<SliceAsset>::Uuid())
        {
            extensions.push_back("slice");
        }
        else if (address && *address == VqTypeInfo<DynamicSliceAsset>::Uuid())
        {
            extensions.push_back("dynamicslice");
        }
    }
} // namespace VQ

#pragma once
// The asset handler of both slice types: the asset manager creates empty
// slice and dynamic-slice assets through it, loads slice files into them and
// saves them back; the asset-type information bus asks it, at either type's
// address, for the type's display name, group and extensions.
//
// A slice file is an object stream whose one root object is an entity that
// carries a slice component. Loads accept any of the object stream's forms;
// saves write XML. Every failure is reported and answered with the error
// load result or false; the handler keeps no state about it.
//
// Threads: `LoadAssetData` runs on the loading threads, several at once; it
// touches only the asset being loaded and reads the context and the filter
// flags, which are set before the handler is registered.

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <atomic>

namespace VQ
{
    class SerializeContext;

    class SliceAssetHandler
        : public Data::AssetHandler
        , public AssetTypeInfoBus::MultiHandler
    {
    public:
        VQ_RTTI(SliceAssetHandler, "{4DA1A81B-EEFE-4129-97A2-258233437A88}", Data::AssetHandler)
        VQ_CLASS_ALLOCATOR(SliceAssetHandler, SystemAllocator)

        //! Without a context the application's is taken; without either, loads and saves fail (reported once).
        explicit SliceAssetHandler(SerializeContext* context = nullptr);
        ~SliceAssetHandler() override;

        //! Null for a type other than the two slice types (asserted).
        Data::AssetData* CreateAsset(const Data::AssetId& id, const Data::AssetType& type) override;
        //! Writes the root entity in the XML form; false without a root entity or a context.
        bool SaveAssetData(const Data::Asset<Data::AssetData>& asset, IO::GenericStream* stream) override;
        void DestroyAsset(Data::AssetData* ptr) override;
        void GetHandledAssetTypes(Data::AssetTypeList& assetTypes) override;
        //! Reads the root entity and hands it, with its slice component, to the asset; the component then
        //! listens to the slices it references. An entity without a slice component is reported and deleted.
        LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override;

        //! The slice type at both addresses.
        Data::AssetType GetAssetType() const override;
        const char* GetAssetTypeDisplayName() const override;
        const char* GetGroup() const override;
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) override;

        void SetSerializeContext(SerializeContext* context);
        SerializeContext* GetSerializeContext() const { return m_serializeContext; }
        //! Object-stream filter flags for every later load.
        void SetFilterFlags(u32 flags) { m_filterFlags.store(flags, std::memory_order_release); }

    private:
        SerializeContext* m_serializeContext = nullptr;
        std::atomic<u32> m_filterFlags{ 0 };
    };
} // namespace VQ

#pragma once
// One product of a prefab conversion: the asset object made (a spawnable, as
// a rule), the unique id it was made under, the assets it refers to and the
// function that writes it to bytes. Moved between owners, never copied.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <utility>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    //! Lets go of the hold the asset's store took; an asset that some reference still holds is left to its references.
    struct AssetSmartPtrDeleter
    {
        void operator()(VQ::Data::AssetData* asset) const;
    };

    class ProcessedObjectStore
    {
    public:
        using SerializerFunction = VQStd::function<bool(VQStd::vector<VQ::u8>& output, const ProcessedObjectStore& store)>;
        using AssetPtr = std::unique_ptr<VQ::Data::AssetData, AssetSmartPtrDeleter>;
        using AssetList = VQStd::vector<VQ::Data::Asset<VQ::Data::AssetData>>;

        ProcessedObjectStore(VQStd::string uniqueId, AssetPtr asset, SerializerFunction assetSerializer);
        ProcessedObjectStore(ProcessedObjectStore&&) = default;
        ProcessedObjectStore& operator=(ProcessedObjectStore&&) = default;
        ProcessedObjectStore(const ProcessedObjectStore&) = delete;
        ProcessedObjectStore& operator=(const ProcessedObjectStore&) = delete;

        //! A new asset of type T, ready, under (source uuid, sub id of the id).
        template<class T>
        static std::pair<ProcessedObjectStore, T*> Create(VQStd::string uniqueId, const VQ::Uuid& sourceId, SerializerFunction assetSerializer)
        {
            const VQ::Data::AssetId assetId(sourceId, BuildSubId(uniqueId));
            auto* asset = new T(assetId, VQ::Data::AssetStatus::Ready);
            ProcessedObjectStore store(std::move(uniqueId), AssetPtr(asset), std::move(assetSerializer));
            return { std::move(store), asset };
        }

        //! False without a serializer.
        bool Serialize(VQStd::vector<VQ::u8>& output) const;
        static VQ::u32 BuildSubId(VQStd::string_view id);

        bool HasAsset() const { return m_asset != nullptr; }
        VQ::Uuid GetAssetType() const;
        VQ::Data::AssetData& GetAsset();
        const VQ::Data::AssetData& GetAsset() const;
        AssetPtr ReleaseAsset();
        //! The sub id of the asset's id; needs an asset.
        VQ::u32 GetSubId() const;
        const VQStd::string& GetId() const { return m_uniqueId; }

        AssetList& GetReferencedAssets() { return m_referencedAssets; }
        const AssetList& GetReferencedAssets() const { return m_referencedAssets; }

    private:
        SerializerFunction m_assetSerializer;
        AssetPtr m_asset;
        AssetList m_referencedAssets;
        VQStd::string m_uniqueId;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils

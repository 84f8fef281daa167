#pragma once
// The renderer's generic product: a "vqasset" file holding exactly one object
// of any class the serialize context knows (a pipeline descriptor, a lookup
// table, an alias map, ...). The file is an object stream whose root is that
// object; the asset keeps it as a type-erased value. Readers take it out with
// GetDataFromAnyAsset, which loads the asset first when it is not ready.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    class AnyAsset;
    template<class T>
    const T* GetDataFromAnyAsset(VQ::Data::Asset<AnyAsset>& anyAsset);

    namespace AnyAssetInternal
    {
        //! Loads the reference (blocking) when it has no ready data; false, with the error reported, when it stays unready.
        bool EnsureReady(VQ::Data::Asset<AnyAsset>& anyAsset);
        void ReportUnexpectedData(const VQ::Data::Asset<AnyAsset>& anyAsset);
    } // namespace AnyAssetInternal

    class AnyAsset final : public VQ::Data::AssetData
    {
        friend class AnyAssetCreator;
        friend class AnyAssetHandler;
        template<class T>
        friend const T* GetDataFromAnyAsset(VQ::Data::Asset<AnyAsset>& anyAsset);

    public:
        VQ_RTTI(AnyAsset, "{2643D686-3E7C-450C-BB61-427EDEBF13D5}", VQ::Data::AssetData);
        VQ_CLASS_ALLOCATOR(AnyAsset, VQ::SystemAllocator)

        static constexpr const char* DisplayName = "AnyAsset";
        static constexpr const char* Group = "Common";
        static constexpr const char* Extension = "vqasset";

        //! Marks the asset ready in one indivisible step, for assets filled in memory.
        void SetReady();

    private:
        VQStd::any m_data;
    };

    class AnyAssetCreator
    {
    public:
        //! A new any asset of the asset manager holding a copy of `value`; false (and an empty result) when the
        //! asset manager refuses the id. The status stays as the asset manager set it: call SetReady for a ready one.
        static bool CreateAnyAsset(const VQStd::any& value, const VQ::Data::AssetId& assetId, VQ::Data::Asset<AnyAsset>& result);
        static void SetAnyAssetData(const VQStd::any& value, AnyAsset& anyAsset);
    };

    //! Reads and writes "vqasset" products. The value is written in the XML object-stream form.
    class AnyAssetHandler final : public AssetHandler<AnyAsset>
    {
    public:
        VQ_CLASS_ALLOCATOR(AnyAssetHandler, VQ::SystemAllocator)

        AnyAssetHandler();

        //! Error (0) or load complete (2); a failed read leaves the asset's value as it was.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
        bool SaveAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, VQ::IO::GenericStream* stream) override;

    private:
        VQ::SerializeContext* GetSerializeContext();

        VQ::SerializeContext* m_serializeContext = nullptr;
    };

    //! The payload of type T, or null with an error in the window "AnyAsset" when the asset does not load or holds
    //! another type. The reference is taken by reference: when it has to be loaded it keeps the loaded data, so the
    //! returned pointer stays valid while the caller holds it.
    template<class T>
    const T* GetDataFromAnyAsset(VQ::Data::Asset<AnyAsset>& anyAsset)
    {
        if (!AnyAssetInternal::EnsureReady(anyAsset))
        {
            return nullptr;
        }
        if (const T* data = VQStd::any_cast<T>(&anyAsset.Get()->m_data))
        {
            return data;
        }
        AnyAssetInternal::ReportUnexpectedData(anyAsset);
        return nullptr;
    }
} // namespace VQ::RPI

#pragma once
// The base of every asset type's loader: it creates and destroys that type's
// data, turns an asset's bytes into data, may save data, and tells the asset
// manager how its assets are read. The manager calls it from its own threads
// and job workers, and always loads through the timed `LoadAssetDataFromStream`.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/RTTI/RTTI.h>

#include <atomic>
#include <memory>

namespace VQ::IO
{
    class GenericStream;
}

namespace VQ::Data
{
    class AssetDataStream;

    using AssetTypeList = VQStd::vector<AssetType>;

    class AssetHandler
    {
    public:
        VQ_RTTI(AssetHandler, "{58BD1FDF-E668-42E5-9091-16F46022F551}");

        enum class LoadResult : u8
        {
            Error = 0,
            MoreDataRequired = 1,
            LoadComplete = 2,
        };

        //! Marks a handler that is part of an object which ends it (a component that handles its own asset types).
        struct HeldByItsOwner
        {
        };

        AssetHandler() = default;
        //! A manager destroyed while this handler is registered lets it go instead of deleting it: the memory is
        //! not the manager's to free, and the owner still uses the object.
        explicit AssetHandler(HeldByItsOwner)
            : m_heldByItsOwner(true)
        {
        }
        virtual ~AssetHandler();

        AssetHandler(const AssetHandler&) = delete;
        AssetHandler& operator=(const AssetHandler&) = delete;

        virtual AssetData* CreateAsset(const AssetId& id, const AssetType& type) = 0;
        virtual bool SaveAssetData(const Asset<AssetData>& asset, IO::GenericStream* stream)
        {
            VQ_UNUSED(asset);
            VQ_UNUSED(stream);
            return false;
        }
        //! The id of an asset to load in place of one the catalog cannot find; the invalid id for none.
        virtual AssetId AssetMissingInCatalog(const Asset<AssetData>& asset)
        {
            VQ_UNUSED(asset);
            return AssetId();
        }
        //! Ends by announcing the result on the asset manager bus; overrides must do the same.
        virtual void InitAsset(const Asset<AssetData>& asset, bool loadStageSucceeded, bool isReload);
        virtual void DestroyAsset(AssetData* ptr) = 0;
        virtual void GetHandledAssetTypes(AssetTypeList& assetTypes) = 0;
        virtual bool AcceptsAsset(const AssetId& id)
        {
            VQ_UNUSED(id);
            return true;
        }
        virtual void AdjustLoadStreamInfo(AssetStreamInfo& info) { VQ_UNUSED(info); }
        virtual IO::IStreamerTypes::RequestMemoryAllocator* GetLoadBufferAllocator() { return nullptr; }
        virtual void GetDefaultLoadDeadlineAndPriority(
            const AssetType& type, IO::IStreamerTypes::Deadline& deadline, IO::IStreamerTypes::Priority& priority)
        {
            VQ_UNUSED(type);
            deadline = IO::IStreamerTypes::s_noDeadline;
            priority = 127;
        }
        virtual LoadResult LoadAssetData(
            const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> stream, const AssetFilterCB& assetLoadFilterCB) = 0;

        //! `LoadAssetData`, warning when it ran longer than cl_assetLoadWarningMsThreshold.
        LoadResult LoadAssetDataFromStream(
            const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> stream, const AssetFilterCB& assetLoadFilterCB);

        s32 GetHandledTypeCount() const { return m_nHandledTypes.load(); }

        //! For a handler made without the marker that its maker keeps all the same (one of a list a system holds):
        //! a manager destroyed while it is registered then lets it go instead of deleting it under its owner.
        void MarkHeldByItsOwner() { m_heldByItsOwner = true; }

    private:
        friend class AssetManager;
        std::atomic<s32> m_nHandledTypes{ 0 };
        bool m_heldByItsOwner = false;
    };
} // namespace VQ::Data

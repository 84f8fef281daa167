#pragma once
// The handler of a renderer product whose file is one object stream of its
// asset class. It takes the display name, group and extension the asset class
// publishes (`DisplayName`, `Group`, `Extension`), writes the XML form, and
// leaves the asset manager when it is destroyed; a product class derives from
// it to finish its data after the generic read.

#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqCore/Asset/AssetManager.h>

namespace VQ::RPI
{
    template<class AssetDataT>
    class AssetHandler : public VqFramework::GenericAssetHandler<AssetDataT>
    {
        using Base = VqFramework::GenericAssetHandler<AssetDataT>;

    public:
        VQ_CLASS_ALLOCATOR(AssetHandler, VQ::SystemAllocator)

        AssetHandler()
            : Base(AssetDataT::DisplayName, AssetDataT::Group, AssetDataT::Extension, VQ::Uuid(), nullptr, VQ::DataStream::StreamXml)
        {
        }

        //! For a product class that publishes no names of its own, or a handler that needs others. A null context
        //! takes the application's.
        AssetHandler(const char* displayName, const char* group, const char* extension, const VQ::Uuid& componentTypeId = VQ::Uuid(),
            VQ::SerializeContext* serializeContext = nullptr, VQ::DataStream::StreamType streamType = VQ::DataStream::StreamXml)
            : Base(displayName, group, extension, componentTypeId, serializeContext, streamType)
        {
        }

        ~AssetHandler() override
        {
            if (VQ::Data::AssetManager::IsReady())
            {
                VQ::Data::AssetManager::Instance().UnregisterHandler(this);
            }
        }

        VQ::Data::AssetHandler::LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
            std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB) override
        {
            return Base::LoadAssetData(asset, stream, assetLoadFilterCB);
        }
    };
} // namespace VQ::RPI

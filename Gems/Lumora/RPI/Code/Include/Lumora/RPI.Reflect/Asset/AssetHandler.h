#pragma once
// The handler the renderer pipeline registers for one product class: the
// framework's generic handler over that class, so a product file is an object
// stream holding one object of it. Classes that need work after loading derive
// a named handler and override LoadAssetData again.

#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqCore/Asset/AssetManager.h>

namespace VQ::RPI
{
    template<class T>
    class AssetHandler : public VqFramework::GenericAssetHandler<T>
    {
        using Base = VqFramework::GenericAssetHandler<T>;

    public:
        VQ_CLASS_ALLOCATOR(AssetHandler, VQ::SystemAllocator)

        //! With the class's own display name, group and extension.
        AssetHandler()
            : AssetHandler(T::DisplayName, T::Group, T::Extension)
        {
        }

        AssetHandler(const char* displayName, const char* group, const char* extension, VQ::SerializeContext* serializeContext = nullptr)
            : Base(displayName, group, extension, VQ::Uuid(), serializeContext, VQ::DataStream::StreamXml)
        {
        }

        ~AssetHandler() override
        {
            if (Data::AssetManager::IsReady())
            {
                Data::AssetManager::Instance().UnregisterHandler(this);
            }
        }

        Data::AssetHandler::LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override
        {
            return Base::LoadAssetData(asset, stream, assetLoadFilterCB);
        }
    };
} // namespace VQ::RPI

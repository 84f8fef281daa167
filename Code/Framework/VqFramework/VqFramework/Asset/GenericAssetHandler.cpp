#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VqFramework::GenericAssetHandlerInternal
{
    VQStd::string StoredExtension(const char* extension)
    {
        VQ_Assert(extension, "Extension is required.");
        if (!extension)
        {
            return {};
        }
        if (extension[0] == '.')
        {
            ++extension;
        }
        VQ_Assert(extension[0] != '\0', "Invalid extension provided.");
        return extension;
    }

    VQ::SerializeContext* ResolveSerializeContext(VQ::SerializeContext* context)
    {
        if (!context)
        {
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        }
        return context;
    }

    void Register(VQ::Data::AssetHandler& handler, const VQ::Data::AssetType& assetType, const VQStd::string& extension)
    {
        VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::EnableCatalogForAsset, assetType);
        VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::AddExtension, extension.c_str());
        const bool ready = VQ::Data::AssetManager::IsReady();
        VQ_Assert(ready, "AssetManager isn't ready!");
        if (ready)
        {
            VQ::Data::AssetManager::Instance().RegisterHandler(&handler, assetType);
        }
    }

    void Unregister(VQ::Data::AssetHandler& handler)
    {
        if (handler.GetHandledTypeCount() > 0 && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(&handler);
        }
    }

    bool HasExtension(const VQ::Data::AssetId& id, const VQStd::string& extension)
    {
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, id);
        if (path.empty())
        {
            return false;
        }
        VQStd::string pathExtension;
        if (!VQ::StringFunc::Path::GetExtension(path.c_str(), pathExtension, false))
        {
            return false;
        }
        return pathExtension == extension;
    }

    void ReportWrongType()
    {
        VQ_Assert(false, "Asset is of the wrong type.");
    }

    bool Save(const void* object, const VQ::Uuid& typeId, VQ::IO::GenericStream* stream, VQ::DataStream::StreamType streamType,
        VQ::SerializeContext* context)
    {
        // The save job hands over a file that did not open as well: there is nothing to write into.
        if (!context || !stream || !stream->IsOpen())
        {
            return false;
        }
        return VQ::Utils::SaveObjectToStream(*stream, streamType, object, typeId, context, nullptr);
    }

    VQ::Data::AssetHandler::LoadResult Load(void* object, const VQ::Uuid& typeId, const std::shared_ptr<VQ::Data::AssetDataStream>& stream,
        const VQ::Data::AssetFilterCB& assetLoadFilterCB, VQ::SerializeContext* context)
    {
        if (!stream)
        {
            return VQ::Data::AssetHandler::LoadResult::Error;
        }
        const VQ::ObjectStream::FilterDescriptor filter(assetLoadFilterCB, 0);
        return VQ::Utils::LoadObjectFromStreamInPlace(*stream, context, typeId, object, filter) ? VQ::Data::AssetHandler::LoadResult::LoadComplete
                                                                                                : VQ::Data::AssetHandler::LoadResult::Error;
    }
} // namespace VqFramework::GenericAssetHandlerInternal

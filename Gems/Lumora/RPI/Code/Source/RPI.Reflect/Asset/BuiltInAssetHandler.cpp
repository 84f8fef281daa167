/*
 * Adapts a pair of create and destroy functions to the asset manager's handler interface, for one
 * asset type whose assets are made in code and not read from a stream. Register offers the object
 * to the manager, and requests to create or destroy an asset are then forwarded to the stored
 * functions. Calls into the manager are guarded by IsReady, so the handler can be registered,
 * unregistered or destroyed while no manager is there.
 */
#include <Lumora/RPI.Reflect/Asset/BuiltInAssetHandler.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void BuiltInAssetHandler::StandardDestroyFunction(VQ::Data::AssetData* asset)
    {
        delete asset;
    }

    // Its maker holds it and ends it; an asset manager that goes first only lets it go.
    BuiltInAssetHandler::BuiltInAssetHandler(const VQ::Data::AssetType& assetType, const AssetHandlerFunctions& functions)
        : VQ::Data::AssetHandler(VQ::Data::AssetHandler::HeldByItsOwner{})
        , m_assetType(assetType)
        , m_functions(functions)
    {
    }

    // An asset made by createFunction must be one that plain delete may end, because this overload
    // pairs it with StandardDestroyFunction.
    BuiltInAssetHandler::BuiltInAssetHandler(const VQ::Data::AssetType& assetType, const CreateFunction& createFunction)
        : BuiltInAssetHandler(assetType, AssetHandlerFunctions(createFunction, &StandardDestroyFunction))
    {
    }

    BuiltInAssetHandler::~BuiltInAssetHandler()
    {
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(this);
        }
        m_isRegistered = false;
    }

    void BuiltInAssetHandler::Register()
    {
        if (!VQ::Data::AssetManager::IsReady())
        {
            VQ_Assert(false, "AssetManager isn't ready!");
            return;
        }
        VQ::Data::AssetManager::Instance().RegisterHandler(this, m_assetType);
        // The manager keeps the first handler of a type and refuses the others.
        m_isRegistered = VQ::Data::AssetManager::Instance().GetHandler(m_assetType) == this;
    }

    void BuiltInAssetHandler::Unregister()
    {
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(this);
        }
        m_isRegistered = false;
    }

    VQ::Data::AssetData* BuiltInAssetHandler::CreateAsset([[maybe_unused]] const VQ::Data::AssetId& id, const VQ::Data::AssetType& type)
    {
        VQ_Assert(type == m_assetType, "Handler called with wrong asset type");
        // An empty function and one that returns null end alike: the assert fires and the caller
        // gets null.
        VQ::Data::AssetData* asset = m_functions.m_create ? m_functions.m_create() : nullptr;
        if (!asset)
        {
            VQ_Assert(false, "CreateFunction failed to create an asset of type %s", type.ToString<VQStd::string>().c_str());
            return nullptr;
        }
        // LoadAssetData below only returns an error, so no later load step would bring the asset
        // to Ready.
        VQ_Assert(asset->IsReady(), "Asset must be the in the Ready state after CreateFunction is called.");
        return asset;
    }

    void BuiltInAssetHandler::DestroyAsset(VQ::Data::AssetData* asset)
    {
        // Null skips the type check and is still passed on, so a custom destroy function has to
        // accept it, as delete does.
        VQ_Assert(!asset || asset->RTTI_GetType() == m_assetType, "Handler called with wrong asset type");
        if (m_functions.m_destroy)
        {
            m_functions.m_destroy(asset);
        }
    }

    void BuiltInAssetHandler::GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes)
    {
        assetTypes.push_back(m_assetType);
    }

    VQ::Data::AssetHandler::LoadResult BuiltInAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>&,
        std::shared_ptr<VQ::Data::AssetDataStream>, const VQ::Data::AssetFilterCB&)
    {
        return LoadResult::Error;
    }
} // namespace VQ::RPI

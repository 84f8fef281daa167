#pragma once
// The handler of a renderer asset type whose assets are made in code, not
// loaded from product files: the asset manager creates and destroys them
// through a pair of functions, and a load from a stream always fails. The
// create function must return an asset that is already ready. The handler
// leaves the asset manager when it is destroyed, registered or not (the
// manager ignores a handler it does not know).

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    class BuiltInAssetHandler : public VQ::Data::AssetHandler
    {
    public:
        VQ_RTTI(BuiltInAssetHandler, "{B9D2C3F1-6E4A-4A8B-9C71-0F2D3E4A5B61}", VQ::Data::AssetHandler)
        VQ_CLASS_ALLOCATOR(BuiltInAssetHandler, VQ::SystemAllocator)

        using CreateFunction = VQStd::function<VQ::Data::AssetData*()>;
        using DestroyFunction = VQStd::function<void(VQ::Data::AssetData*)>;

        struct AssetHandlerFunctions
        {
            AssetHandlerFunctions(CreateFunction create, DestroyFunction destroy)
                : m_create(std::move(create))
                , m_destroy(std::move(destroy))
            {
            }

            CreateFunction m_create;
            DestroyFunction m_destroy;
        };

        //! Deletes the asset through its virtual destructor; nothing for null.
        static void StandardDestroyFunction(VQ::Data::AssetData* asset);

        BuiltInAssetHandler(const VQ::Data::AssetType& assetType, const AssetHandlerFunctions& functions);
        //! Assets are destroyed with StandardDestroyFunction.
        BuiltInAssetHandler(const VQ::Data::AssetType& assetType, const CreateFunction& createFunction);
        ~BuiltInAssetHandler() override;

        //! With the asset manager, for the handler's one type; asserts "AssetManager isn't ready!" without it.
        void Register();
        //! Leaves a running asset manager; the flag is cleared in every case.
        void Unregister();
        //! False also once an asset manager destroyed while it was registered let it go.
        bool IsRegistered() const { return m_isRegistered && GetHandledTypeCount() > 0; }

        // VQ::Data::AssetHandler
        VQ::Data::AssetData* CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType& type) override;
        void DestroyAsset(VQ::Data::AssetData* asset) override;
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes) override;
        //! Always the error result: built-in assets have no stream form.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;

    private:
        VQ::Data::AssetType m_assetType;
        AssetHandlerFunctions m_functions;
        bool m_isRegistered = false;
    };
} // namespace VQ::RPI

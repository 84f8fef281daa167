#pragma once
// An asset handler for slice assets in tests that hand their slices over
// themselves: it makes empty slice assets, gives their data back to the heap
// once the asset manager lets go of it, and loads nothing.

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Slice/SliceAsset.h>

#include <memory>

namespace VqTest
{
    class ReleasingSliceHandler : public VQ::Data::AssetHandler
    {
    public:
        VQ::Data::AssetData* CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType&) override { return new VQ::SliceAsset(id); }
        void DestroyAsset(VQ::Data::AssetData* data) override { delete data; }
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& types) override { types.push_back(VQ::SliceAsset::RTTI_Type()); }
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>&, std::shared_ptr<VQ::Data::AssetDataStream>,
            const VQ::Data::AssetFilterCB&) override
        {
            return LoadResult::Error;
        }
    };
} // namespace VqTest

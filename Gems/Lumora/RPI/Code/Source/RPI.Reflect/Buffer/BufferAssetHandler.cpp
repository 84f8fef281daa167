/*
 * Loads a buffer asset through the stock handler and then refuses one whose stored byte count
 * contradicts its descriptor, by turning a completed load into an error.
 */
#include <Lumora/RPI.Reflect/Buffer/BufferAssetHandler.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    bool CheckBufferAssetSizes(const BufferAsset& asset, VQStd::string& why)
    {
        const std::span<const uint8_t> bytes = asset.GetBuffer();
        const uint64_t counted = asset.GetBufferDescriptor().m_byteCount;
        // Empty is accepted under any count, since SetBuffer leaves an asset without initial data
        // that way. Otherwise the sizes must be equal: under a count of 256, 256 bytes pass and
        // 100 are refused.
        if (bytes.empty() || bytes.size() == counted)
        {
            return true;
        }
        why = VQStd::string::format("buffer '%s' holds %zu bytes but its descriptor counts %llu", asset.GetName().c_str(), bytes.size(),
            static_cast<unsigned long long>(counted));
        return false;
    }

    Data::AssetHandler::LoadResult BufferAssetHandler::LoadAssetData(const Data::Asset<Data::AssetData>& asset,
        std::shared_ptr<Data::AssetDataStream> stream, const Data::AssetFilterCB& assetLoadFilterCB)
    {
        const LoadResult result = AssetHandler<BufferAsset>::LoadAssetData(asset, stream, assetLoadFilterCB);
        const auto* buffer = VQ::RttiCast<BufferAsset>(asset.GetData());
        VQStd::string why;
        if (result == LoadResult::LoadComplete && buffer && !CheckBufferAssetSizes(*buffer, why))
        {
            VQ_Error("BufferAsset", false, "Refused a stored buffer product: %s", why.c_str());
            return LoadResult::Error;
        }
        return result;
    }
} // namespace VQ::RPI

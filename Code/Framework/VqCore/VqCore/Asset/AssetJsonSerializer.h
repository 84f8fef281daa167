#pragma once
// Asset references in JSON documents: the members "assetId", "loadBehavior"
// and "assetHint", never the asset's data. Loading finds or creates the
// asset's entry in the asset manager when its type has a handler, but starts
// no load. Registered for the asset reference template, so it serves every
// reference type.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::Data
{
    class AssetJsonSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(AssetJsonSerializer, "{5D14F9E4-1B3A-4C29-9D77-0E8C6B2F31A4}", BaseJsonSerializer)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const Uuid& valueTypeId, JsonSerializerContext& context) override;

    private:
        //! heldType: the asset type the reference may hold data of.
        JsonSerializationResult::Result LoadAsset(
            Asset<AssetData>& asset, const AssetType& heldType, const rapidjson::Value& inputValue, JsonDeserializerContext& context);
    };
} // namespace VQ::Data

#pragma once
// How asset references are stored in object streams: id, type, hint and load
// behaviour, never the asset's data. A reference read back is resolved through
// the asset manager; a PreLoad reference waits until its asset has loaded, so
// the object that holds it is complete when its load returns.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    //! The type id every asset reference class carries as its generic type.
    Uuid GetAssetClassId();

    class AssetSerializer : public Serialize::IDataSerializer
    {
    public:
        static AssetSerializer s_serializer;

        //! Bytes of the id record, padding included, and of the whole version-0 element.
        static constexpr std::size_t IdRecordSize = 32;
        static constexpr std::size_t MinimumSize = 48;
        static constexpr u64 MaxHintLength = 1024;

        std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override;
        std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override;
        std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool CompareValueData(const void* lhs, const void* rhs) override;

        //! heldType: the asset type the reference may hold data of (the T of its Asset<T>).
        bool LoadWithFilter(void* classPtr, IO::GenericStream& stream, unsigned int version, const Data::AssetFilterCB& assetFilterCallback,
            bool isDataBigEndian = false, const Data::AssetType& heldType = VqTypeInfo<Data::AssetData>::Uuid());
        static bool PostSerializeAssetReference(Data::Asset<Data::AssetData>& asset, const Data::AssetFilterCB& assetFilterCallback,
            const Data::AssetType& heldType = VqTypeInfo<Data::AssetData>::Uuid());
        static void RemapLegacyIds(Data::Asset<Data::AssetData>& asset);
        void Clone(const void* sourcePtr, void* destPtr);

    private:
        static bool ResolveReference(Data::Asset<Data::AssetData>& asset, const Data::AssetFilterCB& assetFilterCallback);
    };

    //! Registers the reference class of one asset type with the context (or takes it out when the context removes
    //! reflection); a field of that type does the same on its own.
    template<class T>
    void ReflectAssetReference(SerializeContext& context)
    {
        SerializeGenericTypeInfo<Data::Asset<T>>::GetGenericInfo()->Reflect(&context);
    }
} // namespace VQ

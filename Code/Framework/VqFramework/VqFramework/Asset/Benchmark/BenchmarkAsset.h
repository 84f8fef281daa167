#pragma once
// The two asset classes of the asset benchmark: the settings from which a
// generator produces benchmark data, and one generated asset with a byte
// buffer and further benchmark assets to load with it. The generator is not
// part of the framework; these are the fields it reads and writes.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class BenchmarkSettingsAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(BenchmarkSettingsAsset, "{D570D0DD-CE8D-4DF3-BC3E-77DB92D72626}", VQ::Data::AssetData);

        static void Reflect(VQ::ReflectContext* context);

        VQ::u64 m_primaryAssetByteSize = 1024;
        VQ::u64 m_dependentAssetByteSize = 0;
        VQ::u32 m_numAssetsPerDependency = 0;
        VQ::u32 m_dependencyDepth = 0;
        VQ::DataStream::StreamType m_assetStorageType = VQ::DataStream::StreamBinary;
    };

    class BenchmarkAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(BenchmarkAsset, "{FEDD2FFE-C8E6-4627-9B88-C3A6E9BA8A98}", VQ::Data::AssetData);

        static void Reflect(VQ::ReflectContext* context);

        VQ::u64 m_bufferSize = 0;
        VQStd::vector<VQ::u8> m_buffer;
        VQStd::vector<VQ::Data::Asset<BenchmarkAsset>> m_assetReferences;
    };
} // namespace VqFramework

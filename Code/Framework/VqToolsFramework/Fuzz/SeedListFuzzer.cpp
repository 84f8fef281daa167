// libFuzzer entry point for the seed-list reader: any text, JSON or an XML
// object stream, must parse into seeds or be refused, never crash. A seed list
// that parses and can be written must read back to the same seeds.

#include "BundleInputFuzzSetup.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::BundleInputSetup setup;
    using VqToolsFramework::AssetSeedManager;
    AssetSeedManager::SeedList seeds;
    if (!AssetSeedManager::ParseSeedList(VQStd::string_view(reinterpret_cast<const char*>(data), size), seeds))
    {
        return 0;
    }
    VQ::JsonSerializerSettings settings;
    settings.m_serializeContext = &setup.m_application.Serialize();
    VQStd::vector<VQ::u8> text;
    VQ::IO::ByteContainerStream stream(&text);
    // Seeds that are all defaults (elements the reader could not make sense of) store nothing and are not written.
    if (!VQ::JsonSerializationUtils::SaveObjectToStreamByType(&seeds, VQ::VqTypeInfo<AssetSeedManager::SeedList>::Uuid(), stream, nullptr, &settings))
    {
        return 0;
    }
    AssetSeedManager::SeedList again;
    if (!AssetSeedManager::ParseSeedList(VQStd::string_view(reinterpret_cast<const char*>(text.data()), text.size()), again) ||
        again.size() != seeds.size())
    {
        std::abort();
    }
    for (std::size_t i = 0; i < seeds.size(); ++i)
    {
        if (!(again[i].m_assetId == seeds[i].m_assetId) || again[i].m_platformFlags != seeds[i].m_platformFlags ||
            again[i].m_assetRelativePath != seeds[i].m_assetRelativePath)
        {
            std::abort();
        }
    }
    return 0;
}

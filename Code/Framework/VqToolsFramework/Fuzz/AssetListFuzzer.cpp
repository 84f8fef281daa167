// libFuzzer entry point for the asset-list reader: any bytes, written as an
// ".assetlist" file, must load into a list or be refused with its reason,
// never crash. Asset lists come from other machines' bundling runs.

#include "BundleInputFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::BundleInputSetup setup;
    static const std::string path = VqFuzz::BundleInputSetup::TemporaryFile("input.assetlist");
    VqFuzz::BundleInputSetup::Write(path, data, size);
    const auto loaded = VqToolsFramework::AssetSeedManager::LoadAssetFileInfo(path.c_str());
    if (!loaded.IsSuccess() && loaded.GetError().empty())
    {
        std::abort(); // a refusal always says why
    }
    return 0;
}

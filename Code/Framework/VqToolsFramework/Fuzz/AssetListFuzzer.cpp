// libFuzzer entry point for the asset-list reader: any bytes, written as an
// ".assetlist" file, must load into a list or be refused with its reason,
// never crash. Asset lists come from other machines' bundling runs.

#include "BundleInputFuzzSetup.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    std::string TemporaryListPath()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqassetlistfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            std::abort();
        }
        return pattern + "/input.assetlist";
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::BundleInputSetup setup;
    static const std::string path = TemporaryListPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto loaded = VqToolsFramework::AssetSeedManager::LoadAssetFileInfo(path.c_str());
    if (!loaded.IsSuccess() && loaded.GetError().empty())
    {
        std::abort(); // a refusal always says why
    }
    return 0;
}

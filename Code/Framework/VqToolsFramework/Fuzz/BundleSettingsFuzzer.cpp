// libFuzzer entry point for the bundle-settings reader: any bytes, written as a
// ".bundlesettings" file, must load into settings or be refused with the
// load text, never crash; settings that load and can be saved must load back alike.

#include "BundleInputFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using VqToolsFramework::AssetBundleSettings;
    static VqFuzz::BundleInputSetup setup;
    static const std::string path = VqFuzz::BundleInputSetup::TemporaryFile("input.bundlesettings");
    static const std::string again = VqFuzz::BundleInputSetup::TemporaryFile("again.bundlesettings");
    VqFuzz::BundleInputSetup::Write(path, data, size);
    const auto loaded = AssetBundleSettings::Load(path.c_str());
    if (!loaded.IsSuccess())
    {
        return 0;
    }
    const AssetBundleSettings& settings = loaded.GetValue();
    // Texts that are not UTF-8 cannot be written as XML; the save refuses them with its report.
    if (!AssetBundleSettings::Save(settings, again.c_str()))
    {
        return 0;
    }
    const auto reloaded = AssetBundleSettings::Load(again.c_str());
    if (!reloaded.IsSuccess() || reloaded.GetValue().m_assetFileInfoListPath != settings.m_assetFileInfoListPath ||
        reloaded.GetValue().m_platform != settings.m_platform || reloaded.GetValue().m_maxBundleSizeInMB != settings.m_maxBundleSizeInMB)
    {
        std::abort();
    }
    return 0;
}

// libFuzzer entry point for view bookmark files: any bytes, read as the
// bookmark file of a level, must be merged and read back into bookmarks or
// be refused, never crash; the working copy they leave must dump and be
// removed again. The files live in the user's folder and may be hand-edited.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Viewport/LocalViewBookmarkLoader.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    // A registry of its own per input: merged bookmark data stays in a registry for its whole life.
    VQ::SettingsRegistryImpl registry;
    VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry);

    const VQ::IO::PathView fileName("Level_1.setreg");
    VqToolsFramework::LocalViewBookmarkLoader loader;
    loader.OverrideStreamReadFn(
        [data, size](const VQ::IO::PathView&)
        {
            VQStd::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
            bytes.push_back('\0');
            return bytes;
        });
    loader.OverrideStreamWriteFn(
        [](const VQ::IO::PathView&, VQStd::string_view, const VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>&) { return true; });
    loader.ReadViewBookmarksSettingsRegistryFromFile(fileName);
    loader.WriteViewBookmarksSettingsRegistryToFile(fileName);
    if (registry.GetType("/Level_1.setreg").m_type != VQ::SettingsRegistryInterface::Type::NoType)
    {
        __builtin_trap(); // a write must leave no working copy behind
    }

    VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry);
    return 0;
}

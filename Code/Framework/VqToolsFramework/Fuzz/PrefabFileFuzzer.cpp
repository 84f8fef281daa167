// libFuzzer entry point for the prefab file reader: any bytes, read as a prefab
// file's text, must become a template-form document or be refused with a
// reason, and the nested prefabs it names must be listed or reported, never
// crash. Prefab files are edited by hand and merged in source control.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabFileForm.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    using namespace VqToolsFramework::Prefab;

    const VQStd::string_view text(reinterpret_cast<const char*>(data), size);
    IsValidPrefabPath(text);
    PrefabFileReadOutcome read = ReadPrefabFileText(text, "Prefabs/fuzz.prefab");
    if (!read)
    {
        return 0;
    }
    if (!read.GetValue().IsObject() || !read.GetValue().HasMember("Source"))
    {
        std::abort();
    }
    VQStd::vector<VQStd::string> errors;
    for (const NestedPrefabReference& nested : CollectNestedPrefabs(read.GetValue(), errors))
    {
        // Everything handed on to loading must pass the same test the loader applies.
        if (!IsValidPrefabPath(nested.m_alias) || !IsValidPrefabPath(nested.m_source))
        {
            std::abort();
        }
    }
    return 0;
}

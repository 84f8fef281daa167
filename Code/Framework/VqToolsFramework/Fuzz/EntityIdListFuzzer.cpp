// libFuzzer entry point for the entity-id list of editor drags: any bytes,
// offered as the payload of a drop, must be refused or give exactly as many ids
// as the payload holds, and a list read back must write the same bytes.
// Drops can come from other processes, so the payload is outside input.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    VqToolsFramework::EditorEntityIdContainer container;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!container.FromBuffer(bytes, size))
    {
        if (!container.m_entityIds.empty())
        {
            __builtin_trap();
        }
        return 0;
    }
    VQStd::vector<char> written;
    container.ToBuffer(written);
    if (written.size() != size || std::memcmp(written.data(), bytes, size) != 0)
    {
        __builtin_trap();
    }
    return 0;
}

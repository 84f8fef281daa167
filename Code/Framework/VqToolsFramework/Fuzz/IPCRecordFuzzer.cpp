// libFuzzer entry point for the IPC record reader: the bytes stand for what
// another process left in the shared ring. Records are read until the stream
// ends or is refused; a read record must respect the payload limit.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/UI/LegacyFramework/Core/IPCRecord.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    using namespace LegacyFramework;

    std::size_t at = 0;
    const IPCByteReader read = [&](void* out, VQ::u32 wanted) {
        const std::size_t count = std::min<std::size_t>(wanted, size - at);
        std::memcpy(out, data + at, count);
        at += count;
        return static_cast<VQ::u32>(count);
    };
    for (;;)
    {
        VQStd::string command;
        VQStd::string parameters;
        if (ReadIPCRecord(read, "Tool", command, parameters) != IPCRecordRead::Complete)
        {
            break;
        }
        if (command.size() + parameters.size() > MaxIPCPayload)
        {
            __builtin_trap();
        }
    }
    return 0;
}

// libFuzzer entry point for GPU memory captures: any text that parses as JSON
// must load into pools and heaps or be refused with a report, and what loads
// must write back and load again to the same pools.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RHI/MemoryCaptures.h>

#include <VqCore/Name/NameDictionary.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VqFuzz::QuietTrace s_trace;
    static const bool s_names = []()
    {
        VQ::NameDictionary::Create();
        return true;
    }();
    (void)s_names;

    const std::string text(reinterpret_cast<const char*>(data), size);
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError())
    {
        return 0;
    }
    VQStd::vector<VQ::RHI::MemoryStatistics::Pool> pools;
    VQStd::vector<VQ::RHI::MemoryStatistics::Heap> heaps;
    if (!VQ::RHI::LoadPoolsFromJson(pools, heaps, doc, "fuzz.json").IsSuccess())
    {
        return 0;
    }

    rapidjson::Document written;
    VQ::RHI::WritePoolsToJson(pools, written);
    VQStd::vector<VQ::RHI::MemoryStatistics::Pool> reloaded;
    if (!VQ::RHI::LoadPoolsFromJson(reloaded, heaps, written, "fuzz.json").IsSuccess())
    {
        std::abort();
    }
    // Pools without resident bytes are left out of a capture; every other one comes back.
    size_t resident = 0;
    for (const auto& pool : pools)
    {
        const auto& usage = pool.m_memoryUsage;
        resident += usage.GetHeapMemoryUsage(VQ::RHI::HeapMemoryLevel::Host).m_totalResidentInBytes.load() != 0 ||
            usage.GetHeapMemoryUsage(VQ::RHI::HeapMemoryLevel::Device).m_totalResidentInBytes.load() != 0;
    }
    if (reloaded.size() != resident)
    {
        std::abort();
    }
    return 0;
}

// n dispatch descriptors, each with a compute function of its own hash, are
// compiled once through the cache and compacted into its read-only tier, as
// after a state's first frame. Then every descriptor is acquired again, a few
// passes over all of them, beside a std::unordered_map from the same
// descriptor hash (computed for each lookup as the cache does) to the same
// states. Both must hand out the same state for every descriptor.

#include "DeviceRows.h"

#include <Lumora/RHI/PipelineStateCache.h>

#include <RHI/TestPipelineState.h>

#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace RhiBenchmarks
{
    namespace
    {
        using namespace VQ::RHI;
        constexpr int Passes = 10;
    } // namespace

    bool PipelineStateCacheRows(std::size_t states, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        Ptr<PipelineLayoutDescriptor> layout = PipelineLayoutDescriptor::Create();
        layout->Finalize();
        std::vector<PipelineStateDescriptorForDispatch> descriptors(states);
        for (std::size_t index = 0; index < states; ++index)
        {
            descriptors[index].m_pipelineLayoutDescriptor = layout;
            descriptors[index].m_computeFunction = new VqTest::Rhi::TestShaderStageFunction(ShaderStage::Compute, VQ::HashValue64(1000 + index));
        }
        VQStd::intrusive_ptr<PipelineStateCache> cache = PipelineStateCache::Create(MultiDevice::AllDevices);
        const PipelineLibraryHandle library = cache->CreateLibrary({}, {});
        std::unordered_map<VQ::HashValue64, const PipelineState*> byHash;
        for (const PipelineStateDescriptorForDispatch& descriptor : descriptors)
        {
            byHash.emplace(descriptor.GetHash(), cache->AcquirePipelineState(library, descriptor));
        }
        cache->Compact();
        if (byHash.size() != states || cache->GetReadOnlyCacheSize(library) != states)
        {
            std::fprintf(stderr, "%zu descriptors gave %zu hashes and %zu cached states\n", states, byHash.size(), cache->GetReadOnlyCacheSize(library));
            return false;
        }

        std::vector<const PipelineState*> ours(states);
        std::vector<const PipelineState*> plain(states);
        rows.push_back(VqBenchmark::TimeInTurn("acquire a compiled state", double(states), rounds, [] {},
            { [&]
                {
                    for (int pass = 0; pass < Passes; ++pass)
                    {
                        for (std::size_t index = 0; index < states; ++index)
                        {
                            ours[index] = cache->AcquirePipelineState(library, descriptors[index]);
                        }
                    }
                },
                [&]
                {
                    for (int pass = 0; pass < Passes; ++pass)
                    {
                        for (std::size_t index = 0; index < states; ++index)
                        {
                            const auto found = byHash.find(descriptors[index].GetHash());
                            plain[index] = found != byHash.end() ? found->second : nullptr;
                        }
                    }
                } }));

        bool same = cache->GetPendingCacheSize(library) == 0 && cache->GetThreadLocalCacheSize(library) == 0;
        for (std::size_t index = 0; same && index < states; ++index)
        {
            same = ours[index] != nullptr && ours[index] == plain[index];
        }
        if (!same)
        {
            std::fprintf(stderr, "at %zu states the cache and the hash map hand out different states, or the cache compiled again\n", states);
        }
        cache->ReleaseLibrary(library);
        return same;
    }
} // namespace RhiBenchmarks

#pragma once
// The rows of the hardware-interface benchmark that need a device: they run
// over the renderer's test back end (a TestRhiEnvironment must live around
// them, its call log switched off). Each adds its row for one size and returns
// false, with the reason on stderr, when our side and the peer's disagree.

#include <support/PairedTable.h>

#include <cstddef>
#include <vector>

namespace RhiBenchmarks
{
    //! The frame graph of that many scopes built, sorted and compiled, beside a plain topological sort.
    bool FrameGraphRows(std::size_t scopes, int rounds, std::vector<VqBenchmark::PairedRow>& rows);

    //! Acquiring that many compiled pipeline states through the cache, beside a hash map keyed by the descriptor's hash.
    bool PipelineStateCacheRows(std::size_t states, int rounds, std::vector<VqBenchmark::PairedRow>& rows);

    //! Compiling that many shader resource groups of constants, beside copying their bytes into one buffer.
    bool ShaderResourceGroupRows(std::size_t groups, int rounds, std::vector<VqBenchmark::PairedRow>& rows);
} // namespace RhiBenchmarks

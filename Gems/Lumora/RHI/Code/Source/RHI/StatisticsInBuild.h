#pragma once
// Which memory statistics a builder is filling, and on which thread: a dump
// on another thread must not copy them meanwhile, as the builder empties and
// refills their pools without a lock. Only the marking and the dump's copy
// are serialised; the build itself runs the back end's reports unlocked.

#include <Lumora/RHI/MemoryStatistics.h>

#include <VqCore/std/containers.h>

#include <functional>

namespace VQ::RHI::Internal
{
    //! Marks the statistics as being built by the calling thread (waits for a dump's copy of them to end).
    void BeginStatisticsBuild(const MemoryStatistics& statistics);
    //! Takes the mark off again.
    void EndStatisticsBuild(const MemoryStatistics& statistics);
    //! Runs the copy unless another thread is building the statistics; false, with nothing run, when one is.
    bool CopyUnlessBuilt(const MemoryStatistics& statistics, const std::function<void()>& copy);
} // namespace VQ::RHI::Internal

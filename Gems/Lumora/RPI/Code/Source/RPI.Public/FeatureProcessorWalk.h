#pragma once
// The scene's walk over its feature processors on the thread that owns the
// scene: a processor called in the walk may enable or disable processors.

#include <Lumora/RPI.Public/FeatureProcessor.h>

#include <VqCore/std/containers.h>

#include <algorithm>
#include <memory>

namespace VQ::RPI
{
    using FeatureProcessorList = VQStd::vector<std::unique_ptr<FeatureProcessor>>;

    //! Calls each processor the list holds when the walk starts, in order. A call may enable or disable
    //! processors: one removed meanwhile is not called, one added meanwhile is not called by this walk.
    //! Returns false when a call returned false, which ends the walk.
    template<class Call>
    bool ForEachFeatureProcessor(const FeatureProcessorList& processors, Call&& call)
    {
        VQStd::vector<FeatureProcessor*> walked;
        walked.reserve(processors.size());
        for (const auto& processor : processors)
        {
            walked.push_back(processor.get());
        }
        for (FeatureProcessor* processor : walked)
        {
            const bool present =
                std::any_of(processors.begin(), processors.end(), [processor](const auto& held) { return held.get() == processor; });
            if (present && processor && !call(*processor))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RPI

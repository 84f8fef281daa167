#pragma once
// The scene's walk over its feature processors on the thread that owns the
// scene: a processor called in the walk may enable or disable processors.

#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/std/containers.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    using FeatureProcessorList = VQStd::vector<std::unique_ptr<FeatureProcessor>>;

    //! Calls each processor the list holds when the walk starts, in order. A call may enable or disable
    //! processors: one removed meanwhile is not called, one added meanwhile is not called by this walk.
    //! Returns false when a call returned false, which ends the walk.
    template<class Call>
    bool Scene::ForEachFeatureProcessor(Call&& call) const
    {
        struct Walked
        {
            FeatureProcessor* m_processor;
            uint64_t m_addedAs;
        };
        VQStd::vector<Walked> walked;
        walked.reserve(m_featureProcessors.size());
        for (const auto& processor : m_featureProcessors)
        {
            walked.push_back({ processor.get(), processor ? processor->m_addedAs : 0 });
        }
        for (const Walked& entry : walked)
        {
            // One disabled meanwhile may have left its memory to one enabled meanwhile: the number each was added
            // under tells them apart.
            const bool present = entry.m_processor && FindFeatureProcessor(entry.m_processor, entry.m_addedAs) != m_featureProcessors.end();
            if (present && !call(*entry.m_processor))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RPI

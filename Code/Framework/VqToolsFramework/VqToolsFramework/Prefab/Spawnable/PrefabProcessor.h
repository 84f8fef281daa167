#pragma once
// One step of a prefab conversion. Processors are named and ordered by a
// processing stack in the settings registry; each works on the shared
// context and reports failure through the trace and the context's
// ErrorEncountered.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class PrefabProcessorContext;

    class PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabProcessor, VQ::SystemAllocator);
        VQ_RTTI(PrefabProcessor, "{393C95DF-C0DA-4EF0-A081-9CA899649DDD}");

        virtual ~PrefabProcessor() = default;

        virtual void Process(PrefabProcessorContext& context) = 0;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils

#pragma once
// The named child allocator that every RapidJSON allocation of the process
// is drawn from, so JSON memory shows in allocator statistics on its own. It
// owns no memory: the OS allocator serves every request.

#include <VqCore/JSON/RapidJsonHooks.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/OSAllocator.h>

namespace VQ::JSON
{
    class RapidJSONAllocator : public ChildAllocatorSchema<OSAllocator>
    {
    public:
        VQ_RTTI(RapidJSONAllocator, "{CCD24805-0E41-48CC-B92E-DB77F10FBEE3}", ChildAllocatorSchemaBase)

        static const char* ChildAllocatorName() { return "RapidJSONAllocator"; }
        RapidJSONAllocator() { PostCreate(); }
        const char* GetName() const override { return ChildAllocatorName(); }
    };
} // namespace VQ::JSON

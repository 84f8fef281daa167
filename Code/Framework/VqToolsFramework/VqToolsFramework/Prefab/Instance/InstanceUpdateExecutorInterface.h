#pragma once
// The queue of live instances to rebuild from their templates at the next
// propagation. Found in the interface registry.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>

#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class InstanceUpdateExecutorInterface
    {
    public:
        VQ_RTTI(InstanceUpdateExecutorInterface, "{26BDE0C1-9A47-4E3B-B8F2-5D1A7C9E4B63}");
        virtual ~InstanceUpdateExecutorInterface() = default;

        virtual void AddInstanceToQueue(InstanceOptionalReference instance) = 0;
    };
} // namespace VqToolsFramework::Prefab

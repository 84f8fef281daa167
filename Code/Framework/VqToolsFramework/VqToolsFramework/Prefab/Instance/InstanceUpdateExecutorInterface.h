#pragma once
// The queue of live instances waiting to be rebuilt from their templates after
// a template changed; the prefab system drains it once per system tick.
// Reached through the interface registry.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class InstanceUpdateExecutorInterface
    {
    public:
        VQ_RTTI(InstanceUpdateExecutorInterface, "{26BDE2E4-6C8B-4F0B-8B9E-2A4D1C7F3E58}");
        virtual ~InstanceUpdateExecutorInterface() = default;

        //! An instance already waiting keeps its place; an empty reference is warned about.
        virtual void AddInstanceToQueue(InstanceOptionalReference instance) = 0;
        //! Every live instance of the template but the one left out.
        virtual void AddTemplateInstancesToQueue(TemplateId instanceTemplateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) = 0;
        //! One pass over the queue; false when an instance could not be rebuilt.
        virtual bool UpdateTemplateInstancesInQueue() = 0;
        virtual bool IsUpdatingTemplateInstancesInQueue() const = 0;
        //! Called whenever an instance leaves its template, so no destroyed instance stays queued.
        virtual void RemoveTemplateInstanceFromQueue(Instance* instance) = 0;
        //! The next pass that rebuilds an instance of the root prefab tells listeners once.
        virtual void QueueRootPrefabLoadedNotificationForNextPropagation() = 0;
        //! While paused, passes do nothing and the queue only grows.
        virtual void SetShouldPauseInstancePropagation(bool shouldPausePropagation) = 0;
    };
} // namespace VqToolsFramework::Prefab

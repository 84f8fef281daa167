#pragma once
// The root spawnable: the one spawnable whose entities form the application's
// top-level content. RootSpawnableDefinition assigns and releases it and
// drives the spawn queues; RootSpawnableNotificationBus tells every listener
// which generation of the root is assigned, ready or released, so a listener
// can ignore news about an older generation. "Assigned" is sent at once from
// inside queue processing; "ready" and "released" are queued on the bus and
// reach their handlers when its queued events run.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>

#include <mutex>

namespace VqFramework
{
    class RootSpawnableDefinition
    {
    public:
        VQ_RTTI(VqFramework::RootSpawnableDefinition, "{6F3698F4-005D-4F26-BE99-5DC2E21FAD38}");

        virtual ~RootSpawnableDefinition() = default;

        //! The root container's generation for the asset; 0 when it cannot be queued for loading.
        virtual VQ::u64 AssignRootSpawnable(VQ::Data::Asset<Spawnable> rootSpawnable) = 0;
        virtual void ReleaseRootSpawnable() = 0;
        //! One pass over the high-priority queue, then one over the regular one.
        virtual void ProcessSpawnableQueue() = 0;
        //! Passes until neither queue keeps a waiting command.
        virtual void ProcessSpawnableQueueUntilEmpty() = 0;
    };
    using RootSpawnableInterface = VQ::Interface<RootSpawnableDefinition>;

    class RootSpawnableNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        static constexpr bool QueueingEnabled = true;

        virtual ~RootSpawnableNotifications() = default;

        virtual void OnRootSpawnableAssigned(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation)
        {
            VQ_UNUSED(rootSpawnable);
            VQ_UNUSED(generation);
        }
        virtual void OnRootSpawnableReady(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation)
        {
            VQ_UNUSED(rootSpawnable);
            VQ_UNUSED(generation);
        }
        virtual void OnRootSpawnableReleased(VQ::u32 generation) { VQ_UNUSED(generation); }
    };
    using RootSpawnableNotificationBus = VQ::EBus<RootSpawnableNotifications>;
} // namespace VqFramework

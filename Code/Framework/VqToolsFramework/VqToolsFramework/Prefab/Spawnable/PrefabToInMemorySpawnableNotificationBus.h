#pragma once
// Announces each spawnable product the in-memory prefab converter prepares,
// before the in-memory container takes it over. Any number of listeners,
// called in connection order on the converting thread.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class Spawnable;
}

namespace VqToolsFramework::Prefab
{
    class PrefabToInMemorySpawnableNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~PrefabToInMemorySpawnableNotifications() = default;

        //! The hint is the product's relative path, such as "Level.spawnable".
        virtual void OnInMemorySpawnablePrepared(const VqFramework::Spawnable& spawnable, const VQStd::string& assetHint) = 0;
    };
    using PrefabToInMemorySpawnableNotificationBus = VQ::EBus<PrefabToInMemorySpawnableNotifications>;
} // namespace VqToolsFramework::Prefab

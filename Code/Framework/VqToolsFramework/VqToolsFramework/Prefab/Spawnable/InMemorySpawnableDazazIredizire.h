#pragma once
// Converts prefab templates into in-memory spawnable assets, as play in the
// editor needs them; see InMemorySpawnableConversion for the contract.

#include <VqToolsFramework/Prefab/Spawnable/InMemorySpawnableConversion.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class InMemorySpawnableDazazIredizire final : public InMemorySpawnableConversion
    {
    public:
        InMemorySpawnableDazazIredizire()
            : InMemorySpawnableConversion("InMemorySpawnableDazazIredizire", false)
        {
        }
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils

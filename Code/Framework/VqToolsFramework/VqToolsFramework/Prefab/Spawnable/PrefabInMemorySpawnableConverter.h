#pragma once
// Converts prefab templates into in-memory spawnable assets and announces
// every spawnable product on the prefab-to-in-memory-spawnable bus before
// the container takes it; see InMemorySpawnableConversion for the contract.

#include <VqToolsFramework/Prefab/Spawnable/InMemorySpawnableConversion.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class PrefabInMemorySpawnableConverter final : public InMemorySpawnableConversion
    {
    public:
        PrefabInMemorySpawnableConverter()
            : InMemorySpawnableConversion("PrefabInMemorySpawnableConverter", true)
        {
        }
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils

#include <VqToolsFramework/Slice/TransformOrdering.h>

#include <VqToolsFramework/Prefab/Spawnable/SpawnableUtils.h>

namespace VqToolsFramework
{
    void SortTransformParentsBeforeChildren(VQStd::vector<VQ::Entity*>& entities)
    {
        // The same order as spawnables get; a slice keeps its bad entries.
        Prefab::SpawnableUtils::SortEntitiesByTransformHierarchyKeepingBadEntries(entities);
    }
} // namespace VqToolsFramework

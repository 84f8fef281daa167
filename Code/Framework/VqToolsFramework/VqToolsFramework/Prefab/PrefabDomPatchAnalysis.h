#pragma once
// Which members of an instance a patch touches. The patch is the difference
// between the document an instance was last loaded from and its new one; the
// incremental reload rebuilds only the entities and nested instances named
// here, or everything of a kind whose "all changed" flag is set (the sets of
// that kind are then to be ignored).

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    struct PatchesMetadata
    {
        //! Added, replaced, or changed below their own object: rebuilt from the new document.
        VQStd::unordered_set<EntityAlias> m_changedEntities;
        VQStd::unordered_set<EntityAlias> m_removedEntities;
        VQStd::unordered_set<InstanceAlias> m_removedInstances;
        //! Added or replaced whole: created anew.
        VQStd::unordered_set<InstanceAlias> m_addedInstances;
        //! Changed below their own document: reloaded in place.
        VQStd::unordered_set<InstanceAlias> m_changedInstances;
        bool m_containerEntityChanged = false;
        bool m_allEntitiesChanged = false;
        bool m_allInstancesChanged = false;
    };

    //! Reads an array of JSON Patch operations. Operations without a string
    //! "path" are skipped; a path outside "/Entities", "/Instances",
    //! "/ContainerEntity", "/LinkId" and "/Source" is reported as a warning in
    //! the "Prefab" window and ignored. A value that is not an array reads as
    //! an empty list. Aliases are the raw path segments, not unescaped.
    PatchesMetadata IdentifyModifiedInstanceMembers(const PrefabDomValue& patches);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

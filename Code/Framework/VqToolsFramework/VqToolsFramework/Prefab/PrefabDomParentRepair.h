#pragma once
// The check a template document gets right after it is read from disk: the
// members the prefab format needs are reported when missing, and every entity
// whose transform names an empty parent is re-linked under the prefab's
// container entity, so that no entity of a loaded prefab floats at the level.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    //! True when nothing was missing and no entity had to be re-linked. Every
    //! gap is reported in the "Prefab" window; values of unexpected shape are
    //! reported like missing ones and skipped.
    bool SubstituteInvalidParentsInEntities(PrefabDom& templateDom);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

#pragma once
// The low-level worker behind prefab overrides: for a link and a path
// relative to the link's source template (such as /Entities/<alias>/Components/
// <alias>/<property>), whether overrides exist there and of which kind. A link
// id that names no link answers false or no value. Main thread only.

#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/DOM/DomPath.h>

#include <optional>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponentInterface;

    class PrefabOverrideHandler
    {
    public:
        PrefabOverrideHandler();
        ~PrefabOverrideHandler();

        //! True when the node at the path or one below it holds an override; overrides above it do not count.
        bool AreOverridesPresent(VQ::Dom::Path path, LinkId linkId) const;
        //! The kind of the override stored exactly at the path, Edit when there are only
        //! overrides below it, and no value when there are none or its "op" is of no known kind.
        std::optional<PatchType> GetPatchType(VQ::Dom::Path path, LinkId linkId) const;

    private:
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab

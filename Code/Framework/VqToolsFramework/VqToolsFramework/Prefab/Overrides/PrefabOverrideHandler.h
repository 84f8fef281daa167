#pragma once
// The low-level worker behind prefab overrides: for a link and a path
// relative to the link's source template (such as /Entities/<alias>/Components/
// <alias>/<property>), whether overrides exist there and of which kind. A link
// id that names no link answers false or no value. It also moves overrides:
// throws them away, writes them into the source prefab, or hands them down to
// a deeper link, each as one undoable batch. Main thread only.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/DOM/DomPath.h>

#include <VqCore/std/string/string.h>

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

        //! Throws away every override at and below the path; false (with a warning) when there are none.
        bool RevertOverrides(VQ::Dom::Path path, LinkId linkId) const;
        //! Writes the values of the overrides at and below the path into the instance's own
        //! template and takes them out of its link. The relative path is cut off the front of
        //! each patch's own path first, when it starts with it.
        bool PushOverridesToPrefab(const VQ::Dom::Path& path, VQStd::string_view relativePath, InstanceOptionalReference instance) const;
        //! Moves the overrides at and below the path out of the source link into the target link,
        //! at the path with the relative path cut off its front.
        bool PushOverridesToLink(const VQ::Dom::Path& path, VQStd::string_view relativePath, LinkId sourceLinkId, LinkId targetLinkId) const;

    private:
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab

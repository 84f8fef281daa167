/*
 * Looks up links by id for each call, reads what their override trees hold, and moves parts of
 * those trees elsewhere. The editing methods share one route: the subtree at the path is taken out
 * of the link, an empty result ends the call with false, and the subtree is then moved into an
 * undo record inside a batch. Whatever still has to be read from the subtree must be read before
 * that move. Pushing to a prefab turns values into property edits on the instance, while pushing
 * to a link copies the patches, shortens their paths and puts them into the second link.
 */
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideHandler.h>

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyEdit.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoRevertOverrides.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        constexpr const char* Window = "Prefab";
        constexpr const char* NothingToPush = "PrefabOverrideHandler::PushOverrides is called on a path that has no overrides.";

        //! The patch's own path with the relative path cut off its front when it starts with it.
        VQStd::string PatchPathBelow(const PrefabDomValue& patch, VQStd::string_view relativePath)
        {
            // An empty result stands for two cases: the patch has no string "path", or its path
            // equals the relative path, so that nothing is left after the cut.
            // PushOverridesToPrefab handles both alike, as a patch it cannot write.
            PrefabDomValueConstReference pathValue = PrefabDomUtils::FindPrefabDomValue(patch, "path");
            if (!pathValue || !pathValue->get().IsString())
            {
                return {};
            }
            VQStd::string_view patchPath(pathValue->get().GetString(), pathValue->get().GetStringLength());
            // With "/Instances/B" as the relative path, "/Instances/B/Entities/E/Name" becomes
            // "/Entities/E/Name". A path with a different front comes back whole, and so does
            // every path when the relative path is empty.
            if (!relativePath.empty() && patchPath.substr(0, relativePath.size()) == relativePath)
            {
                patchPath.remove_prefix(relativePath.size());
            }
            return VQStd::string(patchPath);
        }

        void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, level);
        }
    } // namespace

    PrefabOverrideHandler::PrefabOverrideHandler()
        : m_prefabSystemComponentInterface(VQ::Interface<PrefabSystemComponentInterface>::Get())
    {
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabOverrideHandler - PrefabSystemComponentInterface could not be found.");
    }

    PrefabOverrideHandler::~PrefabOverrideHandler()
    {
        m_prefabSystemComponentInterface = nullptr;
    }

    bool PrefabOverrideHandler::AreOverridesPresent(VQ::Dom::Path path, LinkId linkId) const
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(linkId) : std::nullopt;
        return link && link->get().AreOverridesPresent(path, VQ::Dom::PrefixTreeTraversalFlags::ExcludeParentPaths);
    }

    // The exact path is asked first, because a patch stored there decides the kind by its "op",
    // whatever lies below it. Only when nothing is stored there does the wider query run.
    std::optional<PatchType> PrefabOverrideHandler::GetPatchType(VQ::Dom::Path path, LinkId linkId) const
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(linkId) : std::nullopt;
        if (!link)
        {
            return std::nullopt;
        }
        if (PrefabDomValueConstReference patch = link->get().GetOverridePatchAtExactPath(path))
        {
            PrefabDomValueConstReference op = PrefabDomUtils::FindPrefabDomValue(patch->get(), "op");
            // Leaving here skips the query for overrides below, so a patch without a string "op"
            // gives no value even when AreOverridesPresent answers true for the same path.
            if (!op || !op->get().IsString())
            {
                return std::nullopt;
            }
            const VQStd::string_view opName(op->get().GetString(), op->get().GetStringLength());
            if (opName == "remove")
            {
                return PatchType::Remove;
            }
            if (opName == "add")
            {
                return PatchType::Add;
            }
            if (opName == "replace")
            {
                return PatchType::Edit;
            }
            return std::nullopt;
        }
        // A component path with no patch of its own but one on a property below it, such as
        // ".../Components/C/Speed", ends up here: the component still exists in the source and
        // differs in part, hence Edit.
        if (link->get().AreOverridesPresent(path, VQ::Dom::PrefixTreeTraversalFlags::ExcludeParentPaths))
        {
            return PatchType::Edit;
        }
        return std::nullopt;
    }

    bool PrefabOverrideHandler::RevertOverrides(VQ::Dom::Path path, LinkId linkId) const
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(linkId) : std::nullopt;
        if (!link)
        {
            return false;
        }
        // Taking the subtree out doubles as the test for presence. When it is empty the link has
        // lost nothing, and since the batch is opened further down, such a call opens none.
        Link::OverrideTree subtree = link->get().RemoveOverrides(path);
        if (subtree.IsEmpty())
        {
            VQ_Warning(Window, false, "PrefabOverrideHandler::RevertOverrides is called on a path that has no overrides.");
            return false;
        }

        ScopedUndoBatch undoBatch("Revert Prefab Overrides");
        // The overrides are gone from the link already; the record only has to put them back on undo.
        auto* revertNode = new PrefabUndoRevertOverrides("Capture Override SubTree");
        // The subtree is moved into the record, which needs the path and link id as well to find
        // the place it came from. The local tree must not be read after this.
        revertNode->Capture(path, std::move(subtree), linkId);
        const auto unownedRevert = UndoSystem::AttachToBatch(revertNode, undoBatch.GetUndoBatch());

        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
        InvalidatePropertyDisplay(RefreshEntireTree);
        return true;
    }

    bool PrefabOverrideHandler::PushOverridesToPrefab(
        const VQ::Dom::Path& path, VQStd::string_view relativePath, InstanceOptionalReference instance) const
    {
        if (!instance || !m_prefabSystemComponentInterface)
        {
            return false;
        }
        const LinkId linkId = instance->get().GetLinkId();
        LinkReference link = m_prefabSystemComponentInterface->FindLink(linkId);
        if (!link)
        {
            return false;
        }

        // Opened ahead of the visit because each value written adds its own edit record; together
        // with the revert record at the end they form one undo step.
        ScopedUndoBatch undoBatch("Apply Overrides to Prefab");
        Link::OverrideTree subtree = link->get().RemoveOverrides(path);
        if (subtree.IsEmpty())
        {
            VQ_Warning(Window, false, NothingToPush);
            return false;
        }

        // A removal carries no value to write: it stays an override of the link, since dropped, what it removed
        // would come back in every instance.
        Link::OverrideTree kept;
        // Starting at the empty path makes each nodePath relative to the subtree's root, not to
        // the link's. The patches set aside in kept can therefore go back under the same path in
        // one call.
        subtree.VisitPath(VQ::Dom::Path(),
            [&](const VQ::Dom::Path& nodePath, const Link::PrefabOverrideMetadata& metadata)
            {
                const VQStd::string patchPath = PatchPathBelow(metadata.m_patch, relativePath);
                PrefabDomValueConstReference value = PrefabDomUtils::FindPrefabDomValue(metadata.m_patch, "value");
                // Not being able to write one patch does not end the push: it is set aside with a
                // warning and the visit goes on to the rest, so the method can return true with
                // some overrides still in the link.
                if (patchPath.empty() || !value)
                {
                    VQ_Warning(Window, false, "PrefabOverrideHandler::PushOverrides - An override without a path or a value ('%s') is not written into the prefab.",
                        patchPath.c_str());
                    // A deep copy is needed, as the metadata is const here and the original
                    // travels on with the subtree into the undo record. Keeping the patch index
                    // keeps the patch's place in the order in which the link lists its patches.
                    PrefabDom patch;
                    patch.CopyFrom(metadata.m_patch, patch.GetAllocator());
                    kept.SetValue(nodePath, Link::PrefabOverrideMetadata(std::move(patch), metadata.m_patchIndex));
                    return true;
                }
                auto* editNode = new PrefabUndoComponentPropertyEdit("Apply Override");
                const auto unownedEdit = UndoSystem::AttachToBatch(editNode, undoBatch.GetUndoBatch());
                // The edit goes to the owning instance under the shortened path, and is captured
                // while the subtree still holds the value.
                editNode->Capture(instance->get(), VQ::Dom::Path(patchPath).ToString(), value->get(), true);
                editNode->Redo();
                return true;
            },
            VQ::Dom::PrefixTreeTraversalFlags::None);
        // Put back before the record is made: its undo joins the whole subtree with them, its redo leaves them.
        if (!kept.IsEmpty())
        {
            link->get().AddOverrides(path, std::move(kept));
            // The values above were carried into the nesting template while these were out of the link, which
            // therefore shows what they remove again: it is rebuilt with them.
            PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
        }

        auto* revertNode = new PrefabUndoRevertOverrides("Capture Override SubTree");
        // The record gets the complete subtree, the patches put back included, so undo can restore
        // everything that stood at the path before the push.
        revertNode->Capture(path, std::move(subtree), linkId);
        const auto unownedRevert = UndoSystem::AttachToBatch(revertNode, undoBatch.GetUndoBatch());

        InvalidatePropertyDisplay(RefreshAttributesAndValues);
        return true;
    }

    bool PrefabOverrideHandler::PushOverridesToLink(
        const VQ::Dom::Path& path, VQStd::string_view relativePath, LinkId sourceLinkId, LinkId targetLinkId) const
    {
        if (!m_prefabSystemComponentInterface)
        {
            return false;
        }
        LinkReference sourceLink = m_prefabSystemComponentInterface->FindLink(sourceLinkId);
        LinkReference targetLink = m_prefabSystemComponentInterface->FindLink(targetLinkId);
        if (!sourceLink || !targetLink)
        {
            return false;
        }

        // The tree position is shortened as text and parsed again: "/Instances/B/Entities/E" in
        // the source link becomes "/Entities/E" in the target link when the relative path is
        // "/Instances/B". Without the cut the overrides would sit at a path that starts one
        // instance too high.
        VQStd::string targetPathString = path.ToString();
        if (!relativePath.empty() && VQStd::string_view(targetPathString).substr(0, relativePath.size()) == relativePath)
        {
            targetPathString.erase(0, relativePath.size());
        }
        const VQ::Dom::Path targetPath(targetPathString);

        ScopedUndoBatch undoBatch("Apply Overrides to Prefab");
        Link::OverrideTree subtree = sourceLink->get().RemoveOverrides(path);
        if (subtree.IsEmpty())
        {
            VQ_Warning(Window, false, NothingToPush);
            return false;
        }

        Link::OverrideTree movedTree;
        subtree.VisitPath(VQ::Dom::Path(),
            [&](const VQ::Dom::Path& nodePath, const Link::PrefabOverrideMetadata& metadata)
            {
                // Its own pool (64 KiB chunks by default), so the copy outlives the detached subtree.
                PrefabDom patch;
                patch.CopyFrom(metadata.m_patch, patch.GetAllocator());
                if (patch.IsObject() && patch.HasMember("path") && patch["path"].IsString())
                {
                    // The path is held twice, as the position in the tree and as text inside the
                    // patch. The position is handled by targetPath, so the text has to lose the
                    // same front here for the two to agree.
                    const VQStd::string patchPath = PatchPathBelow(patch, relativePath);
                    patch["path"].SetString(patchPath.c_str(), static_cast<rapidjson::SizeType>(patchPath.size()), patch.GetAllocator());
                }
                // The nodes keep their places relative to the root, so movedTree has the shape of
                // the subtree and can be hung under targetPath as a whole.
                movedTree.SetValue(nodePath, Link::PrefabOverrideMetadata(std::move(patch), metadata.m_patchIndex));
                return true;
            },
            VQ::Dom::PrefixTreeTraversalFlags::None);

        auto* revertNode = new PrefabUndoRevertOverrides("Capture Override SubTree");
        revertNode->Capture(path, std::move(subtree), sourceLinkId);
        const auto unownedRevert = UndoSystem::AttachToBatch(revertNode, undoBatch.GetUndoBatch());

        auto* applyNode = new PrefabUndoApplyOverrides("Apply Overrides");
        applyNode->Capture(targetPath, std::move(movedTree), targetLinkId);
        const auto unownedApply = UndoSystem::AttachToBatch(applyNode, undoBatch.GetUndoBatch());
        // Only this record is carried out by hand. The removal it is paired with already happened
        // when the subtree was taken out of the source link.
        applyNode->Redo();

        // Both links have changed, one by losing the patches and one by gaining them, so the edit
        // is finished for each, after both trees have their final content.
        PrefabUndoUtils::FinishLinkOverridesEdit(sourceLink->get(), *m_prefabSystemComponentInterface);
        PrefabUndoUtils::FinishLinkOverridesEdit(targetLink->get(), *m_prefabSystemComponentInterface);
        InvalidatePropertyDisplay(RefreshAttributesAndValues);
        return true;
    }
} // namespace VqToolsFramework::Prefab

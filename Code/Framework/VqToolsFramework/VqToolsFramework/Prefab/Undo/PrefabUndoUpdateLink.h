#pragma once
// Replacing the document of the link that nests one prefab in another, and so
// its overrides. The redo patch holds the complete new link document, the
// undo patch the one from before; both are set whole, never merged. Unlike
// the template edits these run also when named for the scene-description
// editor: a link document is no patch that editor replays.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoUpdateLink : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoUpdateLink, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoUpdateLink, "{9D2488FA-E0C4-408A-9494-4E0624E95820}", PrefabUndoBase);

        explicit PrefabUndoUpdateLink(const VQStd::string& undoOperationName);

        //! The patches are against the nested prefab's own template; the link
        //! gets the complete set of patches from that template to the linked
        //! instance with them applied. Reports an error and records nothing
        //! when the link is missing.
        void Capture(const PrefabDom& patch, LinkId linkId);

        void Undo() override;
        void Redo() override;
        void Redo(InstanceOptionalConstReference instanceToExclude) override;

        //! Nothing happens when the link is gone.
        void UpdateLink(const PrefabDom& linkDom, InstanceOptionalConstReference instanceToExclude = std::nullopt);

    protected:
        LinkId m_linkId = InvalidLinkId;
    };
} // namespace VqToolsFramework::Prefab

#pragma once
// Creating or removing the link that nests one prefab in another. A link made
// anew gets its id from the prefab system on the first redo and keeps it
// across later undo and redo, so records that name the link stay valid.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

#include <cstdint>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoInstanceLink : public PrefabUndoBase
    {
    public:
        enum class LinkStatus : std::uint8_t
        {
            //! Redo creates the link, undo removes it.
            Add = 0,
            //! Redo removes the link, undo creates it again.
            Remove = 1,
            None = 2,
        };

        VQ_CLASS_ALLOCATOR(PrefabUndoInstanceLink, VQ::SystemAllocator);
        explicit PrefabUndoInstanceLink(const VQStd::string& undoOperationName);

        //! An invalid link id records the creation of a new link, a valid one
        //! the removal of that link.
        void Capture(TemplateId targetId, TemplateId sourceId, const InstanceAlias& instanceAlias, PrefabDom linkPatches, LinkId linkId);

        void Undo() override;
        void Redo() override;
        void Redo(InstanceOptionalConstReference instanceToExclude) override;

        void AddLink();
        void RemoveLink();
        LinkId GetLinkId() const { return m_linkId; }

    private:
        TemplateId m_targetId = InvalidTemplateId;
        TemplateId m_sourceId = InvalidTemplateId;
        InstanceAlias m_instanceAlias;
        LinkId m_linkId = InvalidLinkId;
        PrefabDom m_linkPatches;
        LinkStatus m_linkStatus = LinkStatus::None;
    };
} // namespace VqToolsFramework::Prefab

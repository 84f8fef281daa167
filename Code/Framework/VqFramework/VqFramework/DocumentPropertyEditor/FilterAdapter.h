#pragma once
// Shows a source adapter's document with the rows that fail a filter removed.
// A tree of match records mirrors the source's rows; every change (filter
// switched, criteria changed, source patched or reset) becomes a patch of the
// filtered document, so views update incrementally. A row is shown when it
// matches, when a descendant row is shown, or (by default) when an ancestor
// row matches. What matching means is the subclass's.

#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>

#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

namespace VQ::DocumentPropertyEditor
{
    class RowFilterAdapter : public MetaAdapter
    {
    public:
        struct MatchInfoNode
        {
            virtual ~MatchInfoNode() = default;

            bool IsMatch() const { return m_matchesSelf || m_includedByAncestor || !m_matchingChildren.empty(); }
            //! Takes the entry out; the node goes with the returned pointer.
            std::unique_ptr<MatchInfoNode> RemoveChildAtIndex(std::size_t index);

            bool m_matchesSelf = false;
            bool m_includedByAncestor = false;
            //! The direct children that are shown.
            std::unordered_set<MatchInfoNode*> m_matchingChildren;
            //! One entry per child of the source node; null for children that are not rows.
            std::deque<std::unique_ptr<MatchInfoNode>> m_children;
            MatchInfoNode* m_parentNode = nullptr;
            //! The update frame in which the node was created or last changed its shown state.
            u32 m_lastUpdateFrame = 0;
            //! Whether the row was in the filtered document when the frame of m_lastUpdateFrame began; a
            //! row created in that frame was not. A row whose state flips and flips back within one frame
            //! is still where it was, and an incremental patch must neither add nor remove it.
            bool m_shownAtFrameStart = false;
        };

        enum class PatchType
        {
            Incremental = 0,
            FilterApplied = 1,
            FilterRemoved = 2,
        };

        RowFilterAdapter() = default;
        ~RowFilterAdapter() override;

        void SetFilterActive(bool active);
        bool FilterIsActive() const { return m_filterActive; }
        //! For subclasses whose criteria changed while the filter is active.
        void InvalidateFilter();
        void SetIncludeAllMatchDescendants(bool includeAll);

        Dom::Path MapFromSourcePath(const Dom::Path& sourcePath) const override;
        Dom::Path MapToSourcePath(const Dom::Path& filteredPath) const override;

        MatchInfoNode* GetMatchNodeAtPath(const Dom::Path& sourcePath) const;
        Dom::Path GetSourcePathForNode(const MatchInfoNode* node) const;
        std::unique_ptr<MatchInfoNode> MakeNewNode(MatchInfoNode* parentNode, u32 updateFrame) const;

    protected:
        Dom::Value GenerateContents() override;
        void HandleReset() override;
        void HandleDomChange(const Dom::Patch& patch) override;

        //! A default record of the subclass's type.
        virtual MatchInfoNode* NewMatchInfoNode() const = 0;
        virtual void CacheDomInfoForNode(const Dom::Value& domValue, MatchInfoNode* matchNode) const = 0;
        virtual bool MatchesFilter(MatchInfoNode* matchNode) const = 0;

    private:
        struct NodeAndDepth
        {
            MatchInfoNode* m_node = nullptr;
            std::size_t m_depth = 0;
        };

        void GenerateFullTree();
        //! The document is the source's as it stands when the row at the path has just been added or replaced.
        MatchInfoNode* PopulateNodesAtPath(const Dom::Path& sourcePath, bool updateMatchState, const Dom::Value& document);
        void PopulateChildren(MatchInfoNode* node, const Dom::Value& value, bool updateMatchState);
        void UpdateMatchState(MatchInfoNode* node);
        void UpdateMatchDescendants(MatchInfoNode* node);
        void CullUnmatchedChildRows(Dom::Value& value, const MatchInfoNode* node) const;
        void GeneratePatch(PatchType type, Dom::Patch& output) const;
        void GeneratePatchLevel(PatchType type, const MatchInfoNode* node, const Dom::Value& sourceValue, const Dom::Path& filteredPath,
            Dom::Patch& output) const;
        //! With lastIsSlot the last entry is where an add inserts, not a child that must be shown.
        Dom::Path MapSourcePath(const Dom::Path& sourcePath, bool lastIsSlot) const;
        //! The path in the document the listeners hold while a source patch is being handled.
        Dom::Path MapSourcePathAsListenersHaveIt(const Dom::Path& sourcePath, bool lastIsSlot) const;
        template<class Shown>
        Dom::Path MapSourcePath(const Dom::Path& sourcePath, bool lastIsSlot, Shown&& shown) const;
        //! The deepest match node along the path's leading index entries.
        NodeAndDepth DeepestNode(const Dom::Path& sourcePath) const;
        bool IsStamped(const MatchInfoNode* node) const { return node->m_lastUpdateFrame == m_updateFrame; }
        //! Whether the listeners' filtered document holds the row before this frame's incremental patch.
        bool ShownBeforeThisFrame(const MatchInfoNode* node) const { return IsStamped(node) ? node->m_shownAtFrameStart : node->IsMatch(); }
        //! Stamps a node whose shown state is about to change from wasShown.
        void Stamp(MatchInfoNode* node, bool wasShown) const;

        u32 m_updateFrame = 0;
        bool m_filterActive = false;
        std::unique_ptr<MatchInfoNode> m_root;
        bool m_includeAllMatchDescendants = true;
        //! The source's document the tree mirrors: a source patch's operations are followed on it one by one,
        //! since each addresses the document its predecessors left, not the one the whole patch leaves.
        Dom::Value m_sourceDocument;
    };
} // namespace VQ::DocumentPropertyEditor

#pragma once
// Several source adapters shown as one property tree, as when several objects
// of one kind are selected together: rows that stand for the same property are
// paired across the sources in a tree of aggregate nodes, and the merged
// document holds a row only when every source has it. Source changes become
// patches of the merged document; edits in it are forwarded to every source.

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace VQ::DocumentPropertyEditor
{
    class RowAggregateAdapter : public DocumentAdapter
    {
    public:
        RowAggregateAdapter();
        ~RowAggregateAdapter() override;

        void AddAdapter(DocumentAdapterPtr sourceAdapter);
        //! Single sources are not taken out: the tree has no way to drop one source's rows yet.
        void RemoveAdapter(DocumentAdapterPtr sourceAdapter);
        void ClearAdapters();
        //! The sources, in the order they were added.
        std::vector<DocumentAdapterPtr> GetSourceAdapters() const;

        ExpanderSettings* CreateExpanderSettings(DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey = {},
            const VQStd::string& propertyEditorName = {}) override;

        struct AggregateNode
        {
            static constexpr std::size_t InvalidEntry = std::numeric_limits<std::size_t>::max();

            bool HasEntryForAdapter(std::size_t adapterIndex) const;
            Dom::Path GetPathForAdapter(std::size_t adapterIndex) const;
            void AddEntry(std::size_t adapterIndex, std::size_t pathIndex, bool matchesOtherEntries);
            //! True when the node left the tree (its last entry went).
            bool RemoveEntry(std::size_t adapterIndex);
            std::size_t EntryCount() const;
            void ShiftChildIndices(std::size_t adapterIndex, std::size_t startIndex, int delta);
            //! The lowest adapter index with an entry other than the omitted one.
            std::size_t GetComparisonAdapterIndex(std::size_t omittedAdapterIndex) const;

            std::vector<std::size_t> m_pathIndexForAdapter;
            bool m_allEntriesMatch = true;
            std::vector<std::map<std::size_t, AggregateNode*>> m_childRowsByPathIndex;
            AggregateNode* m_parent = nullptr;
            std::vector<std::unique_ptr<AggregateNode>> m_childRows;
        };

        //! Rows whose values disagree are shown as values-differ rows unless this is off; set it before adding sources.
        bool m_generateValuesDifferRows = true;

    protected:
        Dom::Value GenerateContents() override;
        Dom::Value HandleMessage(const AdapterMessage& message) override;

        virtual VQStd::vector<Name> GetMessagesToForward() = 0;
        virtual Dom::Value GenerateAggregateRow(AggregateNode* matchingNode) = 0;
        virtual Dom::Value GenerateValuesDifferRow(AggregateNode* mismatchNode) = 0;
        virtual bool SameRow(const Dom::Value& newRow, const Dom::Value& existingRow) = 0;
        virtual bool ValuesMatch(const Dom::Value& left, const Dom::Value& right) = 0;

        void PopulateNodesForAdapter(std::size_t adapterIndex);
        void PopulateChildren(std::size_t adapterIndex, const Dom::Value& parentValue, AggregateNode* parentNode);
        AggregateNode* AddChildRow(std::size_t adapterIndex, AggregateNode* parentNode, const Dom::Value& childValue,
            std::size_t childIndex, Dom::Patch* outgoingPatch);
        void EvaluateAllEntriesMatch(AggregateNode* node);
        std::size_t GetIndexForAdapter(const DocumentAdapterPtr& adapter) const;
        AggregateNode* GetNodeAtAdapterPath(std::size_t adapterIndex, const Dom::Path& adapterPath, Dom::Path& leftoverPath) const;
        AggregateNode* GetNodeAtPath(const Dom::Path& aggregatePath) const;
        Dom::Path GetPathForNode(const AggregateNode* node) const;
        Dom::Value GetComparisonRow(const AggregateNode* node, std::size_t omitAdapterIndex = AggregateNode::InvalidEntry) const;
        static void RemoveChildRows(Dom::Value& rowValue);
        Dom::Value GetValueForNode(AggregateNode* node);
        Dom::Value GetValueHierarchyForNode(AggregateNode* node);

        void HandleAdapterReset(DocumentAdapterPtr adapter);
        void HandleDomChange(DocumentAdapterPtr adapter, const Dom::Patch& patch);
        void HandleDomMessage(DocumentAdapterPtr adapter, const AdapterMessage& message, Dom::Value& value);
        void ProcessRemoval(AggregateNode* node, std::size_t adapterIndex, Dom::Patch* outgoingPatch);
        void UpdateAndPatchNode(AggregateNode* node, std::size_t adapterIndex, const Dom::PatchOperation& operation,
            const Dom::Path& leftoverPath, Dom::Patch& outgoingPatch);

        AdapterBuilder m_builder;

    private:
        struct AdapterInfo
        {
            ResetEvent::Handler m_resetHandler;
            ChangedEvent::Handler m_changedHandler;
            MessageEvent::Handler m_domMessageHandler;
            DocumentAdapterPtr m_adapter;
        };

        bool IsComplete(const AggregateNode* node) const { return node->EntryCount() == m_adapters.size(); }
        std::size_t FirstSource(const AggregateNode* node) const { return node->GetComparisonAdapterIndex(AggregateNode::InvalidEntry); }
        std::size_t CompleteChildCount(const AggregateNode* node) const;
        //! Takes the node out of its parent's list; it goes with the returned pointer.
        std::unique_ptr<AggregateNode> DetachFromParent(AggregateNode* node);
        void DiscardEmptiedDescendants(AggregateNode* node);
        void Forward(AggregateNode* node, std::size_t adapterIndex, const Dom::PatchOperation& operation, const Dom::Path& leftoverPath,
            Dom::Patch& outgoingPatch);
        Dom::Value InvokeForwarded(const Dom::Value& attribute, const Dom::Value& parameters);
        //! Pairs the rows left alone under the parents that lost a source's row during one incoming patch.
        void PairLoneRowsAgain(Dom::Patch& outgoingPatch);
        //! Moves one source's row of a later child into an earlier partner; false when no child has one.
        bool JoinOneLaterPartner(AggregateNode* parent, Dom::Patch& outgoingPatch);

        std::vector<std::unique_ptr<AdapterInfo>> m_adapters;
        std::unique_ptr<AggregateNode> m_rootNode;
        // Nodes that left the tree during one incoming patch; freed once it is handled.
        std::vector<std::unique_ptr<AggregateNode>> m_discarded;
        // Parents of nodes that lost an entry but stayed during one incoming patch.
        std::vector<AggregateNode*> m_parentsThatLostARow;
    };

    //! Pairs rows by their first label; values agree when the first editor's values are equal and set.
    class LabeledRowAggregateAdapter : public RowAggregateAdapter
    {
    public:
        static VQStd::string_view GetFirstLabel(const Dom::Value& rowValue);

    protected:
        VQStd::vector<Name> GetMessagesToForward() override;
        Dom::Value GenerateAggregateRow(AggregateNode* matchingNode) override;
        Dom::Value GenerateValuesDifferRow(AggregateNode* mismatchNode) override;
        bool SameRow(const Dom::Value& newRow, const Dom::Value& existingRow) override;
        bool ValuesMatch(const Dom::Value& left, const Dom::Value& right) override;
    };
} // namespace VQ::DocumentPropertyEditor

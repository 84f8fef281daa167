#pragma once
// Shows a source adapter's document with the rows of every parent reordered by
// a subclass's comparison. Only rows move: every other child keeps its index,
// and the sorted rows fill the indices rows held in the source. Switching the
// sort reaches listeners as move operations; a value replaced inside a row is
// forwarded under the row's sorted path and the row moves to its new place.

#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>

#include <functional>
#include <memory>
#include <set>

namespace VQ::DocumentPropertyEditor
{
    class RowSortAdapter : public MetaAdapter
    {
    public:
        struct SortInfoBase
        {
            virtual ~SortInfoBase() = default;
            std::size_t m_domIndex = 0;
        };

        struct SortInfoNode : SortInfoBase
        {
            explicit SortInfoNode(const RowSortAdapter* adapter);
            ~SortInfoNode() override;

            struct ByIndex
            {
                using is_transparent = void;
                bool operator()(const std::unique_ptr<SortInfoBase>& a, const std::unique_ptr<SortInfoBase>& b) const
                {
                    return a->m_domIndex < b->m_domIndex;
                }
                bool operator()(const std::unique_ptr<SortInfoBase>& a, std::size_t b) const { return a->m_domIndex < b; }
                bool operator()(std::size_t a, const std::unique_ptr<SortInfoBase>& b) const { return a < b->m_domIndex; }
            };

            SortInfoNode* m_parentNode = nullptr;
            std::set<std::unique_ptr<SortInfoBase>, ByIndex> m_indexSortedChildren;
            std::set<SortInfoNode*, std::function<bool(const SortInfoNode*, const SortInfoNode*)>> m_sortedChildren;
        };

        void SetSortActive(bool active);
        bool IsSortActive() const { return m_sortActive; }
        void InvalidateSort();

        Dom::Path MapFromSourcePath(const Dom::Path& sourcePath) const override;
        Dom::Path MapToSourcePath(const Dom::Path& sortedPath) const override;

    protected:
        Dom::Value GenerateContents() override;
        void HandleReset() override;
        void HandleDomChange(const Dom::Patch& patch) override;

        //! A new node of the subclass's type; the caller owns it.
        virtual SortInfoNode* NewSortInfoNode() const = 0;
        virtual void CacheDomInfoForNode(const Dom::Value& rowValue, SortInfoNode* sortNode) const = 0;
        //! Source order unless overridden; an override must order siblings strictly (break ties by index).
        virtual bool LessThan(const SortInfoNode* lhs, const SortInfoNode* rhs) const;

    private:
        void GenerateFullTree();
        void PopulateChildren(const Dom::Value& value, SortInfoNode* node);
        Dom::Value GetSortedValue(const Dom::Value& value, const SortInfoNode* node) const;
        void GenerateMovePatches(const SortInfoNode* node, const Dom::Path& parentPath, bool toSourceOrder, Dom::Patch& patch) const;
        Dom::Path MapPath(const Dom::Path& path, bool fromSource) const;
        SortInfoNode* GetNodeAtSourcePath(const Dom::Path& sourcePath) const;
        void ResortRow(const Dom::Path& rowPath, Dom::Patch& patch);

        std::unique_ptr<SortInfoNode> m_rootNode;
        bool m_sortActive = true;
    };

    //! Orders rows by the text of one attribute of one non-row child, lower-cased unless case-sensitive.
    class ValueStringSort : public RowSortAdapter
    {
    public:
        struct StringSortNode : SortInfoNode
        {
            using SortInfoNode::SortInfoNode;
            VQStd::string m_value;
        };

        ValueStringSort();

        void SetSortAttribute(VQStd::string_view attribute);
        void SetSortColumn(std::size_t column);

    protected:
        SortInfoNode* NewSortInfoNode() const override;
        void CacheDomInfoForNode(const Dom::Value& rowValue, SortInfoNode* sortNode) const override;
        bool LessThan(const SortInfoNode* lhs, const SortInfoNode* rhs) const override;

    private:
        bool m_caseSensitive = false;
        std::size_t m_sortColumn = 0;
        Name m_sortAttribute;
    };
} // namespace VQ::DocumentPropertyEditor

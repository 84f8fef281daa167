#pragma once
// A row filter over property documents that shows the rows whose label holds
// the filter text: what the filter tests and the property editor benchmark
// drive. An empty text switches the filter off.

#include <VqFramework/DocumentPropertyEditor/FilterAdapter.h>

#include <string>

namespace VqTest::Dpe
{
    class LabelFilter : public VQ::DocumentPropertyEditor::RowFilterAdapter
    {
    public:
        struct Node : MatchInfoNode
        {
            std::string m_label;
        };

        void SetFilter(std::string filter)
        {
            m_filter = std::move(filter);
            if (m_filter.empty())
            {
                SetFilterActive(false);
            }
            else if (!FilterIsActive())
            {
                SetFilterActive(true);
            }
            else
            {
                InvalidateFilter();
            }
        }

        //! The text of the row's label, empty when its first child is no label with a value.
        static std::string LabelOf(const VQ::Dom::Value& value)
        {
            const VQ::Name key("Value");
            if (value.IsNode() && value.ArraySize() > 0 && value[0].IsNode() && value[0].HasMember(key))
            {
                return std::string(value[0][key].GetString());
            }
            return {};
        }

        mutable int m_matchCalls = 0;

    protected:
        MatchInfoNode* NewMatchInfoNode() const override { return new Node(); }
        void CacheDomInfoForNode(const VQ::Dom::Value& value, MatchInfoNode* node) const override { static_cast<Node*>(node)->m_label = LabelOf(value); }
        bool MatchesFilter(MatchInfoNode* node) const override
        {
            ++m_matchCalls;
            return static_cast<Node*>(node)->m_label.find(m_filter) != std::string::npos;
        }

    private:
        std::string m_filter;
    };
} // namespace VqTest::Dpe

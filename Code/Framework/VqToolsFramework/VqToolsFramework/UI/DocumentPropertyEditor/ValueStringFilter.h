#pragma once
// A row filter that keeps the rows whose values contain a search text. Each
// row's texts (the Value and, when descriptions count, the Description of its
// non-row children) are joined by single blanks into one lower-case text once,
// when the base caches the row; matching is a substring search over it, so
// typing costs no regeneration. Lower-casing is per byte and only A to Z
// change, whatever locale the process selects; UTF-8 sequences are left
// alone. Which rows the view then shows is the base's business.
//
// The filter-changed notification is posted to the next turn of the Qt event
// loop and dropped if the filter is gone by then. GUI thread only.

#include <VqFramework/DocumentPropertyEditor/FilterAdapter.h>

#include <VqCore/std/string/string.h>

#include <QObject>

#include <memory>

namespace VQ::DocumentPropertyEditor
{
    class ValueStringFilter : public RowFilterAdapter
    {
    public:
        struct StringMatchNode : public RowFilterAdapter::MatchInfoNode
        {
            void AddStringifyValue(const Dom::Value& domValue);
            VQStd::string m_matchText;
        };

        ValueStringFilter();
        ~ValueStringFilter() override;

        void SetFilterString(VQStd::string str);
        const VQStd::string& GetFilterString() const { return m_filterString; }
        void SetIncludeDescriptions(bool includeDescriptions) { m_matchDescriptions = includeDescriptions; }

    protected:
        MatchInfoNode* NewMatchInfoNode() const override;
        void CacheDomInfoForNode(const Dom::Value& domValue, MatchInfoNode* matchNode) const override;
        bool MatchesFilter(MatchInfoNode* matchNode) const override;

    private:
        bool m_matchDescriptions = true;
        VQStd::string m_filterString;
        //! Ties the deferred notification to this filter's life.
        std::unique_ptr<QObject> m_notifyContext;
    };
} // namespace VQ::DocumentPropertyEditor

/*
 * Builds one searchable text per row and tests the search string against it. CacheDomInfoForNode
 * fills the text of a node made by NewMatchInfoNode, and MatchesFilter later only reads it, so a
 * new search string needs no second walk over the DOM. SetFilterString switches the base's
 * filtering on or off as the string gains or loses content.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/ValueText.h>

#include <VqCore/Debug/Report.h>

#include <QTimer>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        //! A to Z become a to z, whatever locale the process selects; every other byte (UTF-8 sequences too) stays.
        void LowerCaseInPlace(VQStd::string& text)
        {
            // Only the 26 ASCII capitals are shifted: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
            // Bytes of multi-byte UTF-8 sequences fall outside the range whether char is signed or
            // not.
            for (char& character : text)
            {
                if (character >= 'A' && character <= 'Z')
                {
                    character = static_cast<char>(character - 'A' + 'a');
                }
            }
        }
    } // namespace

    ValueStringFilter::ValueStringFilter()
        : m_notifyContext(std::make_unique<QObject>())
    {
    }

    ValueStringFilter::~ValueStringFilter() = default;

    // The posted notification reads m_filterString when it runs, not when it is posted: setting
    // "ab" and then "abc" within one event loop turn sends two notifications, both carrying "abc".
    void ValueStringFilter::SetFilterString(VQStd::string str)
    {
        // Folding comes before the comparison, so "Box" after "box" counts as no change and
        // neither refilters nor notifies.
        LowerCaseInPlace(str);
        if (str == m_filterString)
        {
            return;
        }
        m_filterString = std::move(str);

        if (FilterIsActive())
        {
            if (m_filterString.empty())
            {
                SetFilterActive(false);
            }
            else
            {
                InvalidateFilter();
            }
        }
        else if (!m_filterString.empty())
        {
            SetFilterActive(true);
        }

        // Deleting the context with the filter cancels a notification not yet run.
        QTimer::singleShot(0, m_notifyContext.get(), [this]() { NotifyFilterChanged(m_filterString); });
    }

    RowFilterAdapter::MatchInfoNode* ValueStringFilter::NewMatchInfoNode() const
    {
        // CacheDomInfoForNode and MatchesFilter cast to this type unchecked, so they depend on
        // nodes being made here.
        return new StringMatchNode();
    }

    void ValueStringFilter::CacheDomInfoForNode(const Dom::Value& domValue, MatchInfoNode* matchNode) const
    {
        if (!IsRow(domValue))
        {
            VQ_Assert(false, "Only row nodes should be cached by a RowFilterAdapter");
            return;
        }
        auto* stringNode = static_cast<StringMatchNode*>(matchNode);
        // Caching a node again replaces its text instead of adding to it.
        stringNode->m_matchText.clear();
        for (const Dom::Value& child : domValue.GetArray())
        {
            if (!child.IsNode() || IsRow(child))
            {
                continue;
            }
            const auto value = child.FindMember(Nodes::PropertyEditor::Value.GetName());
            if (value != child.MemberEnd())
            {
                stringNode->AddStringifyValue(value->second);
            }
            // Read while caching, not while matching: a changed setting reaches a row only when
            // that row is cached again.
            if (m_matchDescriptions)
            {
                const auto description = child.FindMember(Nodes::PropertyEditor::Description.GetName());
                if (description != child.MemberEnd())
                {
                    stringNode->AddStringifyValue(description->second);
                }
            }
        }
    }

    bool ValueStringFilter::MatchesFilter(MatchInfoNode* matchNode) const
    {
        if (m_filterString.empty())
        {
            return true;
        }
        const auto* stringNode = static_cast<const StringMatchNode*>(matchNode);
        // The search runs over the joined text: "Red Box" followed by "Large" is held as "red box
        // large", so "box l" matches across two values.
        return stringNode->m_matchText.find(m_filterString) != VQStd::string::npos;
    }

    void ValueStringFilter::StringMatchNode::AddStringifyValue(const Dom::Value& domValue)
    {
        // The same text the sort orders by, so a number is found by every digit it is shown and sorted with.
        VQStd::string text = ScalarValueText(domValue);
        if (domValue.IsString())
        {
            LowerCaseInPlace(text);
        }
        // Leaving here keeps an empty value from adding a second blank between its neighbours.
        if (text.empty())
        {
            return;
        }
        if (!m_matchText.empty())
        {
            m_matchText.push_back(' ');
        }
        m_matchText += text;
    }
} // namespace VQ::DocumentPropertyEditor

#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>

#include <QTimer>

#include <cstdio>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        //! A to Z become a to z, whatever locale the process selects; every other byte (UTF-8 sequences too) stays.
        void LowerCaseInPlace(VQStd::string& text)
        {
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

    void ValueStringFilter::SetFilterString(VQStd::string str)
    {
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
        return stringNode->m_matchText.find(m_filterString) != VQStd::string::npos;
    }

    void ValueStringFilter::StringMatchNode::AddStringifyValue(const Dom::Value& domValue)
    {
        VQStd::string text;
        switch (domValue.GetType())
        {
        case Dom::Type::Null:
            text = "null";
            break;
        case Dom::Type::Bool:
            text = domValue.GetBool() ? "true" : "false";
            break;
        case Dom::Type::Int64:
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(domValue.GetInt64()));
            text = buffer;
            break;
        }
        case Dom::Type::Uint64:
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(domValue.GetUint64()));
            text = buffer;
            break;
        }
        case Dom::Type::Double:
        {
            char buffer[64];
            VQ::Locale::Format(buffer, sizeof buffer, "%f", domValue.GetDouble());
            text = buffer;
            break;
        }
        case Dom::Type::String:
        {
            const VQStd::string_view view = domValue.GetString();
            text.assign(view.data(), view.size());
            LowerCaseInPlace(text);
            break;
        }
        default:
            break;
        }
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

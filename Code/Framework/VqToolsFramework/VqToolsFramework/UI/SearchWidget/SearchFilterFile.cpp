/*
 * Turns the text of a filter file into a SearchFilter and back, working on strings in memory, so
 * opening and storing the file is left to the caller. Reading goes through ordered gates: nesting
 * depth, XML syntax, then the root name; the caller's filter is written after the last of them.
 * Writing builds the text element by element and escapes the contents, which the parser turns back
 * into the original characters on reading.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchFilterFile.h>

#include <VqCore/Serialization/Internal/ObjectStreamXml.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <rapidxml/rapidxml.hpp>

namespace VqToolsFramework
{
    namespace
    {
        bool NameIs(const rapidxml::xml_node<>& node, const char* name)
        {
            return VQ::StringFunc::Ascii::EqualFolded(std::string_view(node.name(), node.name_size()), name);
        }

        // Works in one pass over the source, so the ampersand of an entity it has just written is
        // not escaped again: a<b&c becomes a&lt;b&amp;c.
        void AppendEscaped(VQStd::string& out, const VQStd::string& text)
        {
            for (const char character : text)
            {
                switch (character)
                {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                default:
                    out += character;
                    break;
                }
            }
        }

        // The name goes out unescaped and must already be a valid XML element name; only the text
        // may hold arbitrary characters.
        void AppendElement(VQStd::string& out, const char* name, const VQStd::string& text)
        {
            out += "\t<";
            out += name;
            out += ">";
            AppendEscaped(out, text);
            out += "</";
            out += name;
            out += ">\n";
        }
    } // namespace

    SearchFilterReadResult ReadSearchFilter(VQStd::string_view text, SearchFilter& filter)
    {
        // RapidXML parses in place and needs the terminating zero.
        VQStd::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        // The parser recurses once per element; a filter is a few levels deep.
        constexpr unsigned int MaxDepth = 64;
        // This has to come before the parse, because running out of stack in the recursion cannot
        // be caught like a parse_error.
        if (!VQ::ObjectStreamInternal::Internal::XmlNestingWithin(buffer.data(), MaxDepth))
        {
            return SearchFilterReadResult::Unreadable;
        }
        // The nodes point into the buffer instead of owning their text, so the buffer must outlive
        // the document and stay unchanged while nodes are read.
        rapidxml::xml_document<> document;
        try
        {
            document.parse<rapidxml::parse_default>(buffer.data());
        }
        catch (const rapidxml::parse_error&)
        {
            return SearchFilterReadResult::Unreadable;
        }
        // Empty text parses without an error but yields no node, hence the separate check.
        const rapidxml::xml_node<>* root = document.first_node();
        if (root == nullptr)
        {
            return SearchFilterReadResult::Unreadable;
        }
        constexpr std::size_t RootNameLength = 12; // "SearchFilter"
        // The length is tested first so that the 12-character view stays inside the name:
        // "searchfilter2" passes, "Search" is refused before the comparison.
        if (root->type() != rapidxml::node_element || root->name_size() < RootNameLength
            || !VQ::StringFunc::Ascii::EqualFolded(std::string_view(root->name(), RootNameLength), "SearchFilter"))
        {
            return SearchFilterReadResult::NotASearchFilter;
        }
        SearchFilter read;
        for (const rapidxml::xml_node<>* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            const VQStd::string value(child->value(), child->value_size());
            if (NameIs(*child, "Operator"))
            {
                // The value is not trimmed, so " and " with spaces counts as "or". If the element
                // is repeated, the last one wins.
                read.m_operator = VQ::StringFunc::Ascii::EqualFolded(std::string_view(value.data(), value.size()), "and") ? FilterOperatorType::And : FilterOperatorType::Or;
            }
            else if (NameIs(*child, "Criteria"))
            {
                read.m_criteria.push_back(value);
            }
        }
        // The previous contents are replaced as a whole, not merged; the early returns above leave
        // them untouched.
        filter = std::move(read);
        return SearchFilterReadResult::Read;
    }

    VQStd::string WriteSearchFilter(FilterOperatorType filterOperator, const VQStd::vector<VQStd::string>& criteria)
    {
        VQStd::string text = "<SearchFilter>\n";
        AppendElement(text, "Operator", filterOperator == FilterOperatorType::And ? "and" : "or");
        for (const VQStd::string& criterion : criteria)
        {
            AppendElement(text, "Criteria", criterion);
        }
        text += "</SearchFilter>\n";
        return text;
    }
} // namespace VqToolsFramework

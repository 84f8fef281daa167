#pragma once
// The search filter files (*.sff) of the search criteria widget: UTF-8 XML
// without declaration, a root SearchFilter holding one Operator ("and" or
// "or") and one Criteria per criterion ('tag: text' or the text alone):
//
//   <SearchFilter>
//   \t<Operator>or</Operator>
//   \t<Criteria>name: door</Criteria>
//   </SearchFilter>
//
// Reading accepts any root whose name begins with "SearchFilter" in any case,
// takes element names in any case and any operator text other than "and" as
// "or". A text that does not parse is unreadable and nothing of it is used.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    enum class FilterOperatorType
    {
        And = 0,
        Or = 1,
    };

    struct SearchFilter
    {
        //! Empty when the file names no operator, so the reader's current one stays.
        VQStd::optional<FilterOperatorType> m_operator;
        //! UTF-8, in file order.
        VQStd::vector<VQStd::string> m_criteria;
    };

    enum class SearchFilterReadResult
    {
        Read,
        //! Empty or malformed: nothing is used and nothing is reported.
        Unreadable,
        //! Well-formed XML that does not begin with a SearchFilter element.
        NotASearchFilter,
    };

    //! Parses the text (which need not be zero-terminated) into the filter.
    SearchFilterReadResult ReadSearchFilter(VQStd::string_view text, SearchFilter& filter);

    //! The file text, with &, <, >, ' and " escaped in the element texts.
    VQStd::string WriteSearchFilter(FilterOperatorType filterOperator, const VQStd::vector<VQStd::string>& criteria);
} // namespace VqToolsFramework

/*
 * Checks the XML text form of a search filter in both directions: the exact text that
 * WriteSearchFilter produces, and what ReadSearchFilter makes of that text, of looser variants and
 * of unreadable input. A read yields a status and fills a SearchFilter passed by the caller, so
 * the tests look at both. Criteria turns the filter's list into standard strings for comparison.
 * The locale and stack helpers set up process conditions under which a reader could fail even
 * though the text itself is ordinary or merely long.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchFilterFile.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/SmallStack.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::FilterOperatorType;
    using VqToolsFramework::ReadSearchFilter;
    using VqToolsFramework::SearchFilter;
    using VqToolsFramework::SearchFilterReadResult;
    using VqToolsFramework::WriteSearchFilter;

    std::vector<std::string> Criteria(const SearchFilter& filter)
    {
        return std::vector<std::string>(filter.m_criteria.begin(), filter.m_criteria.end());
    }

    TEST(SearchFilterFile, WritesOneElementPerLineWithChildrenTabbedAndTextsEscaped)
    {
        EXPECT_EQ(WriteSearchFilter(FilterOperatorType::Or, { "name: door" }),
                  "<SearchFilter>\n\t<Operator>or</Operator>\n\t<Criteria>name: door</Criteria>\n</SearchFilter>\n");
        EXPECT_EQ(WriteSearchFilter(FilterOperatorType::And, { "a&b <c> 'd' \"e\"" }),
                  "<SearchFilter>\n\t<Operator>and</Operator>\n\t<Criteria>a&amp;b &lt;c&gt; &apos;d&apos; &quot;e&quot;</Criteria>\n</SearchFilter>\n");
    }

    TEST(SearchFilterFile, WhatIsWrittenReadsBackInOrder)
    {
        // The criteria are deliberately unsorted, so a sort on either side would fail the
        // comparison. The second needs escaping and unescaping, and the third carries a two-byte
        // UTF-8 character.
        const VQStd::vector<VQStd::string> written = { "c", "type: b & <x>", "name: \xC3\xA4" };
        SearchFilter filter;
        ASSERT_EQ(ReadSearchFilter(WriteSearchFilter(FilterOperatorType::And, written), filter), SearchFilterReadResult::Read);
        EXPECT_EQ(filter.m_operator, FilterOperatorType::And);
        EXPECT_EQ(Criteria(filter), std::vector<std::string>(written.begin(), written.end()));
    }

    // Element names are read without the case of A to Z, also under a process locale whose tolower keeps 'I' (a host
    // that adopted a Turkish user's locale).
    TEST(SearchFilterFile, ReadsAnyCaseWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        // Without the locale in force the read below would pass without proving anything, so the
        // test stops here.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        SearchFilter filter;
        ASSERT_EQ(ReadSearchFilter("<SEARCHFILTER><OPERATOR>and</OPERATOR><CRITERIA>x</CRITERIA></SEARCHFILTER>", filter),
            SearchFilterReadResult::Read);
        EXPECT_EQ(filter.m_operator, FilterOperatorType::And);
        EXPECT_EQ(Criteria(filter), std::vector<std::string>{ "x" });
    }

    TEST(SearchFilterFile, ReadsAnyCaseAndToleratesWhatTheWriterNeverMakes)
    {
        struct Case
        {
            const char* m_text;
            SearchFilterReadResult m_result;
            // Empty means the text had no Operator element. That differs from an element with an
            // unknown or empty value, which reads as Or.
            VQStd::optional<FilterOperatorType> m_operator;
            std::vector<std::string> m_criteria;
        };
        using Result = SearchFilterReadResult;
        // The root name is matched by its beginning: "searchfilterX" is accepted, while "Search"
        // is too short and gives NotASearchFilter. Unknown children such as Other are skipped.
        const Case cases[] = {
            { "<SearchFilter><Operator>AND</Operator></SearchFilter>", Result::Read, FilterOperatorType::And, {} },
            { "<SearchFilter><Operator>xor</Operator></SearchFilter>", Result::Read, FilterOperatorType::Or, {} },
            { "<SearchFilter><Operator></Operator></SearchFilter>", Result::Read, FilterOperatorType::Or, {} },
            { "<searchfilterX><CRITERIA>a:b:c</CRITERIA><Other>x</Other></searchfilterX>", Result::Read, {}, { "a:b:c" } },
            { "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- saved --><SearchFilter><Criteria>&#100;oor</Criteria></SearchFilter>", Result::Read,
              {}, { "door" } },
            { "<Search><Criteria>x</Criteria></Search>", Result::NotASearchFilter, {}, {} },
            { "<Other/>", Result::NotASearchFilter, {}, {} },
            { "", Result::Unreadable, {}, {} },
            { "<SearchFilter><Criteria>x</Criteria>", Result::Unreadable, {}, {} },
            // The reader's default flags do not compare closing tags with their opening ones.
            { "<SearchFilter><Criteria>x</Wrong></SearchFilter>", Result::Read, {}, { "x" } },
            { "not xml at all", Result::Unreadable, {}, {} },
        };
        for (const Case& c : cases)
        {
            SearchFilter filter;
            // This earlier entry shows both outcomes: a successful read must replace it, even with
            // an empty list, and a failed one must leave it alone.
            filter.m_criteria.push_back("kept");
            EXPECT_EQ(ReadSearchFilter(c.m_text, filter), c.m_result) << c.m_text;
            if (c.m_result != Result::Read)
            {
                EXPECT_EQ(Criteria(filter), std::vector<std::string>{ "kept" }) << "nothing changes: " << c.m_text;
                continue;
            }
            EXPECT_EQ(filter.m_operator, c.m_operator) << c.m_text;
            EXPECT_EQ(Criteria(filter), c.m_criteria) << c.m_text;
        }
    }

    TEST(SearchFilterFile, TextWithoutATerminatingZeroOrWithOneInsideIsHandled)
    {
        // The zero is appended as a char so that it counts towards size(). The view therefore
        // spans the zero and the unclosed "<junk", yet the read must end at the zero and succeed.
        const std::string text = std::string("<SearchFilter><Criteria>x</Criteria></SearchFilter>") + '\0' + "<junk";
        SearchFilter filter;
        EXPECT_EQ(ReadSearchFilter(VQStd::string_view(text.data(), text.size()), filter), SearchFilterReadResult::Read);
        EXPECT_EQ(Criteria(filter), std::vector<std::string>{ "x" });
    }

    TEST(SearchFilterFile, ElementsNestedTooDeeplyAreUnreadableWithoutRecursing)
    {
        // No element is ever closed, so the depth grows with each pass, to 100001 open elements in
        // about a million bytes.
        std::string deep = "<SearchFilter>";
        for (int i = 0; i < 100000; ++i)
        {
            deep += "<Criteria>";
        }
        const auto read = [&deep]
        {
            SearchFilter filter;
            return ReadSearchFilter(VQStd::string_view(deep.data(), deep.size()), filter);
        };
        // The exit assertion runs the read in a child process, where exhausting the stack fails
        // this test instead of ending the whole run. The child's result is lost, hence the second
        // read below, reached once the first has survived.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { read(); }), testing::ExitedWithCode(0), "") << "the stack ran out";
        EXPECT_EQ(read(), SearchFilterReadResult::Unreadable);
    }
} // namespace

/*
 * Checks a string type that keeps its text in its own storage up to a fixed capacity, here mostly
 * 1024 or 8 characters. An operation whose result would not fit is refused whole: the text stays
 * as it was, or a new string stays empty, and the refusal is reported as an assert. A
 * RecordingTrace object gathers those reports in order, so a test creates or clears it before the
 * call whose reports it compares. Where edits should equal the standard string's, std::string
 * computes the expected text.
 */
#include "Common/DecimalCommaLocale.h"
#include "Common/RecordingTrace.h"

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/fixed_string.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <unordered_set>

namespace
{
    using Fixed = VQStd::fixed_string<1024>;
    using Small = VQStd::fixed_string<8>;

    // The size named is that of the whole refused result, not of the excess: 1000 characters plus
    // 30 report 1030.
    const std::string CapacityMessage(size_t newSize, size_t capacity = 1024)
    {
        return "New string size of " + std::to_string(newSize) + " cannot fit in a fixed_string of size " + std::to_string(capacity);
    }
    const std::string SizeTypeMessage = "New size of fixed_string would be larger than can be represented in internal size_type with size 16";

    // The overloads return different numbers so that a test sees which one was chosen. An
    // ambiguous call would not compile, so building the test is already part of the check.
    int Pick(std::string_view) { return 1; }
    int Pick(const Small&) { return 2; }
    int PickString(std::string_view) { return 1; }
    int PickString(const VQStd::string&) { return 2; }

    TEST(FixedString, ConversionsBetweenStringKindsStayUnambiguous)
    {
        // Views convert to the owning strings only explicitly, as for the standard string.
        EXPECT_EQ(Pick(VQStd::string("text")), 1);
        EXPECT_EQ(Pick(Small("text")), 2);
        // The conversion from Small to VQStd::string must stay explicit: were it implicit, both
        // overloads would need a user-defined conversion and the call would be ambiguous.
        EXPECT_EQ(PickString(Small("text")), 1);
        EXPECT_EQ(PickString(VQStd::string("text")), 2);
        const Small fromStd = std::string("std");
        const VQStd::string fromFixed(Small("fixed"));
        EXPECT_EQ(fromStd, "std");
        EXPECT_EQ(fromFixed, "fixed");
    }

    TEST(FixedString, HoldsItsTextInsideAndNeverAllocates)
    {
        static_assert(Fixed::capacity() == 1024 && Fixed::max_size() == 1024);
        const VQ::u64 before = VQ::AllocatorInstance<VQ::SystemAllocator>::Get().NumAllocatedBytes();
        Fixed text(std::string(1024, 'f'));
        EXPECT_EQ(text.size(), 1024u);
        // The terminator comes on top of the capacity: a full string still ends in a zero at index
        // 1024.
        EXPECT_EQ(text.c_str()[1024], '\0');
        const auto* object = reinterpret_cast<const char*>(&text);
        EXPECT_TRUE(text.data() >= object && text.data() < object + sizeof(text));
        EXPECT_EQ(VQ::AllocatorInstance<VQ::SystemAllocator>::Get().NumAllocatedBytes(), before);
    }

    TEST(FixedString, AppendBeyondCapacityReportsBothMessagesAndKeepsTheText)
    {
        VqTest::RecordingTrace trace;
        Fixed text(1000, 'a');
        text.append(std::string(30, 'b').c_str());
        // Appending through a character pointer reports twice, in this order; push_back below
        // reports only the capacity.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ SizeTypeMessage, CapacityMessage(1030) }));
        EXPECT_EQ(text, Fixed(1000, 'a'));

        trace.Clear();
        Fixed full(1024, 'x');
        full.push_back('y');
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ CapacityMessage(1025) });
        EXPECT_EQ(full.size(), 1024u);
        EXPECT_EQ(full.back(), 'x');
    }

    TEST(FixedString, EveryGrowingOperationIsRefusedWhenTheResultDoesNotFit)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(Small&)> m_call;
            size_t m_reportedSize;
        };
        // The start text has five characters and the capacity is eight, so the sizes are 5 + 4 = 9
        // for insert and append and 5 - 1 + 5 = 9 for replace. The size_t casts keep a literal 0
        // from also being read as a null pointer.
        const Case cases[] = {
            { "assign", [](Small& s) { s.assign("123456789"); }, 9 },
            { "assign count", [](Small& s) { s.assign(9, 'z'); }, 9 },
            { "insert", [](Small& s) { s.insert(1, "zzzz"); }, 9 },
            { "insert count", [](Small& s) { s.insert(size_t(0), size_t(4), 'z'); }, 9 },
            { "replace", [](Small& s) { s.replace(0, 1, "zzzzz"); }, 9 },
            { "replace count", [](Small& s) { s.replace(0, 1, 5, 'z'); }, 9 },
            { "resize", [](Small& s) { s.resize(12); }, 12 },
            { "resize_no_construct", [](Small& s) { s.resize_no_construct(9); }, 9 },
            { "reserve", [](Small& s) { s.reserve(9); }, 9 },
            { "append count", [](Small& s) { s.append(4, 'z'); }, 9 },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            Small text("abcde");
            c.m_call(text);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ CapacityMessage(c.m_reportedSize, 8) }) << c.m_name;
            EXPECT_EQ(text, "abcde") << c.m_name;
        }

        VqTest::RecordingTrace trace;
        // A constructor has no earlier text to keep, so the refusal leaves an empty string, not
        // the first eight characters.
        const Small tooLong("123456789");
        EXPECT_TRUE(tooLong.empty());
        Small text("abc");
        text.append(70000, 'z');
        EXPECT_EQ(trace.Asserts().back(), "result is too long");
        EXPECT_EQ(text, "abc");
    }

    // A range read through iterators that are no character pointers (a list, reverse iterators) is taken whole or
    // not at all, as a text is: its first characters must not pass for the whole range.
    TEST(FixedString, AnIteratorRangeThatDoesNotFitIsRefusedWhole)
    {
        const std::list<char> nine = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
        // Six characters make nine with "abc" and exactly eight with "ab": one over the capacity,
        // and just at it.
        const std::string six = "uvwxyz";
        struct Case
        {
            const char* m_name;
            std::function<void(Small&)> m_call;
            const char* m_before;
            std::vector<std::string> m_asserts;
        };
        const Case cases[] = {
            { "construct", [&](Small& s) { s = Small(nine.begin(), nine.end()); }, "", { SizeTypeMessage, CapacityMessage(9, 8) } },
            { "append to empty", [&](Small& s) { s.append(nine.begin(), nine.end()); }, "", { SizeTypeMessage, CapacityMessage(9, 8) } },
            { "append", [&](Small& s) { s.append(six.rbegin(), six.rend()); }, "abc", { SizeTypeMessage, CapacityMessage(9, 8) } },
            { "assign", [&](Small& s) { s.assign(nine.begin(), nine.end()); }, "abc", { SizeTypeMessage, CapacityMessage(9, 8) } },
        };
        for (const Case& c : cases)
        {
            Small text(c.m_before);
            VqTest::RecordingTrace trace;
            c.m_call(text);
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_name;
            EXPECT_EQ(text, c.m_before) << c.m_name;
        }
        // What fits is taken.
        Small text("ab");
        text.append(six.rbegin(), six.rend());
        EXPECT_EQ(text, "abzyxwvu");
        EXPECT_EQ(Small(nine.begin(), std::next(nine.begin(), 8)), "12345678");
    }

    TEST(FixedString, EditsMatchTheStandardStringIncludingSelfSources)
    {
        // Position 10 is the end of the ten-character seed: nothing is left to remove there, so
        // the replacement becomes a plain append.
        for (size_t pos = 0; pos <= 10; pos += 2)
        {
            for (size_t src = 0; src < 10; ++src)
            {
                for (size_t count = 0; src + count <= 10; count += 3)
                {
                    const std::string seed = "abcdefghij";
                    std::string expected = seed;
                    expected.replace(pos, 1, seed, src, count);
                    Fixed actual(seed);
                    // The source points into the string being edited, so its characters must be
                    // read before the edit overwrites or shifts them. With pos 0, src 2 and count
                    // 3 the result is "cdebcdefghij". The expected value reads from the separate
                    // seed and has no such overlap.
                    actual.replace(pos, 1, actual.data() + src, count);
                    ASSERT_EQ(std::string_view(actual), expected) << pos << ' ' << src << ' ' << count;
                }
            }
        }
        Fixed inserted("abcdef");
        // The source, indexes 1 to 3, lies across the insertion point 2: "ab" + "bcd" + "cdef".
        inserted.insert(2, inserted, 1, 3);
        EXPECT_EQ(inserted, "abbcdcdef");
        Fixed assigned("abcdefg");
        assigned.assign(assigned, 2, 3);
        EXPECT_EQ(assigned, "cde");
        assigned.erase(assigned.begin());
        assigned += "xy";
        assigned.pop_back();
        EXPECT_EQ(assigned, "dex");
    }

    TEST(FixedString, MoveEmptiesTheSourceAndSwapExchanges)
    {
        Fixed source("moved text");
        // Text held inside the object cannot change hands as a block, so a move has to copy it;
        // the source must still end up empty and terminated.
        Fixed target(std::move(source));
        EXPECT_EQ(target, "moved text");
        EXPECT_TRUE(source.empty());
        EXPECT_EQ(source.c_str()[0], '\0');
        Fixed other("other");
        target.swap(other);
        EXPECT_EQ(target, "other");
        EXPECT_EQ(other, "moved text");
    }

    TEST(FixedString, SearchesAndComparisonsFollowTheStringRules)
    {
        const Fixed abc("abc");
        EXPECT_EQ(abc.find("", 3), 3u);
        // An empty needle is found at any position up to the size, 3 in "abc", but position 3 lies
        // past the end of "ab".
        EXPECT_EQ(Fixed("ab").find("", 3), Fixed::npos);
        EXPECT_EQ(abc.rfind("", 10), 3u);
        // Here the rules part from std::string, which would return 0.
        EXPECT_EQ(Fixed().rfind(""), Fixed::npos);
        EXPECT_EQ(abc.find_last_of("c", 3), 2u);
        EXPECT_EQ(abc.find_last_not_of("x", 3), 2u);
        // With an empty set the start position comes back even past the end, where std::string
        // returns npos.
        EXPECT_EQ(abc.find_first_not_of("", 7), 7u);
        EXPECT_TRUE(abc.contains("") && abc.contains('b') && abc.contains(Fixed("bc")) && !abc.contains("cb"));
        EXPECT_TRUE(abc.starts_with(static_cast<const char*>(nullptr)) && abc.ends_with("bc"));
        EXPECT_FALSE(Fixed().ends_with('a'));

        EXPECT_TRUE(abc == VQStd::fixed_string<16>("abc"));
        EXPECT_TRUE(abc == VQStd::string("abc") && abc == std::string_view("abc") && abc == "abc" && abc < "abd");
        EXPECT_EQ(abc.compare(1, 2, "bc"), 0);
        EXPECT_EQ(abc + "def" + 'g', "abcdefg");
        EXPECT_EQ(abc.substr(1), "bc");
        // The lookup uses another object with the same text, so the hash has to depend on the
        // characters and not on the address.
        std::unordered_set<Fixed> set{ abc };
        EXPECT_EQ(set.count(Fixed("abc")), 1u);
        EXPECT_EQ(std::string(abc), "abc");
    }

    TEST(FixedString, OffsetAndEmptyReports)
    {
        VqTest::RecordingTrace trace;
        Fixed text("abc");
        text.erase(4);
        text.insert(5, "x");
        (void)text.at(3);
        text.append(Fixed("xy"), 3);
        text.insert(0, Fixed("xy"), 3);
        Fixed empty;
        (void)empty.front();
        (void)empty.back();
        // Seven calls, seven messages, in call order. The endings differ by operation, plain, with
        // '!' or with "(s)", so the texts must match to the letter. at(3) is refused since 3 is
        // the size, and the source "xy" has no offset 3.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid offset", "Invalid offset", "Invalid offset", "Invalid offset!",
                                       "Invalid offset(s)", "VQStd::fixed_string::front - string is empty!",
                                       "VQStd::fixed_string::back - string is empty!" }));
        EXPECT_EQ(text, "abc");
    }

    // Formatted under a host's decimal-comma locale, a number still has a point, in the narrow and the wide form.
    TEST(FixedString, FormatDoesNotFollowADecimalCommaLocale)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        // Without an active comma locale the checks below would pass without proving anything, so
        // the test stops here with the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        EXPECT_EQ(Fixed::format("%.1f", 1.5), "1.5");
        using Wide = VQStd::basic_fixed_string<wchar_t, 1024>;
        EXPECT_TRUE(Wide::format(L"%.1f", 1.5) == L"1.5");
    }

    TEST(FixedString, FormatFitsOrGivesAnEmptyString)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Fixed::format("%s=%d", "answer", 42), "answer=42");
        EXPECT_TRUE(Fixed::format("").empty());
        EXPECT_TRUE(trace.Asserts().empty());

        // Zero padding to a width of 1500 overshoots 1024. The output is dropped whole, not cut to
        // the capacity.
        const Fixed tooLong = Fixed::format("%01500d", 1);
        EXPECT_TRUE(tooLong.empty());
        ASSERT_EQ(trace.Asserts().size(), 2u);
        EXPECT_EQ(trace.Asserts()[0], CapacityMessage(1500));
        EXPECT_EQ(trace.Asserts()[1], "vqvsnprintf failed to print all bytes! Format string: \"%01500d\", bytesPrinted=1500/1500");

        EXPECT_EQ(VQStd::fixed_wstring<1024>::format(L"%d-%ls", 3, L"w"), VQStd::fixed_wstring<1024>(L"3-w"));
        trace.Clear();
        EXPECT_TRUE(VQStd::fixed_wstring<4>::format(L"%ls", L"toolong").empty());
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ SizeTypeMessage, CapacityMessage(7, 4) }));
    }
} // namespace

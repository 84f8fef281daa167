/*
 * Checks the growable string, which keeps short texts inside the object and longer ones in a block
 * from the system allocator. Capacities, the allocator's byte counter and data pointers show which
 * form is in use and when a block is taken, kept, handed over or returned. Editing results are
 * compared with std::string given the same steps, and wrong calls are expected to report an assert
 * and leave the text alone. The counter is shared, so tests compare it with an earlier reading.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <functional>
#include <string>
#include <unordered_set>

namespace StringTests
{
    using VQStd::string;
    constexpr size_t npos = string::npos;

    // True while the text lies in the object's own bytes, the short form; a long text has its data
    // pointer elsewhere.
    bool StoredInside(const string& text)
    {
        const auto* object = reinterpret_cast<const char*>(&text);
        return text.data() >= object && text.data() < object + sizeof(string);
    }

    VQ::u64 SystemBytes()
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().NumAllocatedBytes();
    }

    TEST(String, ShortFormHoldsTwentyTwoCharacters)
    {
        static_assert(sizeof(string) == 24);
        string empty;
        // The last of the 24 bytes is 0x80 in an empty string. Up to 22 characters and their
        // terminator need 23 bytes, which leaves one of the 24 over.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&empty)[23], 0x80);
        EXPECT_EQ(empty.c_str()[0], '\0');

        string text(22, 'x');
        EXPECT_EQ(text.capacity(), 22u);
        EXPECT_TRUE(StoredInside(text));
        EXPECT_EQ(text.c_str(), text.data());
        EXPECT_EQ(text.data()[22], '\0');
        text.push_back('y');
        // The 23rd character forces a block, and the capacity grows by half: 22 * 3 / 2 = 33.
        EXPECT_EQ(text.capacity(), 33u);
        EXPECT_FALSE(StoredInside(text));
        EXPECT_EQ(text, string(22, 'x') + "y");
    }

    TEST(String, GrowthIsGeometricAndNeverShrinks)
    {
        string text;
        std::vector<size_t> capacities{ text.capacity() };
        for (int i = 0; i < 200; ++i)
        {
            text.push_back(static_cast<char>('a' + i % 26));
            if (text.capacity() != capacities.back())
            {
                capacities.push_back(text.capacity());
            }
        }
        // Each step is one and a half times the last, rounded down: 33 gives 49, 49 gives 73. The
        // 244 are enough for 200 characters.
        EXPECT_EQ(capacities, (std::vector<size_t>{ 22, 33, 49, 73, 109, 163, 244 }));
        EXPECT_EQ(text.data()[200], '\0');
        EXPECT_EQ(text[199], static_cast<char>('a' + 199 % 26));

        string reserved;
        reserved.reserve(100);
        // An explicit reserve lands elsewhere than growth by half: 100 characters and a terminator
        // need 101 bytes, the next multiple of 16 is 112, and 111 stay usable.
        EXPECT_EQ(reserved.capacity(), 111u);
        const char* block = reserved.data();
        // Requests below the capacity, of zero and equal to it must neither shrink nor move the
        // block.
        for (size_t request : { size_t(5), size_t(0), size_t(111) })
        {
            reserved.reserve(request);
            EXPECT_EQ(reserved.capacity(), 111u);
            EXPECT_EQ(reserved.data(), block);
        }
        reserved.assign(50, 'q');
        reserved.clear();
        reserved.resize(3);
        EXPECT_EQ(reserved.capacity(), 111u);
        EXPECT_EQ(reserved.data(), block);
        EXPECT_EQ(reserved.size(), 3u);
        EXPECT_EQ(std::memcmp(reserved.c_str(), "\0\0\0", 4), 0);

        reserved.assign("now a text of forty characters, exactly.");
        reserved.shrink_to_fit();
        // Forty characters and the terminator round up to 48 bytes, hence 47.
        EXPECT_EQ(reserved.capacity(), 47u);
        EXPECT_EQ(reserved, "now a text of forty characters, exactly.");
        reserved.resize(5);
        reserved.shrink_to_fit();
        // Five characters fit into the object, so shrinking leaves the block and returns to the
        // short form.
        EXPECT_EQ(reserved.capacity(), 22u);
        EXPECT_TRUE(StoredInside(reserved));
        EXPECT_EQ(reserved, "now a");
    }

    TEST(String, BlocksComeFromTheSystemAllocatorAndGoBack)
    {
        const VQ::u64 before = SystemBytes();
        VQ::u64 usable = 0;
        {
            string text(100, 'z');
            EXPECT_EQ(text.capacity(), 111u);
            // The C library may hand out more than the 112 bytes needed, and the counter goes by
            // the real size, so the test asks for it instead of assuming 112.
            usable = malloc_usable_size(text.data());
            EXPECT_EQ(SystemBytes(), before + usable);
        }
        // The block goes back, with its size (capacity + 1); the system allocator
        // takes off the usable size it counted the block with.
        EXPECT_EQ(SystemBytes(), before);
    }

    TEST(String, MoveTakesTheBlockAndLeavesTheSourceShortAndEmpty)
    {
        string source(40, 'm');
        const char* block = source.data();
        // Read after the source has its block, so that an equal counter afterwards shows that the
        // move took no further one.
        const VQ::u64 before = SystemBytes();
        string target(std::move(source));
        EXPECT_EQ(SystemBytes(), before);
        EXPECT_EQ(target.data(), block);
        EXPECT_EQ(target, string(40, 'm'));
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(StoredInside(source));
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&source)[23], 0x80);

        string shortSource("tiny");
        // The target still owns a long block here and has to change to the short form.
        target = std::move(shortSource);
        EXPECT_EQ(target, "tiny");
        EXPECT_TRUE(StoredInside(target));
        EXPECT_TRUE(shortSource.empty());
        // Moving a string onto itself must not empty it the way an ordinary move empties its
        // source.
        target = std::move(target);
        EXPECT_EQ(target, "tiny");

        string a("first that is long enough to allocate"), b("second");
        a.swap(b);
        EXPECT_EQ(a, "second");
        EXPECT_EQ(b, "first that is long enough to allocate");
    }

    struct FindCase
    {
        const char* m_name;
        std::function<size_t()> m_call;
        size_t m_expected;
    };

    TEST(String, FindFamilyEdgeRules)
    {
        const string abc("abc"), ab("ab"), empty;
        const string text("abcabcab");
        // In "abcabcab" the pair "ab" starts at 0, 3 and 6. For rfind the position limits where a
        // hit may start: from 5 the hit at 6 is out and 3 wins, from 2 only 0 is left. On an empty
        // string rfind finds no empty needle, and find_first_not_of with an empty set returns 7
        // though the text ends at 3; std::string would give 0 and npos.
        const FindCase cases[] = {
            { "find empty at 3 in abc", [&] { return abc.find("", 3); }, 3 },
            { "find empty at 3 in ab", [&] { return ab.find("", 3); }, npos },
            { "find longer needle", [&] { return ab.find("abc"); }, npos },
            { "find from position", [&] { return text.find("ab", 1); }, 3 },
            { "find last candidate", [&] { return text.find("cab"); }, 2 },
            { "find char", [&] { return text.find('c', 3); }, 5 },
            { "find missing", [&] { return text.find("abd"); }, npos },
            { "rfind empty on empty", [&] { return empty.rfind(""); }, npos },
            { "rfind empty from 10 in abc", [&] { return abc.rfind("", 10); }, 3 },
            { "rfind", [&] { return text.rfind("abc"); }, 3 },
            { "rfind before position", [&] { return text.rfind("ab", 5); }, 3 },
            { "rfind at 0", [&] { return text.rfind("ab", 2); }, 0 },
            { "find_first_of", [&] { return text.find_first_of("xc"); }, 2 },
            { "find_first_of empty set", [&] { return text.find_first_of(""); }, npos },
            { "find_last_of from 3", [&] { return abc.find_last_of("c", 3); }, 2 },
            { "find_last_of from 1", [&] { return abc.find_last_of("c", 1); }, npos },
            { "find_last_of on empty", [&] { return empty.find_last_of("a"); }, npos },
            { "find_last_not_of from 3", [&] { return abc.find_last_not_of("x", 3); }, 2 },
            { "find_last_not_of empty set", [&] { return abc.find_last_not_of("", 7); }, 2 },
            { "find_last_not_of all in set", [&] { return abc.find_last_not_of("abc"); }, npos },
            { "find_first_not_of empty set", [&] { return abc.find_first_not_of("", 7); }, 7 },
            { "find_first_not_of", [&] { return text.find_first_not_of("ab"); }, 2 },
            { "find_first_not_of on empty", [&] { return empty.find_first_not_of("a"); }, npos },
        };
        for (const FindCase& c : cases)
        {
            EXPECT_EQ(c.m_call(), c.m_expected) << c.m_name;
        }
        EXPECT_TRUE(text.contains('c'));
        EXPECT_FALSE(text.contains('z'));
        EXPECT_TRUE(text.contains("bca"));
    }

    TEST(String, SourcesInsideTheStringItself)
    {
        string assigned("abcdefg");
        assigned.assign(assigned, 2, 3);
        EXPECT_EQ(assigned, "cde");

        string appended("abc");
        appended.append(appended.data() + 1, 2);
        EXPECT_EQ(appended, "abcbc");

        string inserted("abcdef");
        inserted.insert(2, inserted, 1, 3);
        EXPECT_EQ(inserted, "abbcdcdef");

        // A range of its own characters that is not a pointer range, appended while the string grows:
        // from the short form into a block, and from one block into a larger one.
        for (const std::string& seed : { std::string("abcdefghijklmnopqrst"), std::string(100, 'x') + "yz" })
        {
            string mirrored(seed.data(), seed.size());
            // 20 characters become 40 and outgrow the short form's 22; 102 become 204. The
            // iterators point into the old storage, so it must be read before it is given up or
            // overwritten.
            mirrored.append(mirrored.rbegin(), mirrored.rend());
            EXPECT_EQ(std::string_view(mirrored), seed + std::string(seed.rbegin(), seed.rend()));
        }
        VQStd::wstring wide(L"abcdefghijklmnop");
        wide.append(wide.rbegin(), wide.rend());
        EXPECT_EQ(std::wstring_view(wide.data(), wide.size()), L"abcdefghijklmnopponmlkjihgfedcba");
    }

    // Every replacement of a range by a range of the same text must give what the
    // standard string gives, both in place and when the string has to grow.
    TEST(String, SelfReplacementMatchesTheStandardString)
    {
        // The ten-character seed never gets beyond 19 characters, which the short form can hold,
        // while the one with 36 can double to 72 and so covers growth.
        for (const std::string& seed : { std::string("abcdefghij"), std::string("0123456789abcdefghijklmnopqrstuvwxyz") })
        {
            const size_t n = seed.size();
            for (size_t pos = 0; pos <= n; pos += 3)
            {
                for (size_t count = 0; pos + count <= n; count += 2)
                {
                    for (size_t src = 0; src < n; src += 2)
                    {
                        for (size_t srcCount = 0; src + srcCount <= n; srcCount += 3)
                        {
                            std::string expected = seed;
                            expected.replace(pos, count, seed, src, srcCount);
                            string actual(seed.data(), seed.size());
                            // The source pointer aims into the text under edit; the expected value
                            // takes its source from the separate seed and is free of the overlap.
                            actual.replace(pos, count, actual.data() + src, srcCount);
                            ASSERT_EQ(std::string_view(actual), expected) << pos << ' ' << count << ' ' << src << ' ' << srcCount;
                            ASSERT_EQ(actual.c_str()[actual.size()], '\0');
                        }
                    }
                }
            }
        }
    }

    TEST(String, EditingMembersMatchTheStandardString)
    {
        string text("hello world");
        std::string expected("hello world");
        text.insert(5, 3, '!');
        expected.insert(5, 3, '!');
        EXPECT_EQ(std::string_view(text), expected);
        // 14 - 5 + 14 = 23 characters, one more than the short form holds, so this replace also
        // has to grow.
        text.replace(0, 5, "goodbye, cruel");
        expected.replace(0, 5, "goodbye, cruel");
        EXPECT_EQ(std::string_view(text), expected);
        text.replace(text.begin(), text.begin() + 4, 2, '#');
        expected.replace(expected.begin(), expected.begin() + 4, 2, '#');
        EXPECT_EQ(std::string_view(text), expected);
        // Erase returns the position after the removed character. Index 2 of expected names that
        // character only as long as expected has not been edited, so the comparison comes first.
        EXPECT_EQ(*text.erase(text.begin() + 1), expected[2]);
        expected.erase(expected.begin() + 1);
        EXPECT_EQ(*text.insert(text.begin() + 2, { 'x', 'y' }), 'x');
        expected.insert(expected.begin() + 2, { 'x', 'y' });
        text.erase(3, 4);
        expected.erase(3, 4);
        EXPECT_EQ(std::string_view(text), expected);
        text.resize(30, '-');
        expected.resize(30, '-');
        EXPECT_EQ(std::string_view(text), expected);
        text.pop_back();
        expected.pop_back();
        EXPECT_EQ(std::string_view(text), expected);
        EXPECT_EQ(text.substr(2, 5), string(expected.substr(2, 5)));
        EXPECT_EQ(std::string(text.rbegin(), text.rend()), std::string(expected.rbegin(), expected.rend()));

        char buffer[8] = {};
        // Only three characters remain from that position, so three are copied although eight are
        // allowed.
        EXPECT_EQ(text.copy(buffer, 8, text.size() - 3), 3u);
        EXPECT_EQ(std::string(buffer, 3), expected.substr(expected.size() - 3));

        string empty;
        // On an empty string pop_back does nothing, where std::string leaves the behaviour
        // undefined.
        empty.pop_back();
        EXPECT_TRUE(empty.empty());
    }

    TEST(String, ComparisonHashingAndInterop)
    {
        const string a("apple"), b("apricot"), prefix("app");
        // The first difference is at index 2, 'p' against 'r'.
        EXPECT_LT(a.compare(b), 0);
        EXPECT_GT(a.compare(prefix), 0);
        EXPECT_EQ(a.compare(0, 3, prefix), 0);
        EXPECT_EQ(a.compare(1, 2, "pp"), 0);
        EXPECT_TRUE(a < b && b > a && a != b && a == "apple" && "apple" == a && a == std::string_view("apple"));
        EXPECT_TRUE(a.starts_with("app") && a.starts_with('a') && a.ends_with("ple") && a.ends_with('e'));
        EXPECT_TRUE(a.starts_with(static_cast<const char*>(nullptr)) && a.ends_with(std::string_view()));
        EXPECT_FALSE(string().ends_with('x') || string().starts_with('x'));

        const std::string standard("from std");
        string converted = standard;
        EXPECT_EQ(converted, "from std");
        converted += standard;
        EXPECT_EQ(std::string(converted), "from stdfrom std");
        EXPECT_EQ(a + "-" + b + '!', "apple-apricot!");
        EXPECT_EQ("<" + a, "<apple");

        std::unordered_set<string> set{ a, b };
        EXPECT_EQ(set.count(string("apple")), 1u);
        // The same hash as for a string_view lets both kinds of string agree on equal texts.
        EXPECT_EQ(std::hash<string>()(a), std::hash<std::string_view>()("apple"));
    }

    TEST(String, ReportsAndLeavesTheTextAlone)
    {
        struct ErrorCase
        {
            const char* m_message;
            std::function<void(string&)> m_call;
        };
        // The text has five characters, so 5 is already out of range for at and for this replace,
        // and the offset 3 lies beyond the two characters of "ab". The messages differ in small
        // details such as '!' and are compared exactly. Oversized requests must be refused before
        // the text is touched.
        const ErrorCase cases[] = {
            { "Invalid offset", [](string& s) { s.erase(6); } },
            { "Invalid offset", [](string& s) { s.insert(9, "x"); } },
            { "Invalid offset", [](string& s) { s.replace(9, 1, "x"); } },
            { "Invalid offset", [](string& s) { s.replace(5, 0, 2, 'x'); } },
            { "Invalid offset", [](string& s) { s.assign(string("ab"), 3); } },
            { "Invalid offset", [](string& s) { (void)s.at(5); } },
            { "Invalid offset", [](string& s) { (void)s[7]; } },
            { "Invalid offset!", [](string& s) { s.append(string("ab"), 3, 1); } },
            { "Invalid offset(s)", [](string& s) { s.insert(0, string("ab"), 3, 1); } },
            { "result is too long", [](string& s) { s.append(string::max_size(), 'x'); } },
            { "result is too long!", [](string& s) { s.append("x", string::max_size()); } },
            { "Result is too long", [](string& s) { s.insert(size_t(0), string::max_size(), 'x'); } },
            { "Invalid input!", [](string& s) { s.append(static_cast<const char*>(nullptr), 3); } },
            { "VQStd::string allocation failed!", [](string& s) { s.assign(size_t(1) << 62, 'x'); } },
            { "VQStd::string allocation failed!", [](string& s) { s.reserve(string::max_size() + 1); } },
        };
        for (const ErrorCase& c : cases)
        {
            VqTest::RecordingTrace trace;
            string text("12345");
            c.m_call(text);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.m_message }) << c.m_message;
            EXPECT_EQ(text, "12345") << c.m_message;
        }

        VqTest::RecordingTrace trace;
        string empty;
        (void)empty.front();
        (void)empty.back();
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "VQStd::string::front - string is empty!", "VQStd::string::back - string is empty!" }));
        const string fromView(std::string_view("abc"), 4, 1);
        EXPECT_TRUE(fromView.empty());
        EXPECT_EQ(trace.Asserts().back(), "Cannot create substring where position is larger than size");
    }

    TEST(String, IteratorValidationAndLeaking)
    {
        string text("abc");
        // The result is 3 for a position that holds a character, 1 for the end and 0 for a
        // position outside on either side.
        EXPECT_EQ(text.validate_iterator(text.begin()), 3);
        EXPECT_EQ(text.validate_iterator(text.end()), 1);
        EXPECT_EQ(text.validate_iterator(text.end() + 1), 0);
        EXPECT_EQ(text.validate_iterator(text.begin() - 1), 0);
        EXPECT_TRUE(text.validate());

        string owner(50, 'L');
        // Taken before the reset, since afterwards the string no longer refers to the block and
        // the test has to free it.
        char* block = owner.data();
        owner.leak_and_reset();
        EXPECT_TRUE(owner.empty());
        EXPECT_TRUE(StoredInside(owner));
        EXPECT_EQ(std::string(block, 50), std::string(50, 'L'));
        VQStd::allocator().deallocate(block, 0, 1); // unsized keeps the counter exact
    }

    TEST(String, FormatPrintsAnyLength)
    {
        EXPECT_TRUE(string::format("").empty());
        EXPECT_EQ(string::format("%d-%s-%.2f", 42, "x", 1.5), "42-x-1.50");
        // Five characters plus a number padded to 300 make 305, far beyond the short form, and the
        // zero padding leaves the 7 last.
        const string longText = string::format("%s|%0300d", "long", 7);
        EXPECT_EQ(longText.size(), 305u);
        EXPECT_EQ(longText.substr(0, 5), "long|");
        EXPECT_EQ(longText.back(), '7');
        EXPECT_EQ(VQStd::wstring::format(L"%d:%ls", 5, L"wide"), VQStd::wstring(L"5:wide"));
    }

    TEST(WideString, ShortCapacityIsFourAndLongerTextsGrow)
    {
        VQStd::wstring text(L"abcd");
        EXPECT_EQ(text.capacity(), 4u);
        EXPECT_EQ(VQStd::wstring::max_size(), 2147483648u);
        // Four characters plus 30 pass the short capacity; the exact new capacity is left open
        // below.
        for (int i = 0; i < 30; ++i)
        {
            text.push_back(L'e');
        }
        EXPECT_EQ(text.size(), 34u);
        EXPECT_GE(text.capacity(), 34u);
        EXPECT_EQ(text.find(L"de"), 3u);
        EXPECT_EQ(text.c_str()[34], L'\0');
    }
} // namespace StringTests

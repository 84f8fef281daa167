/*
 * Checks three parts of the file IO layer: wildcard matching of file names, conversion between C
 * seek numbers and SeekType, and the process-wide slots holding the installed file IO. The
 * matching and conversion tests are plain calls with no setup beyond a locale guard. The slots are
 * global state, so the last test requires an empty one on entry and leaves both null for whatever
 * runs next.
 */
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VQ::IO::FileIOBase;

    TEST(FileIOBase, NameMatchesFilter)
    {
        struct Case
        {
            const char* m_name;
            const char* m_filter;
            bool m_matches;
        };
        // A question mark takes exactly one character, so "?.txt" accepts "a.txt" but not
        // "ab.txt". A star takes any run, even an empty one, so "a*c*" accepts "abc", while "a*c"
        // refuses "abcd" because the filter must cover the whole name.
        const Case cases[] = {
            { "Readme.TXT", "*.txt", true }, { "a.txt", "?.txt", true }, { "ab.txt", "?.txt", false }, { "", "*", true },
            { "x", "", false }, { "", "", true }, { "abc", "a*c*", true }, { "abcd", "a*c", false }, { "abc", "***", true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::IO::NameMatchesFilter(c.m_name, c.m_filter), c.m_matches) << c.m_name << " / " << c.m_filter;
        }
    }

    // A host that adopted a Turkish user's locale keeps 'I' as 'I' under the C library's tolower: a filter must still
    // match the file names it matches under any other locale, and fold no byte beyond ASCII.
    TEST(FileIOBase, NameMatchesFilterFoldsOnlyAToZWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        EXPECT_TRUE(VQ::IO::NameMatchesFilter("Icon.png", "icon.*"));
        EXPECT_TRUE(VQ::IO::NameMatchesFilter("icon.png", "ICON.PNG"));
        // Passing true as the third argument makes case count, so the pair accepted just above is
        // refused.
        EXPECT_FALSE(VQ::IO::NameMatchesFilter("icon.png", "ICON.PNG", true));
        EXPECT_FALSE(VQ::IO::NameMatchesFilter("b\xe4r", "b\xc4r")) << "bytes beyond ASCII are kept";
    }

    TEST(FileIOBase, SeekModeConversions)
    {
        // 7 is none of the C seek modes and falls back to the start.
        EXPECT_EQ(VQ::IO::GetSeekTypeFromFSeekMode(7), VQ::IO::SeekType::SeekFromStart);
        EXPECT_EQ(VQ::IO::GetSeekTypeFromFSeekMode(2), VQ::IO::SeekType::SeekFromEnd);
        EXPECT_EQ(VQ::IO::GetFSeekModeFromSeekType(VQ::IO::SeekType::SeekFromCurrent), 1);
    }

    TEST(FileIOBase, InstanceSlots)
    {
        ASSERT_EQ(FileIOBase::GetInstance(), nullptr) << "another test left an instance installed";
        VqTest::RecordingTrace trace;
        VQ::IO::LocalFileIO first;
        VQ::IO::LocalFileIO second;
        FileIOBase::SetInstance(&first);
        EXPECT_EQ(FileIOBase::GetInstance(), &first);

        FileIOBase::SetInstance(&second);
        EXPECT_EQ(FileIOBase::GetInstance(), &second);
        // Filling the empty slot reported nothing; replacing one live instance by another took
        // effect and reported one error. The same count at the end shows that clearing with null
        // adds none.
        EXPECT_EQ(trace.Errors().size(), 1u);

        FileIOBase::SetDirectInstance(&first);
        EXPECT_EQ(FileIOBase::GetDirectInstance(), &first);
        FileIOBase::SetDirectInstance(nullptr);
        EXPECT_EQ(FileIOBase::GetDirectInstance(), nullptr) << "an empty direct slot does not fall back once it exists";
        FileIOBase::SetInstance(nullptr);
        EXPECT_EQ(FileIOBase::GetInstance(), nullptr);
        EXPECT_EQ(trace.Errors().size(), 1u);
    }
} // namespace

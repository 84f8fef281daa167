/*
 * Dumps a registry as JSON text into a stream and checks the text, the returned success and the
 * traced messages. The fixture merges one small document, and Dump writes a chosen key of it into
 * a collecting stream that can also be told to refuse bytes. Further tests drive the buffering
 * writer directly, and through a large value, to pin down the sizes in which output reaches the
 * stream and what is lost when a write falls short.
 */
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    using VQ::IO::SizeType;
    using Registry = VQ::SettingsRegistryInterface;
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;

    //! Collects what is written; accepts at most m_limit bytes per call and records each call's size.
    class CollectingStream : public VQ::IO::MemoryStream
    {
    public:
        // The base class gets no buffer, because Write is overridden to keep the bytes in m_text.
        CollectingStream()
            : MemoryStream(nullptr, 0)
        {
        }
        // The requested size is recorded before it is clipped, so m_calls shows what the caller
        // tried to write, while the return value tells it how much was taken. With a limit of 1, a
        // call with 3 bytes records 3, stores 1 and returns 1.
        SizeType Write(SizeType bytes, const void* buffer) override
        {
            m_calls.push_back(bytes);
            const SizeType accepted = std::min(bytes, m_limit);
            m_text.append(static_cast<const char*>(buffer), accepted);
            return accepted;
        }
        std::string m_text;
        std::vector<SizeType> m_calls;
        // The largest value the type holds, so by default std::min leaves each request whole.
        SizeType m_limit = ~SizeType(0);
    };

    class SettingsRegistryDump : public ::testing::Test
    {
    protected:
        // Also called from inside a test to restore the document. The merge patch overwrites the
        // values it names but leaves other members alone.
        void SetUp() override
        {
            ASSERT_TRUE(m_registry.MergeSettings(R"({"a": {"b": 5, "secret": "pw", "list": [true, null, 1.5, "t"]}, "n": -3})",
                Registry::Format::JsonMergePatch));
        }
        // Uses a new stream for each call, so texts do not run together. The success flag goes to
        // m_lastResult, which the next call overwrites.
        std::string Dump(VQStd::string_view key, const MergeUtils::DumperSettings& settings = {})
        {
            CollectingStream stream;
            m_lastResult = MergeUtils::DumpSettingsRegistryToStream(m_registry, key, stream, settings);
            return stream.m_text;
        }
        VQ::SettingsRegistryImpl m_registry;
        bool m_lastResult = false;
    };

    TEST_F(SettingsRegistryDump, CompactAndPrettyForms)
    {
        EXPECT_EQ(Dump("/a"), R"({"b":5,"secret":"pw","list":[true,null,1.5,"t"]})");
        EXPECT_TRUE(m_lastResult);
        MergeUtils::DumperSettings pretty;
        pretty.m_prettify = true;
        EXPECT_EQ(Dump("/a/list", pretty), "[\n    true,\n    null,\n    1.5,\n    \"t\"\n]");
        EXPECT_EQ(Dump("/n"), "-3");
    }

    TEST_F(SettingsRegistryDump, ScalarUnderPrefix)
    {
        MergeUtils::DumperSettings settings;
        // Each part of the prefix opens an object around the value, so the scalar 5 becomes
        // {"x":{"y":5}} and not a bare number.
        settings.m_outputPrefix = "/x/y";
        EXPECT_EQ(Dump("/a/b", settings), R"({"x":{"y":5}})");
        EXPECT_TRUE(m_lastResult);
    }

    TEST_F(SettingsRegistryDump, KeyFilterDropsRejectedSubtrees)
    {
        MergeUtils::DumperSettings settings;
        // The filter is given full paths, starting at the root and not at the dumped key.
        // Rejecting "/a/list" drops its four elements with it.
        settings.m_keyFilter = [](VQStd::string_view key) { return key != "/a/secret" && key != "/a/list"; };
        EXPECT_EQ(Dump("/a", settings), R"({"b":5})");
    }

    TEST_F(SettingsRegistryDump, MissingKeyWarnsAndWritesNothing)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Dump("/missing"), "");
        EXPECT_FALSE(m_lastResult);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{"SettingsRegistryMergeUtils: Unable to visit Settings Registry at key /missing."}));
    }

    // JSON has no form for a NaN or an infinity, which code can still set: the dump fails, writes nothing and says
    // which number stopped it, instead of asserting that its containers were left open.
    TEST_F(SettingsRegistryDump, ANumberJsonHasNoFormForFailsTheDumpNamingIt)
    {
        // The place that is set and the key that is dumped are separate, so a bad number can lie
        // below the dumped key as well as be it.
        struct Case
        {
            const char* m_setAt;
            double m_value;
            const char* m_dumped;
            const char* m_warning;
        };
        // The second case dumps the root, whose key is the empty text, so its warning has nothing
        // between "at key " and the colon.
        const Case cases[] = {
            { "/a/gain", std::numeric_limits<double>::quiet_NaN(), "/a",
                "SettingsRegistryMergeUtils: Unable to dump Settings Registry at key /a: the number nan at /a/gain has no JSON form." },
            { "/a/list/1", std::numeric_limits<double>::infinity(), "",
                "SettingsRegistryMergeUtils: Unable to dump Settings Registry at key : the number inf at /a/list/1 has no JSON form." },
            { "/n", -std::numeric_limits<double>::infinity(), "/n",
                "SettingsRegistryMergeUtils: Unable to dump Settings Registry at key /n: the number -inf at /n has no JSON form." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_setAt);
            // Undoes the previous case: removing "/a/list/1" shortens the list and removing "/n"
            // drops the member, and the merge patch puts both back.
            SetUp();
            ASSERT_TRUE(m_registry.Set(c.m_setAt, c.m_value));
            VqTest::RecordingTrace trace;
            EXPECT_EQ(Dump(c.m_dumped), "");
            EXPECT_FALSE(m_lastResult);
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ c.m_warning });
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // SetUp cannot take out "/a/gain", which its document does not name. Left in place,
            // the NaN would also be met by the next case, which dumps the root.
            m_registry.Remove(c.m_setAt);
        }
    }

    TEST_F(SettingsRegistryDump, AStreamThatRefusesBytesIsAFailedDump)
    {
        // A settings file saved onto a full disk must not be reported as saved.
        for (const bool prettify : { false, true })
        {
            // The first limit refuses everything and the second takes only the start of a longer
            // write, so both a zero count and a partial count have to be noticed.
            for (const SizeType limit : { SizeType(0), SizeType(5) })
            {
                VqTest::RecordingTrace trace;
                CollectingStream stream;
                stream.m_limit = limit;
                MergeUtils::DumperSettings settings;
                settings.m_prettify = prettify;
                EXPECT_FALSE(MergeUtils::DumpSettingsRegistryToStream(m_registry, "/a", stream, settings))
                    << "prettify " << prettify << ", limit " << limit;
                EXPECT_EQ(trace.Errors().size(), 1u) << "prettify " << prettify << ", limit " << limit;
            }
        }
        // The same dump onto a stream that takes everything still succeeds.
        CollectingStream whole;
        EXPECT_TRUE(MergeUtils::DumpSettingsRegistryToStream(m_registry, "/a", whole, {}));
    }

    TEST(SettingsRegistryStreamWriter, WritesWholeCachesAndReportsShortWrites)
    {
        VqTest::RecordingTrace trace;
        CollectingStream stream;
        {
            VQ::IO::RapidJSONStreamWriter writer(&stream, 4);
            for (char c : std::string("abcdefghij"))
            {
                writer.Put(c);
            }
            EXPECT_EQ(stream.m_calls, (std::vector<SizeType>{4, 4}));
        }
        EXPECT_EQ(stream.m_calls, (std::vector<SizeType>{4, 4, 2}));
        EXPECT_EQ(stream.m_text, "abcdefghij");
        EXPECT_TRUE(trace.Errors().empty());

        // With a cache of three, "abc" and then "de" are flushed. One byte of each is taken, which
        // leaves "ad" and two errors, for 3 and 2 bytes.
        CollectingStream shortStream;
        shortStream.m_limit = 1;
        {
            VQ::IO::RapidJSONStreamWriter writer(&shortStream, 3);
            for (char c : std::string("abcde"))
            {
                writer.Put(c);
            }
        }
        // No retry: each flush loses what the stream refused.
        EXPECT_EQ(shortStream.m_text, "ad");
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"Serializer: Failed writing 3 byte(s) to stream, wrote only 1 bytes!",
                                      "Serializer: Failed writing 2 byte(s) to stream, wrote only 1 bytes!"}));
    }

    TEST(SettingsRegistryDumpLarge, OutputArrivesInCacheSizedPieces)
    {
        VQ::SettingsRegistryImpl registry;
        // With its two quotes the text is 204802 bytes: a full cache of 131072 and a remainder of
        // 73730, hence two calls.
        const std::string big(200 * 1024, 'q');
        ASSERT_TRUE(registry.Set("/big", VQStd::string_view(big)));
        CollectingStream stream;
        ASSERT_TRUE(MergeUtils::DumpSettingsRegistryToStream(registry, "/big", stream, {}));
        EXPECT_EQ(stream.m_text, "\"" + big + "\"");
        ASSERT_EQ(stream.m_calls.size(), 2u);
        EXPECT_EQ(stream.m_calls[0], 128u * 1024u);
    }
} // namespace

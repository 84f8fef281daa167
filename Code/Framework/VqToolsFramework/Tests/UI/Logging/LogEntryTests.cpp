/*
 * Turns log text into LogEntry objects and checks the fields, times and severities that come out.
 * Context lines collect as named fields, and the next ordinary line closes them into one entry
 * together with its own message and window. Parse runs the parser over a string, and its entries
 * go to Value, Name and AllFields, which turn fields into plain strings for comparison. Other
 * checks build entries by hand through AddField and CopyLineInformation. Fields are found by a CRC
 * key of their name, so several cases turn on letter case and on names whose keys collide.
 */
#include <VqToolsFramework/UI/Logging/LogEntry.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogEntry;
    using VqToolsFramework::Logging::LogLine;

    // The flag is checked with EXPECT, which does not stop the test, so the entries come back even
    // when the parse fails and callers can check what was kept. Passing data and size lets null
    // characters inside the text reach the parser.
    VQStd::vector<LogEntry> Parse(const std::string& text, bool expected)
    {
        VQStd::vector<LogEntry> entries;
        EXPECT_EQ(LogEntry::ParseLog(entries, text.data(), text.size()), expected) << text;
        return entries;
    }

    std::string Value(const LogEntry& entry, const char* name)
    {
        const auto found = entry.GetFields().find(LogEntry::FieldKey(name));
        return found == entry.GetFields().end() ? "<none>" : std::string(found->second.m_value.c_str());
    }

    // Gives the name as stored, not as asked for. Keys ignore letter case, so asking for "a" can
    // return "A".
    std::string Name(const LogEntry& entry, const char* name)
    {
        const auto found = entry.GetFields().find(LogEntry::FieldKey(name));
        return found == entry.GetFields().end() ? "<none>" : std::string(found->second.m_name.c_str());
    }

    TEST(LogEntryTest, AnOrdinaryLineCarriesTheContextBeforeIt)
    {
        // [A] replaces [a], since both names give the same key, and the line's own text replaces
        // the context field "message". That leaves three fields: A, message and window. The second
        // line has only message and window, because the context was used up by the first.
        const auto entries = Parse("C: [a] = 1\nC: [A] = 2\nC: [message] = hidden\n~~1700000000000~~2~~0~~Asset~~W: low\n~~5~~0~~0~~Dbg~~trace", true);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].GetFields().size(), 3u);
        EXPECT_EQ(Value(entries[0], "a"), "2");
        EXPECT_EQ(Name(entries[0], "a"), "A");
        EXPECT_EQ(Value(entries[0], "message"), "low");
        EXPECT_EQ(Value(entries[0], "window"), "Asset");
        EXPECT_EQ(entries[0].GetRecordedTime(), 1700000000000u);
        EXPECT_EQ(entries[0].GetSeverity(), LogEntry::Severity::Warning);
        EXPECT_EQ(entries[1].GetSeverity(), LogEntry::Severity::Message); // debug lines are messages
        EXPECT_EQ(entries[1].GetFields().size(), 2u);

        VQStd::vector<LogEntry> doubled = entries;
        const std::string text = "one line";
        EXPECT_TRUE(LogEntry::ParseLog(doubled, text.data(), text.size()));
        EXPECT_EQ(doubled.size(), 3u); // appended
    }

    TEST(LogEntryTest, ContextLinesAtTheEndMakeOneLastEntry)
    {
        // No ordinary line follows the two context lines, so the end of the text closes them into
        // an entry of their own, with time 0.
        const auto entries = Parse("plain\nC: [k]=v\nC: [x] = y", true);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(Value(entries[1], "k"), ""); // no blanks around "=": the value starts past the text
        EXPECT_EQ(Value(entries[1], "x"), "y");
        EXPECT_EQ(entries[1].GetRecordedTime(), 0u);
        EXPECT_EQ(entries[1].GetSeverity(), LogEntry::Severity::Message);
    }

    TEST(LogEntryTest, BadInput)
    {
        struct Case
        {
            std::string text;
            bool result;
            std::size_t entries;
            // Number of entries for which IsDefault holds. It is 0 in every row: a bad line must
            // not leave an empty entry behind.
            std::size_t defaultEntries;
        };
        // Empty text fails, while text of nothing but line breaks succeeds with no entries. The
        // row of null characters needs its explicit length, because a string built from the bare
        // literal would end at the first null and be empty.
        const Case cases[] = {
            { "", false, 0, 0 },
            { "\n\r\n", true, 0, 0 },
            // A bad context line fails the parse, yet every line keeps what it says.
            { "C: no brackets\nfirst\nC: [k] = v\nsecond", false, 2, 0 },
            { "C: [\nline", false, 1, 0 },
            { "C: [open only\nline", false, 1, 0 },
            { "C: []  = empty key\nline", true, 1, 0 },
            { "~~~~~~~~~~~~", true, 1, 0 },
            { "~~1~~1~~zz~~" + std::string(200, 'w') + "~~m", true, 1, 0 },
            { std::string("\0\0\0", 3), true, 1, 0 },
        };
        for (const Case& c : cases)
        {
            const auto entries = Parse(c.text, c.result);
            EXPECT_EQ(entries.size(), c.entries) << c.text;
            std::size_t defaults = 0;
            for (const LogEntry& entry : entries)
            {
                defaults += entry.IsDefault() ? 1 : 0;
            }
            EXPECT_EQ(defaults, c.defaultEntries) << c.text;
        }
        // An empty callback makes the parse return false even though there is text to read.
        EXPECT_FALSE(LogEntry::ParseLog("x", 1, VQStd::function<void(LogEntry&)>()));
    }

    // One line of a log that cannot be read must not cost the lines after it their message, window, time and fields.
    TEST(LogEntryTest, ABadContextLineLosesOnlyItselfNotTheLinesAfterIt)
    {
        const auto entries = Parse("C: no brackets\n~~7~~3~~0~~Asset~~broken\nC: [k] = v\n~~9~~2~~0~~Net~~slow", false);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(Value(entries[0], "message"), "broken");
        EXPECT_EQ(entries[0].GetSeverity(), LogEntry::Severity::Error);
        EXPECT_EQ(entries[0].GetRecordedTime(), 7u);
        EXPECT_EQ(Value(entries[1], "k"), "v");
        EXPECT_EQ(Value(entries[1], "window"), "Net");
        EXPECT_EQ(entries[1].GetSeverity(), LogEntry::Severity::Warning);
    }

    TEST(LogEntryTest, FieldsAndLineCopies)
    {
        LogEntry entry;
        EXPECT_TRUE(entry.IsDefault());
        // Both names give one key, so the second call replaces the stored name as well as the
        // value.
        entry.AddField(LogEntry::Field("Name", "1"));
        entry.AddField(LogEntry::Field("NAME", "2"));
        EXPECT_EQ(entry.GetFields().size(), 1u);
        EXPECT_EQ(Name(entry, "name"), "NAME");
        entry.RecordTime();
        EXPECT_GT(entry.GetRecordedTime(), 0u);
        entry.Clear();
        EXPECT_TRUE(entry.IsDefault());

        EXPECT_EQ(LogEntry::FieldKey(""), VQ::Crc32(0u));
        EXPECT_TRUE(LogEntry::IsCommonField(LogEntry::FieldKey("Window")));
        EXPECT_TRUE(LogEntry::IsCommonField(LogEntry::s_messageField));
        EXPECT_FALSE(LogEntry::IsCommonField(LogEntry::FieldKey("time")));

        // The trace must exist before the call whose assert it is asked about. The prefix "ctx:"
        // makes the line a context line, for which there is no severity: the copy reports type 4
        // and returns false, yet still takes over time 9 and window "w".
        VqTest::RecordingTrace trace;
        LogEntry copied;
        EXPECT_FALSE(LogEntry::CopyLineInformation(copied, LogLine("ctx: x", "w", LogLine::LogType::Info, 9)));
        EXPECT_TRUE(trace.HasAssert("Unknown log type: 4."));
        EXPECT_EQ(copied.GetRecordedTime(), 9u);
        EXPECT_EQ(copied.GetSeverity(), LogEntry::Severity::Message);
        EXPECT_TRUE(LogEntry::CopyLineInformation(copied, LogLine("E: x", "", LogLine::LogType::Info, 9)));
        EXPECT_EQ(copied.GetSeverity(), LogEntry::Severity::Error);
        EXPECT_EQ(Value(copied, "window"), "w"); // an empty window leaves the field as it was
    }

    // Every field of an entry as "name=value", sorted, whatever keys hold them.
    std::vector<std::string> AllFields(const LogEntry& entry)
    {
        std::vector<std::string> all;
        for (const auto& [key, field] : entry.GetFields())
        {
            all.push_back(std::string(field.m_name.c_str()) + "=" + field.m_value.c_str());
        }
        // Sorting makes the result independent of the order in which the container yields its
        // fields. Capitals sort before small letters, so "PLUMLESS=3" comes ahead of "buckeroo=2".
        std::sort(all.begin(), all.end());
        return all;
    }

    TEST(LogEntryTest, NamesOfTheSameKeyStayTwoFields)
    {
        // "plumless" and "buckeroo" share a CRC-32, as does "note290260zq" with "message": a key is only
        // part of a field's identity, so neither name may take the other's place.
        ASSERT_EQ(LogEntry::FieldKey("plumless"), LogEntry::FieldKey("buckeroo"));
        // If these names ever stopped colliding, the cases below would still pass but prove
        // nothing, so the test ends here in that case.
        ASSERT_EQ(LogEntry::FieldKey("note290260zq"), LogEntry::s_messageField);
        struct Case
        {
            std::string text;
            std::vector<std::string> fields;
        };
        // In the second row PLUMLESS finds and replaces Plumless although buckeroo was added under
        // the same key in between. In the last row the line's text replaces "hidden" in Message
        // and leaves "kept" alone.
        const Case cases[] = {
            { "C: [plumless] = 1\nC: [buckeroo] = 2\nline", { "buckeroo=2", "message=line", "plumless=1", "window=Message" } },
            { "C: [Plumless] = 1\nC: [buckeroo] = 2\nC: [PLUMLESS] = 3\nline", { "PLUMLESS=3", "buckeroo=2", "message=line", "window=Message" } },
            { "C: [note290260zq] = kept\n~~1~~1~~0~~Asset~~said", { "message=said", "note290260zq=kept", "window=Asset" } },
            { "C: [Message] = hidden\nC: [note290260zq] = kept\nsaid", { "message=said", "note290260zq=kept", "window=Message" } },
        };
        for (const Case& c : cases)
        {
            const auto entries = Parse(c.text, true);
            ASSERT_EQ(entries.size(), 1u) << c.text;
            EXPECT_EQ(AllFields(entries[0]), c.fields) << c.text;
        }

        LogEntry entry;
        entry.AddField(LogEntry::Field("plumless", "1"));
        const LogEntry::Field second("buckeroo", "2");
        entry.AddField(second);
        entry.AddField(LogEntry::Field("BUCKEROO", "3"));
        EXPECT_EQ(AllFields(entry), (std::vector<std::string>{ "BUCKEROO=3", "plumless=1" }));
    }
} // namespace

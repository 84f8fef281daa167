/*
 * Small in-memory texts go through the config parser and the text parser, and the entries their
 * callbacks receive are compared with expected lists, together with the success flag and the error
 * text. A helper turns each config entry into one "section|key|value" string, so an expected parse
 * reads as a plain list in input order. Tests that need a seeked stream, a missing callback or the
 * text parser build the stream and settings themselves. Several texts sit right at a limit, such
 * as a line of 4096 characters or a section name one character too long, because the outcome
 * changes there.
 */
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Settings/ConfigParser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::Settings::ConfigParserSettings;
    using VQ::Settings::TextParserSettings;

    // Outcome of one parse. Entries collected before a failure stay in the list, so a test can
    // check both how far the parser came and why it failed. m_error stays empty when the parse
    // succeeds.
    struct ParsedConfig
    {
        std::vector<std::string> m_entries; //!< "section|key|value"
        bool m_ok = false;
        std::string m_error;
    };

    // Parses the text and records what the callback saw. An entry is recorded before its key is
    // looked up in refusedKeys, so refused entries are listed too. The callback captures locals by
    // reference, which works because settings does not outlive this function.
    ParsedConfig ParseConfig(const std::string& text, std::vector<std::string> refusedKeys = {})
    {
        ParsedConfig parsed;
        VQ::IO::MemoryStream stream(text.data(), text.size());
        ConfigParserSettings settings;
        settings.m_parseConfigEntryFunc = [&](const ConfigParserSettings::ConfigEntry& entry)
        {
            // The three parts are copied into an owned string, so the recorded entry does not
            // depend on what the parser does with its buffer after the callback returns.
            parsed.m_entries.push_back(std::string(entry.m_sectionHeader) + "|" + std::string(entry.m_key) + "|" + std::string(entry.m_value));
            return std::find(refusedKeys.begin(), refusedKeys.end(), std::string(entry.m_key)) == refusedKeys.end();
        };
        const auto result = VQ::Settings::ParseConfigFile(stream, settings);
        parsed.m_ok = static_cast<bool>(result);
        if (!result)
        {
            parsed.m_error = std::string(VQStd::string_view(result.GetError()));
        }
        return parsed;
    }

    TEST(ConfigParser, LinesSectionsAndComments)
    {
        // What the lines turn into: "  a=b=c" loses its leading blanks and splits at the first "="
        // into a and "b=c"; "a:b" shows that a colon splits too; "value only" becomes a key with
        // an empty value; "=x" has no key and yields nothing; "key=a;b" ends at the semicolon. The
        // final "last=1" has no line end and is still reported.
        const ParsedConfig parsed = ParseConfig("key = value\r\n  a=b=c\na:b\nvalue only\n=x\n; comment\n# comment\n\n\nkey=a;b\n"
                                                "[ Section ]\n[]\n[sec] ; note\nlast=1");
        // Neither "[]" nor "[sec] ; note" opens a section here. Both arrive as keys with an empty
        // value under the section already open, which is why last=1 is still filed under Section.
        EXPECT_TRUE(parsed.m_ok) << parsed.m_error;
        EXPECT_EQ(parsed.m_entries, (std::vector<std::string>{"|key|value", "|a|b=c", "|a|b", "|value only|", "|key|a", "Section|[]|",
                                        "Section|[sec]|", "Section|last|1"}));
    }

    // A byte-order mark some editors put in front of a UTF-8 file is no part of the first key or section: the
    // entry was filed under a name nobody asks for. Elsewhere the bytes are the text's own.
    TEST(ConfigParser, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine)
    {
        const std::string mark = "\xEF\xBB\xBF";
        struct Case { std::string text; std::vector<std::string> entries; };
        // The same three bytes are dropped at the very start, before a key or a section header,
        // but kept inside a value and at the start of the second line.
        const Case cases[] = {
            { mark + "key = value\nk=" + mark + "v\n", { "|key|value", "|k|" + mark + "v" } },
            { mark + "[Section]\nkey=1", { "Section|key|1" } },
            { "key=1\n" + mark + "second=2", { "|key|1", "|" + mark + "second|2" } },
        };
        for (const Case& c : cases)
        {
            const ParsedConfig parsed = ParseConfig(c.text);
            EXPECT_TRUE(parsed.m_ok) << parsed.m_error;
            EXPECT_EQ(parsed.m_entries, c.entries) << c.text;
        }
    }

    TEST(ConfigParser, FailuresKeepParsingOrStop)
    {
        // A false return from the callback does not end the parse: a is refused, b and c still
        // arrive. With two refusals, the error that remains is that of the last one, c.
        const ParsedConfig refused = ParseConfig("a=1\nb=2\nc=3\n", {"a", "c"});
        EXPECT_EQ(refused.m_entries.size(), 3u);
        EXPECT_EQ(refused.m_error,
            "The ParseConfigEntry callback returned false indicating that the parsing of config entry (key=\"c\", value=\"3\" with section header \"\" has failed)");

        // A line as long as the buffer fits when it is the last; with more data behind it, it does not.
        const std::string longLine(4096, 'k');
        EXPECT_TRUE(ParseConfig(longLine).m_ok);
        // An overlong line does end the parse. The entry a=1 in front of it has already been
        // handed over, while b=2 behind it is not reached.
        const ParsedConfig tooLong = ParseConfig("a=1\n" + longLine + "\nb=2\n");
        EXPECT_FALSE(tooLong.m_ok);
        // rfind with start position 0 can match only at the beginning, so a result of 0 means the
        // error starts with this text; whatever follows it is left open.
        EXPECT_EQ(tooLong.m_error.rfind("The config stream \"\" contains a line which is longer than the max line length of 4096.", 0), 0u);
        EXPECT_EQ(tooLong.m_entries, (std::vector<std::string>{"|a|1"}));

        // Empty input counts as a failure, not as a successful parse with no entries.
        EXPECT_EQ(ParseConfig("").m_error, "Config stream \"\" is empty, nothing to merge\n");
        // The text is valid here; the parse fails because the default settings carry no entry
        // callback.
        VQ::IO::MemoryStream stream("a=1", 3);
        EXPECT_FALSE(VQ::Settings::ParseConfigFile(stream, ConfigParserSettings{}));
    }

    // A section name that does not fit is refused: its keys are not filed under the section before it, where
    // they would be merged over that section's values, and the parse fails naming the cause.
    TEST(ConfigParser, AnOverlongSectionHeaderFailsAndItsKeysAreSkipped)
    {
        // One character over the limit: 256 + 1 = 257, the number the error message quotes. The
        // keys x=2 and y=3 under this header are dropped, then [b] opens a usable section and z=4
        // is reported again, although the parse as a whole still counts as failed.
        const std::string longName(VQ::Settings::MaxSectionHeaderLength + 1, 's');
        const ParsedConfig parsed = ParseConfig("[a]\nx=1\n[" + longName + "]\nx=2\ny=3\n[b]\nz=4\n");
        EXPECT_FALSE(parsed.m_ok);
        EXPECT_EQ(parsed.m_error, "The config stream \"\" has a section header of 257 characters, longer than the max of 256; "
                                  "its entries are skipped.");
        EXPECT_EQ(parsed.m_entries, (std::vector<std::string>{"a|x|1", "b|z|4"}));

        // The other side of the limit: a name of exactly 256 characters is accepted and reported
        // in full.
        const std::string longest(VQ::Settings::MaxSectionHeaderLength, 's');
        const ParsedConfig fits = ParseConfig("[" + longest + "]\nx=2\n");
        EXPECT_TRUE(fits.m_ok) << fits.m_error;
        EXPECT_EQ(fits.m_entries, std::vector<std::string>{longest + "|x|2"});
    }

    TEST(ConfigParser, EntriesSpanningBufferRefills)
    {
        std::string text;
        std::vector<std::string> expected;
        // The 600 lines add up to 15374 bytes, more than three times the 4096 byte buffer, and
        // their varying lengths let refills fall at different places within a line. When index is
        // a multiple of 37 the value is empty, so "key37=" has to arrive as "|key37|".
        for (int index = 0; index < 600; ++index)
        {
            text += "key" + std::to_string(index) + "=" + std::string(static_cast<std::size_t>(index % 37), 'v') + "\n";
            expected.push_back("|key" + std::to_string(index) + "|" + std::string(static_cast<std::size_t>(index % 37), 'v'));
        }
        const ParsedConfig parsed = ParseConfig(text);
        EXPECT_TRUE(parsed.m_ok);
        EXPECT_EQ(parsed.m_entries, expected);
    }

    // A stream that gives fewer bytes than its length (read from part-way through, or a file that shrank) ends
    // where its bytes end: its last line is still handed over, by both parsers.
    TEST(ConfigParser, AStreamThatEndsBeforeItsLengthStillGivesItsLastLine)
    {
        const std::string text = "skipped=0\nkey=value";
        std::vector<std::string> lines;
        ConfigParserSettings config;
        config.m_parseConfigEntryFunc = [&lines](const ConfigParserSettings::ConfigEntry& entry)
        {
            lines.push_back(std::string(entry.m_key) + "=" + std::string(entry.m_value));
            return true;
        };
        VQ::IO::MemoryStream configStream(text.data(), text.size());
        // "skipped=0" and its line end take 10 bytes, so reading starts at "key=value". The stream
        // still has a length of 19 but only 9 bytes left to give, and a parser that waited for all
        // 19 would lose the last line.
        configStream.Seek(10, VQ::IO::GenericStream::SeekMode::Begin);
        EXPECT_TRUE(VQ::Settings::ParseConfigFile(configStream, config));
        EXPECT_EQ(lines, std::vector<std::string>{ "key=value" });

        lines.clear();
        TextParserSettings textSettings;
        textSettings.m_parseTextEntryFunc = [&lines](VQStd::string_view entry)
        {
            lines.emplace_back(entry);
            return true;
        };
        VQ::IO::MemoryStream textStream(text.data(), text.size());
        textStream.Seek(10, VQ::IO::GenericStream::SeekMode::Begin);
        EXPECT_TRUE(VQ::Settings::ParseTextFile(textStream, textSettings));
        EXPECT_EQ(lines, std::vector<std::string>{ "key=value" });
    }

    TEST(TextParser, SplitsAtTheDelimiterWithoutTrimmingTheEnd)
    {
        // By default the text is split at "\n" alone, so "a" keeps its "\r". The empty line is not
        // reported and the blanks in front of "c" are dropped. The callback refuses "b", yet "c"
        // still arrives and the refusal shows up in the result.
        const std::string text = "a\r\nb\n\n  c";
        std::vector<std::string> entries;
        TextParserSettings settings;
        settings.m_parseTextEntryFunc = [&entries](VQStd::string_view entry)
        {
            entries.emplace_back(entry);
            return entry != "b";
        };
        VQ::IO::MemoryStream stream(text.data(), text.size());
        const auto result = VQ::Settings::ParseTextFile(stream, settings);
        EXPECT_EQ(entries, (std::vector<std::string>{"a\r", "b", "c"}));
        ASSERT_FALSE(result);
        EXPECT_EQ(std::string(VQStd::string_view(result.GetError())),
            "The ParseTextEntry callback returned false indicating that the parsing of text entry (value=\"b\") has failed");

        // The settings object is used again with its callback, which would still refuse "b"; the
        // new text has no such entry, so this parse succeeds. With empty entries switched on, the
        // gap between the two commas is reported as an empty string.
        entries.clear();
        settings.m_tokenDelimiterFunc = [](char c) { return c == ','; };
        settings.m_reportEmptyEntries = true;
        const std::string csv = "x,,y";
        VQ::IO::MemoryStream csvStream(csv.data(), csv.size());
        EXPECT_TRUE(VQ::Settings::ParseTextFile(csvStream, settings));
        EXPECT_EQ(entries, (std::vector<std::string>{"x", "", "y"}));
    }
} // namespace

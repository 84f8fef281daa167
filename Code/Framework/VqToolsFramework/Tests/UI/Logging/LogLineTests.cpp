/*
 * Checks how LogLine turns raw text into a message with a type, time, thread and window. The parts
 * are either given to the constructor or read by ParseLine, which splits the form separated by
 * "~~" or else takes the whole text as the message; ParseLog does the same for each line of a
 * buffer. Processing trims the end of the message and may take the type from a prefix or from the
 * severity of a rich text span. Most tests are tables run through one loop that prints the failing
 * text. The rest cover context pairs, the roles answered by data, ToString and copying.
 */
#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <gtest/gtest.h>

#include <QColor>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;

    TEST(LogLineTest, ProcessTrimsAndTypesByPrefix)
    {
        struct Case
        {
            const char* message;
            LogLine::LogType given;
            LogLine::LogType expected;
            bool rich;
            // Null skips the check of the remaining text, so the row tests only the type and the
            // rich text flag.
            const char* kept;
        };
        // The one-letter prefix counts only as a capital, while the word "warning" is also
        // accepted in capitals. A span raises Info or Debug to its own severity but leaves a given
        // Error as it is. A bold tag alone does not make a line rich text.
        const Case cases[] = {
            { "plain text \t\r\n ", LogLine::LogType::Info, LogLine::LogType::Info, false, "plain text" },
            { "W: low disk", LogLine::LogType::Info, LogLine::LogType::Warn, false, "low disk" },
            { "w: lower case is not the short prefix", LogLine::LogType::Info, LogLine::LogType::Info, false, nullptr },
            { "WARNING: shouting", LogLine::LogType::Debug, LogLine::LogType::Warn, false, nullptr },
            { "Err: x", LogLine::LogType::Info, LogLine::LogType::Error, false, nullptr },
            { "E: x", LogLine::LogType::Info, LogLine::LogType::Error, false, nullptr },
            { "ctx: x", LogLine::LogType::Info, LogLine::LogType::Context, false, nullptr },
            { "C: [k] = v", LogLine::LogType::Info, LogLine::LogType::Context, false, nullptr },
            { "<SPAN severity=\"error\">bad</span>", LogLine::LogType::Info, LogLine::LogType::Error, true, nullptr },
            { "<span severity='warning'>hm</span>", LogLine::LogType::Debug, LogLine::LogType::Warn, true, nullptr },
            { "<span severity=\"warning\">kept</span>", LogLine::LogType::Error, LogLine::LogType::Error, true, nullptr },
            { "<a href=\"x\">link</a>", LogLine::LogType::Info, LogLine::LogType::Info, true, nullptr },
            { "<b>bold is no rich line</b>", LogLine::LogType::Info, LogLine::LogType::Info, false, nullptr },
        };
        for (const Case& c : cases)
        {
            const LogLine line(c.message, "w", c.given, 5);
            EXPECT_EQ(line.GetLogType(), c.expected) << c.message;
            EXPECT_EQ(line.IsRichText(), c.rich) << c.message;
            if (c.kept != nullptr)
            {
                EXPECT_EQ(std::string(line.GetLogMessage().c_str()), c.kept);
            }
        }
    }

    TEST(LogLineTest, ParseLineReadsTheMachineFormAndFallsBackToAMessage)
    {
        LogLine line;
        // The fields are time, severity, thread, window and message, in that order. Severity 2
        // means Warn, and the thread is hexadecimal, so "1f" is 31. The message is still processed
        // afterwards, which cuts its "W: ".
        ASSERT_TRUE(LogLine::ParseLine(line, "~~1700000000000~~2~~1f~~Asset~~W: still a warning"));
        EXPECT_EQ(line.GetLogTime(), 1700000000000u);
        EXPECT_EQ(line.GetLogType(), LogLine::LogType::Warn);
        EXPECT_EQ(line.GetLogThreadId(), 0x1fu);
        EXPECT_EQ(std::string(line.GetLogWindow().c_str()), "Asset");
        EXPECT_EQ(std::string(line.GetLogMessage().c_str()), "still a warning");

        ASSERT_TRUE(LogLine::ParseLine(line, "~~12~~7~~0~~Win~~severities above two are errors"));
        EXPECT_EQ(line.GetLogType(), LogLine::LogType::Error);

        // A time that is no number is replaced by the current one, so the clock is read first to
        // give a lower bound.
        const VQ::u64 before = LogLine::Now();
        ASSERT_TRUE(LogLine::ParseLine(line, "~~notatime~~0~~0~~Win~~debug"));
        EXPECT_GE(line.GetLogTime(), before);
        EXPECT_EQ(line.GetLogType(), LogLine::LogType::Debug);

        // A field longer than 79 characters is not the machine form: the whole text is the message.
        const std::string longWindow = "~~1~~1~~0~~" + std::string(80, 'w') + "~~text";
        ASSERT_TRUE(LogLine::ParseLine(line, longWindow.c_str()));
        EXPECT_EQ(std::string(line.GetLogWindow().c_str()), "Message");
        EXPECT_EQ(std::string(line.GetLogMessage().c_str()), longWindow);

        EXPECT_FALSE(LogLine::ParseLine(line, ""));
    }

    TEST(LogLineTest, ParseLogSplitsAtEveryLineBreakAndKeepsTheLastLine)
    {
        // The doubled break after "first" yields no empty line, a lone "\r" splits as well, and
        // "third" is delivered without a break behind it. Of the line in machine form only the
        // message part shows up here.
        const std::string text = "first\r\n\r\n~~3~~1~~0~~W~~second\rthird";
        std::vector<std::string> messages;
        EXPECT_TRUE(LogLine::ParseLog(text.data(), text.size(), [&](LogLine& line) { messages.emplace_back(line.GetLogMessage().c_str()); }));
        EXPECT_EQ(messages, (std::vector<std::string>{ "first", "second", "third" }));
        // With size 0 the callback must not run at all; ADD_FAILURE reports it if it does.
        EXPECT_FALSE(LogLine::ParseLog(text.data(), 0, [&](LogLine&) { ADD_FAILURE(); }));
    }

    TEST(LogLineTest, ContextLinesGiveATrimmedKeyAndValue)
    {
        // The pair starts with old contents so that success is seen to replace both halves. The
        // later failed parse must leave the key from the successful one in place.
        QPair<QString, QString> keyValue(QStringLiteral("old"), QStringLiteral("pair"));
        EXPECT_TRUE(LogLine::ParseContextLogLine(LogLine("C: [ Asset Id ]  =  {1234} ", "", LogLine::LogType::Context, 0), keyValue));
        EXPECT_EQ(keyValue.first, QStringLiteral("Asset Id"));
        EXPECT_EQ(keyValue.second, QStringLiteral("{1234}"));
        EXPECT_FALSE(LogLine::ParseContextLogLine(LogLine("C: no brackets = 1", "", LogLine::LogType::Context, 0), keyValue));
        EXPECT_EQ(keyValue.first, QStringLiteral("Asset Id"));
    }

    TEST(LogLineTest, ContextKeysAndValuesReadAsTheMessageIsShown)
    {
        // The message column reads the text as UTF-8; the details read from the same text must match it.
        struct Case { const char* message; const char* key; const char* value; };
        // The bytes \xc3\xbc are a single letter in UTF-8. Decoded one byte at a time they would
        // become two characters, and neither the pair nor the message column would match the
        // expected text.
        for (const Case& c : { Case{ "C: [Asset] = a.png", "Asset", "a.png" },
                               Case{ "C: [Quelle] = M\xc3\xbcll/Gr\xc3\xbcn.png", "Quelle", "M\xc3\xbcll/Gr\xc3\xbcn.png" },
                               Case{ "C: [\xe8\xb5\x84\xe4\xba\xa7] = \xe7\xba\xb9\xe7\x90\x86.png", "\xe8\xb5\x84\xe4\xba\xa7", "\xe7\xba\xb9\xe7\x90\x86.png" } })
        {
            const LogLine line(c.message, "", LogLine::LogType::Context, 0);
            QPair<QString, QString> keyValue;
            ASSERT_TRUE(LogLine::ParseContextLogLine(line, keyValue)) << c.message;
            EXPECT_EQ(keyValue.first, QString::fromUtf8(c.key)) << c.message;
            EXPECT_EQ(keyValue.second, QString::fromUtf8(c.value)) << c.message;
            // Column 3 holds the message, so finding the value inside it shows that both were
            // decoded alike.
            EXPECT_TRUE(line.data(3, Qt::DisplayRole).toString().contains(keyValue.second)) << c.message;
        }
    }

    TEST(LogLineTest, DataAnswersColoursRolesAndItsOwnPointer)
    {
        // The line is given as Info and becomes Warn through its prefix; the colours checked below
        // follow from that type.
        const LogLine warning("W: careful", "Disk", LogLine::LogType::Info, 0);
        EXPECT_EQ(warning.data(2, Qt::DisplayRole).toString(), QStringLiteral("Disk"));
        EXPECT_EQ(warning.data(3, Qt::DisplayRole).toString(), QStringLiteral("careful"));
        EXPECT_EQ(warning.data(0, Qt::DisplayRole).toString(), QString());
        EXPECT_FALSE(warning.data(4, Qt::DisplayRole).isValid());
        EXPECT_EQ(warning.data(0, Qt::BackgroundRole).value<QColor>(), QColor(64, 64, 0));
        EXPECT_EQ(warning.data(1, Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 192));
        // A plain Info line answers with an invalid variant, which leaves the view to use its own
        // background.
        EXPECT_FALSE(LogLine("m", "w", LogLine::LogType::Info, 0).data(0, Qt::BackgroundRole).isValid());
        EXPECT_FALSE(warning.data(0, LogLine::RichTextRole).toBool());
        // The variant holds the address of this very line, not of a copy, so it can be used only
        // while the line lives. The stored type is a pointer to const, and readers have to ask for
        // exactly that type.
        const QVariant pointer = warning.data(3, LogLine::LinePointerRole);
        EXPECT_STREQ(pointer.typeName(), "const VqToolsFramework::Logging::LogLine*");
        EXPECT_EQ(pointer.value<const LogLine*>(), &warning);
    }

    TEST(LogLineTest, ToStringNamesTypeAndOrigin)
    {
        LogLine line("E: broken\n", "Build", LogLine::LogType::Info, 0);
        const std::string text = line.ToString().c_str();
        // The line break after "broken" is written by ToString, because the one in the message was
        // trimmed. The search starts at the type, so whatever stands before it does not matter.
        EXPECT_NE(text.find(" | ERROR | origin: Build | broken\n"), std::string::npos) << text;
    }

    TEST(LogLineTest, ParseLineSplitsFieldsAndFallsBackFieldByField)
    {
        // These sit on both sides of the length limit: a window of 79 characters is still read as
        // a field, one of 80 turns the whole text into the message.
        const std::string field79(79, 'w');
        const std::string field80(80, 'w');
        struct Case
        {
            std::string text;
            bool machineForm;
            LogLine::LogType type;
            VQ::u64 thread;
            const char* window; // null: the field79 window
            std::string message;
        };
        // Severities 7 and -1 both become Error, but "high" is no number and leaves Info. Thread
        // "ffffffff" just fits into 32 bits; "100000000" needs 33 and leaves 0. An empty message
        // after the fifth separator is not the machine form, while any later "~~" belongs to the
        // message. In "~~~w" the first two tildes separate, so the window is "~w". A context line
        // keeps its "C: ", whereas "S: " is cut without changing the type.
        const Case cases[] = {
            { "~~5000~~2~~1f~~DazazIredizire~~W: disk low", true, LogLine::LogType::Warn, 31, "DazazIredizire", "disk low" },
            { "~~1~~7~~0~~w~~m", true, LogLine::LogType::Error, 0, "w", "m" },
            { "~~1~~-1~~0~~w~~m", true, LogLine::LogType::Error, 0, "w", "m" },
            { "~~1~~high~~0~~w~~m", true, LogLine::LogType::Info, 0, "w", "m" },
            { "~~1~~1~~100000000~~w~~m", true, LogLine::LogType::Info, 0, "w", "m" },
            { "~~1~~1~~ffffffff~~w~~m", true, LogLine::LogType::Info, 0xffffffffu, "w", "m" },
            { "~~1~~1~~0~~" + field79 + "~~m", true, LogLine::LogType::Info, 0, nullptr, "m" },
            { "~~1~~1~~0~~" + field80 + "~~m", false, LogLine::LogType::Info, 0, "Message", "~~1~~1~~0~~" + field80 + "~~m" },
            { "~~1~~1~~0~~w~~", false, LogLine::LogType::Info, 0, "Message", "~~1~~1~~0~~w~~" },
            { "~~1~~1~~0~~w", false, LogLine::LogType::Info, 0, "Message", "~~1~~1~~0~~w" },
            { "~~1~~1~~0~~w~~a ~~ b~~c", true, LogLine::LogType::Info, 0, "w", "a ~~ b~~c" },
            { "~~1~~1~~0~~~w~~m", true, LogLine::LogType::Info, 0, "~w", "m" },
            { "~~1~~0~~0~~w~~E: x", true, LogLine::LogType::Error, 0, "w", "x" },
            { "~~1~~1~~0~~w~~C: [Asset] = a.png", true, LogLine::LogType::Context, 0, "w", "C: [Asset] = a.png" },
            { "~~1~~0~~0~~w~~S: started", true, LogLine::LogType::Debug, 0, "w", "started" },
            { "~~1~~1~~0~~w~~warning: kept", true, LogLine::LogType::Warn, 0, "w", "warning: kept" },
            { std::string("plain\0hidden", 12), false, LogLine::LogType::Info, 0, "Message", "plain" },
        };
        for (const Case& c : cases)
        {
            LogLine line;
            const VQ::u64 before = LogLine::Now();
            // The string is built with its size so that the null in the last row is passed on; the
            // message must then end before it, at "plain".
            ASSERT_TRUE(LogLine::ParseLine(line, VQStd::string(c.text.data(), c.text.size()))) << c.text;
            EXPECT_EQ(line.GetLogType(), c.type) << c.text;
            EXPECT_EQ(line.GetLogThreadId(), c.thread) << c.text;
            EXPECT_EQ(std::string(line.GetLogWindow().c_str()), c.window ? std::string(c.window) : field79) << c.text;
            // Comparing by data and size would expose anything left behind a null, which c_str
            // would hide.
            EXPECT_EQ(std::string(line.GetLogMessage().data(), line.GetLogMessage().size()), c.message) << c.text;
            // Rows in machine form carry tiny times such as 1 or 5000, which lie before the clock
            // reading. The others have no time field and get the current time.
            if (c.machineForm)
            {
                EXPECT_LT(line.GetLogTime(), before) << c.text;
            }
            else
            {
                EXPECT_GE(line.GetLogTime(), before) << c.text;
            }
        }
    }

    TEST(LogLineTest, ParseLineKeepsTheLinesOwnTypeAndThreadWhenAFieldIsNoNumber)
    {
        // The line starts with type Warn, time 1 and thread 77, values that differ from those of a
        // new line, so the test can see which ones survive.
        LogLine line("first", "w", LogLine::LogType::Warn, 1, nullptr, 77);
        // "bad" and "nothex" are no numbers, so type and thread stay as the line had them. This is
        // also why the fresh lines in the table above end up with Info and 0 for such fields.
        ASSERT_TRUE(LogLine::ParseLine(line, "~~9~~bad~~nothex~~w~~W:  0:00 raw"));
        EXPECT_EQ(line.GetLogType(), LogLine::LogType::Warn);
        EXPECT_EQ(line.GetLogThreadId(), 77u);
        // Already processed: the new message is taken as it stands.
        EXPECT_EQ(std::string(line.GetLogMessage().c_str()), "W:  0:00 raw");

        // A failed parse must leave message and time alone, so a caller can go on using the line.
        LogLine untouched("kept", "w", LogLine::LogType::Debug, 3);
        EXPECT_FALSE(LogLine::ParseLine(untouched, ""));
        EXPECT_EQ(std::string(untouched.GetLogMessage().c_str()), "kept");
        EXPECT_EQ(untouched.GetLogTime(), 3u);
    }

    TEST(LogLineTest, ProcessCutsTheWritersTimeStampAndOneLetterPrefixes)
    {
        struct Case
        {
            const char* message;
            LogLine::LogType type;
            const char* kept;
        };
        // A stamp is cut together with the prefix and the blank after it, and also when it ends
        // the text, as in "W:  0:00". Otherwise three characters go: "W:  0:00x" loses "W: " and
        // keeps its second blank. "E:x" still sets the type, but without a blank after the colon
        // nothing is cut. "C: " is removed only along with a stamp.
        const Case cases[] = {
            { "W:  0:00 text", LogLine::LogType::Warn, "text" },
            { "E:  00:00 text", LogLine::LogType::Error, "text" },
            { "    0:00 text", LogLine::LogType::Info, "text" },
            { "C:  0:00 [k] = v", LogLine::LogType::Context, "[k] = v" },
            { "W:  0:00", LogLine::LogType::Warn, "" },
            { "W:  0:00x", LogLine::LogType::Warn, " 0:00x" }, // no blank after the stamp: only the letter prefix goes
            { "W:  0:01 late", LogLine::LogType::Warn, " 0:01 late" }, // no stamp: only the letter prefix goes
            { "E:", LogLine::LogType::Error, "" },
            { "E:x", LogLine::LogType::Error, "E:x" },
            { "S: ", LogLine::LogType::Info, "" }, // trimmed to "S:" first
            { "  leading stays", LogLine::LogType::Info, "  leading stays" },
        };
        for (const Case& c : cases)
        {
            // Each row starts as Info, so any other type in the result comes from the prefix.
            const LogLine line(c.message, "w", LogLine::LogType::Info, 0);
            EXPECT_EQ(line.GetLogType(), c.type) << c.message;
            EXPECT_EQ(std::string(line.GetLogMessage().c_str()), c.kept) << c.message;
        }
    }

    TEST(LogLineTest, RichTextSeverityComesFromTheFirstTopLevelSpan)
    {
        struct Case
        {
            const char* message;
            LogLine::LogType given;
            LogLine::LogType expected;
        };
        // The first severity attribute wins in any letter case, so SEVERITY="warning" beats the
        // later "error". Only the first span counts: when it has no severity, the second is not
        // asked. A link before the span is passed over. Broken markup after a closed span does not
        // undo what was read, but a span that never closes gives nothing. "&#101;" would translate
        // to "e"; left as it is, the value matches no severity.
        const Case cases[] = {
            { "<span severity=\"Error\">bad</span>", LogLine::LogType::Info, LogLine::LogType::Error },
            { "<span severity=\"Error\">bad</span>", LogLine::LogType::Warn, LogLine::LogType::Warn },
            { "<span class=\"x\" SEVERITY=\"warning\" severity=\"error\">w</span>", LogLine::LogType::Debug, LogLine::LogType::Warn },
            { "<a href=\"x\">l</a><span severity=\"err\">e</span>", LogLine::LogType::Info, LogLine::LogType::Error },
            { "<span class=\"a\">first</span><span severity=\"error\">second</span>", LogLine::LogType::Info, LogLine::LogType::Info },
            { "<span severityx=\"error\">not the attribute</span>", LogLine::LogType::Info, LogLine::LogType::Info },
            { "<span severity=\"error\">closed</span> trailing text breaks the markup", LogLine::LogType::Info, LogLine::LogType::Error },
            { "<span severity=\"error\">never closed", LogLine::LogType::Info, LogLine::LogType::Info },
            { "<span severity=\"&#101;rr\">entities stay untranslated</span>", LogLine::LogType::Info, LogLine::LogType::Info },
        };
        for (const Case& c : cases)
        {
            const LogLine line(c.message, "w", c.given, 0);
            EXPECT_EQ(line.GetLogType(), c.expected) << c.message;
            EXPECT_TRUE(line.IsRichText()) << c.message;
            EXPECT_EQ(std::string(line.GetLogMessage().c_str()), c.message) << "markup is read in place";
        }
    }

    TEST(LogLineTest, MarkupNestedDeeperThanTheParserCanGoBreaksOffThereInsteadOfOverflowingTheStack)
    {
        // Builds balanced markup, for example "<b><b></b></b>" for depth 2, so that only the depth
        // can stop the parser.
        const auto nested = [](int depth)
        {
            std::string text;
            for (int i = 0; i < depth; ++i)
            {
                text += "<b>";
            }
            for (int i = 0; i < depth; ++i)
            {
                text += "</b>";
            }
            return text;
        };
        struct Case
        {
            std::string message;
            LogLine::LogType expected;
        };
        // In the first row the span is read before the deep part, so Warn stands. In the second
        // the parser breaks off inside the link and never reaches the span, which leaves Info.
        // With 200 levels it gets through the link and finds the error.
        const Case cases[] = {
            // A log file may hold any text; a million open tags once overflowed the stack.
            { "<span severity=\"warn\">w</span>" + nested(1000000), LogLine::LogType::Warn },
            { "<a href=\"x\">" + nested(1000000) + "</a><span severity=\"error\">e</span>", LogLine::LogType::Info },
            { "<a href=\"x\">" + nested(200) + "</a><span severity=\"error\">e</span>", LogLine::LogType::Error },
        };
        for (const Case& c : cases)
        {
            const LogLine line(c.message.c_str(), "w", LogLine::LogType::Info, 0);
            // Only the start is printed, as the deep messages run to about seven million
            // characters.
            EXPECT_EQ(line.GetLogType(), c.expected) << c.message.substr(0, 40);
            // Comparing sizes instead of texts keeps a failure readable for the same reason.
            EXPECT_EQ(line.GetLogMessage().size(), c.message.size()) << "markup is read, never changed";
        }
    }

    TEST(LogLineTest, ParseLogDeliversEveryLineInOrderIncludingAnUnterminatedLast)
    {
        struct Case
        {
            std::string buffer;
            std::vector<std::string> messages;
        };
        // A break at the end adds no empty line after it. A buffer of only breaks still counts as
        // parsed although it delivers nothing, unlike the empty buffer checked after the loop.
        const Case cases[] = {
            { "a\nb", { "a", "b" } },
            { "a\nb\n", { "a", "b" } },
            { "\r\n\r\r\n\n", {} },
            { "x", { "x" } },
        };
        for (const Case& c : cases)
        {
            VQStd::list<LogLine> lines;
            EXPECT_TRUE(LogLine::ParseLog(lines, c.buffer.data(), c.buffer.size()));
            std::vector<std::string> messages;
            for (const LogLine& line : lines)
            {
                messages.emplace_back(line.GetLogMessage().c_str());
            }
            EXPECT_EQ(messages, c.messages) << c.buffer;
        }
        VQStd::list<LogLine> none;
        EXPECT_FALSE(LogLine::ParseLog(none, "", 0));
        EXPECT_TRUE(none.empty());
    }

    TEST(LogLineTest, CopiesStayProcessedAndCarryTheUserPointer)
    {
        int owner = 0;
        LogLine line("W: once", "w", LogLine::LogType::Info, 0);
        // The line keeps just the address, and the copy hands back the same one.
        line.SetUserData(&owner);
        LogLine copy(line);
        EXPECT_EQ(copy.GetUserData(), &owner);
        // The prefix was already cut from the original, so another call on the copy must leave
        // "once" as it is.
        copy.Process();
        EXPECT_EQ(std::string(copy.GetLogMessage().c_str()), "once");
        LogLine assigned;
        // The copy is not used after the move, since its contents can no longer be relied on. The
        // assigned line must have the type found through the prefix, without the prefix coming
        // back in its text.
        assigned = std::move(copy);
        EXPECT_EQ(assigned.GetLogType(), LogLine::LogType::Warn);
        EXPECT_EQ(assigned.ToString().find("W:"), VQStd::string::npos);
    }
} // namespace

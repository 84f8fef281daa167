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
            const char* kept;
        };
        const Case cases[] = {
            { "plain text \t\r\n ", LogLine::TYPE_MESSAGE, LogLine::TYPE_MESSAGE, false, "plain text" },
            { "W: low disk", LogLine::TYPE_MESSAGE, LogLine::TYPE_WARNING, false, "W: low disk" },
            { "w: lower case is not the short prefix", LogLine::TYPE_MESSAGE, LogLine::TYPE_MESSAGE, false, nullptr },
            { "WARNING: shouting", LogLine::TYPE_DEBUG, LogLine::TYPE_WARNING, false, nullptr },
            { "Err: x", LogLine::TYPE_MESSAGE, LogLine::TYPE_ERROR, false, nullptr },
            { "E: x", LogLine::TYPE_MESSAGE, LogLine::TYPE_ERROR, false, nullptr },
            { "ctx: x", LogLine::TYPE_MESSAGE, LogLine::TYPE_CONTEXT, false, nullptr },
            { "C: [k] = v", LogLine::TYPE_MESSAGE, LogLine::TYPE_CONTEXT, false, nullptr },
            { "<SPAN severity=\"error\">bad</span>", LogLine::TYPE_MESSAGE, LogLine::TYPE_ERROR, true, nullptr },
            { "<span severity='warning'>hm</span>", LogLine::TYPE_DEBUG, LogLine::TYPE_WARNING, true, nullptr },
            { "<span severity=\"warning\">kept</span>", LogLine::TYPE_ERROR, LogLine::TYPE_ERROR, true, nullptr },
            { "<a href=\"x\">link</a>", LogLine::TYPE_MESSAGE, LogLine::TYPE_MESSAGE, true, nullptr },
            { "<b>bold is no rich line</b>", LogLine::TYPE_MESSAGE, LogLine::TYPE_MESSAGE, false, nullptr },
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
        ASSERT_TRUE(LogLine::ParseLine(line, "~~1700000000000~~2~~1f~~Asset~~W: still a warning"));
        EXPECT_EQ(line.GetLogTime(), 1700000000000u);
        EXPECT_EQ(line.GetLogType(), LogLine::TYPE_WARNING);
        EXPECT_EQ(line.GetThreadId(), 0x1fu);
        EXPECT_EQ(std::string(line.GetLogWindow().c_str()), "Asset");
        EXPECT_EQ(std::string(line.GetLogMessage().c_str()), "W: still a warning");

        ASSERT_TRUE(LogLine::ParseLine(line, "~~12~~7~~0~~Win~~severities above two are errors"));
        EXPECT_EQ(line.GetLogType(), LogLine::TYPE_ERROR);

        const VQ::u64 before = LogLine::Now();
        ASSERT_TRUE(LogLine::ParseLine(line, "~~notatime~~0~~0~~Win~~debug"));
        EXPECT_GE(line.GetLogTime(), before);
        EXPECT_EQ(line.GetLogType(), LogLine::TYPE_DEBUG);

        // A field longer than 79 characters is not the machine form: the whole text is the message.
        const std::string longWindow = "~~1~~1~~0~~" + std::string(80, 'w') + "~~text";
        ASSERT_TRUE(LogLine::ParseLine(line, longWindow.c_str()));
        EXPECT_EQ(std::string(line.GetLogWindow().c_str()), "Message");
        EXPECT_EQ(std::string(line.GetLogMessage().c_str()), longWindow);

        EXPECT_FALSE(LogLine::ParseLine(line, ""));
    }

    TEST(LogLineTest, ParseLogSplitsAtEveryLineBreakAndKeepsTheLastLine)
    {
        const std::string text = "first\r\n\r\n~~3~~1~~0~~W~~second\rthird";
        std::vector<std::string> messages;
        EXPECT_TRUE(LogLine::ParseLog(text.data(), text.size(), [&](LogLine& line) { messages.emplace_back(line.GetLogMessage().c_str()); }));
        EXPECT_EQ(messages, (std::vector<std::string>{ "first", "second", "third" }));
        EXPECT_FALSE(LogLine::ParseLog(text.data(), 0, [&](LogLine&) { ADD_FAILURE(); }));
    }

    TEST(LogLineTest, ContextLinesGiveATrimmedKeyAndValue)
    {
        QPair<QString, QString> keyValue(QStringLiteral("old"), QStringLiteral("pair"));
        EXPECT_TRUE(LogLine::ParseContextLogLine(LogLine("C: [ Asset Id ]  =  {1234} ", "", LogLine::TYPE_CONTEXT, 0), keyValue));
        EXPECT_EQ(keyValue.first, QStringLiteral("Asset Id"));
        EXPECT_EQ(keyValue.second, QStringLiteral("{1234}"));
        EXPECT_FALSE(LogLine::ParseContextLogLine(LogLine("C: no brackets = 1", "", LogLine::TYPE_CONTEXT, 0), keyValue));
        EXPECT_EQ(keyValue.first, QStringLiteral("Asset Id"));
    }

    TEST(LogLineTest, DataAnswersColoursRolesAndItsOwnPointer)
    {
        const LogLine warning("W: careful", "Disk", LogLine::TYPE_MESSAGE, 0);
        EXPECT_EQ(warning.data(2, Qt::DisplayRole).toString(), QStringLiteral("Disk"));
        EXPECT_EQ(warning.data(3, Qt::DisplayRole).toString(), QStringLiteral("W: careful"));
        EXPECT_EQ(warning.data(0, Qt::DisplayRole).toString(), QString());
        EXPECT_FALSE(warning.data(4, Qt::DisplayRole).isValid());
        EXPECT_EQ(warning.data(0, Qt::BackgroundRole).value<QColor>(), QColor(64, 64, 0));
        EXPECT_EQ(warning.data(1, Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 192));
        EXPECT_FALSE(LogLine("m", "w", LogLine::TYPE_MESSAGE, 0).data(0, Qt::BackgroundRole).isValid());
        EXPECT_FALSE(warning.data(0, LogLine::RichTextRole).toBool());
        const QVariant pointer = warning.data(3, LogLine::LinePointerRole);
        EXPECT_STREQ(pointer.typeName(), "const VqToolsFramework::Logging::LogLine*");
        EXPECT_EQ(pointer.value<const LogLine*>(), &warning);
    }

    TEST(LogLineTest, ToStringNamesTypeAndOrigin)
    {
        LogLine line("E: broken\n", "Build", LogLine::TYPE_MESSAGE, 0);
        const std::string text = line.ToString().c_str();
        EXPECT_NE(text.find(" | ERROR | origin: Build | E: broken\n"), std::string::npos) << text;
    }
} // namespace

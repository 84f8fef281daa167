/*
 * Feeds JSON variable tables to a preprocessor and checks what comes out in two ways: as text put
 * in place of @ references in a style sheet, and as colours looked up by name. Colours are parsed
 * on request and the result is remembered, failures included, so the tests also ask twice and read
 * new tables in between. A recording trace tells a reported bad format from a silent miss.
 */
#include <VqQtComponents/Components/StylesheetPreprocessor.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::StylesheetPreprocessor;

    // Shared by the first two tests. Text, Pad, Panel and Glass are well formed; most of the
    // others each break a colour in their own way, and Number is a JSON number instead of a
    // string.
    const char* const Variables = R"json({"StylesheetVariables": {
        "Text": "#FFFFFF", "Pad": "4px", "Panel": "rgb(10, 20, 30)", "Glass": "rgba(1,2,3,4)",
        "Wide": "rgb(1,2,3,4,5)", "Short": "rgb(1,2)", "Word": "nonsense", "Number": 7,
        "Bright": "rgb(300, 0, 0)", "Below": "rgba(0, 0, 0, -1)", "Huge": "rgb(4294967296, 0, 0)",
        "Letters": "rgb(red, 0, 0)" }})json";

    TEST(StylesheetPreprocessor, ReferencesAreReplaced)
    {
        StylesheetPreprocessor preprocessor;
        preprocessor.ReadVariables(QString::fromLatin1(Variables));
        struct Case
        {
            const char* sheet;
            const char* expected;
        };
        // A name ends at the first character that is not a letter, so "@Pad2" gives "4px" followed
        // by the 2. A doubled @ stands for one @, a lone @ vanishes and leaves both spaces around
        // it, and an unknown or non-string variable becomes empty text.
        const Case cases[] = {
            { "color: @Text;", "color: #FFFFFF;" },
            { "padding: @Pad", "padding: 4px" },
            { "a@@b", "a@b" },
            { "a @ b", "a  b" },
            { "@Pad2", "4px2" },
            { "@Unknown;", ";" },
            { "@Number!", "!" },
            { "no references", "no references" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(preprocessor.ProcessStyleSheet(QString::fromLatin1(c.sheet)), QString::fromLatin1(c.expected)) << c.sheet;
        }
    }

    TEST(StylesheetPreprocessor, VariablesReadAsColours)
    {
        VqTest::RecordingTrace trace;
        StylesheetPreprocessor preprocessor;
        preprocessor.ReadVariables(QString::fromLatin1(Variables));
        struct Case
        {
            const char* name;
            QColor expected;
            bool reported;
        };
        // A name that was never defined gives an invalid colour without a report; only a defined
        // value that cannot be read is reported.
        const Case cases[] = {
            { "Text", QColor(255, 255, 255), false }, { "Panel", QColor(10, 20, 30, 255), false },
            { "Glass", QColor(1, 2, 3, 4), false },   { "Wide", QColor(), true },
            { "Short", QColor(), true },              { "Word", QColor(), true },
            { "Missing", QColor(), false },
            // Numbers a colour component cannot be are as unusable as a wrong format.
            { "Bright", QColor(), true },             { "Below", QColor(), true },
            // Read without a check, both once came out as a black component.
            { "Huge", QColor(), true },               { "Letters", QColor(), true },
        };
        for (const Case& c : cases)
        {
            // Cleared for each case, so a message from an earlier name cannot satisfy this one.
            trace.Clear();
            EXPECT_EQ(preprocessor.GetColorByName(QString::fromLatin1(c.name)), c.expected) << c.name;
            EXPECT_EQ(trace.Saw(std::string("Invalid color format specified for ") + c.name), c.reported) << c.name;
        }
        // Made once: asking again reports nothing.
        trace.Clear();
        EXPECT_FALSE(preprocessor.GetColorByName(QStringLiteral("Word")).isValid());
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(StylesheetPreprocessor, ReadingAgainReplacesValuesAndColours)
    {
        StylesheetPreprocessor preprocessor;
        preprocessor.ReadVariables(QStringLiteral(R"({"StylesheetVariables": {"Text": "red", "Keep": "blue"}})"));
        EXPECT_EQ(preprocessor.GetColorByName(QStringLiteral("Text")), QColor(Qt::red));
        preprocessor.ReadVariables(QStringLiteral(R"({"StylesheetVariables": {"Text": "green"}})"));
        // The name "green" is (0, 128, 0), not Qt::green. Red was already looked up above, so a
        // remembered colour that outlived the second read would show here.
        EXPECT_EQ(preprocessor.GetColorByName(QStringLiteral("Text")), QColor(0, 128, 0));
        // Reading merges: a variable the new table does not mention keeps its value.
        EXPECT_EQ(preprocessor.GetValueByName(QStringLiteral("Keep")), QStringLiteral("blue"));

        // Text that does not parse, and an object without the StylesheetVariables section, both
        // leave the present variables alone.
        preprocessor.ReadVariables(QStringLiteral("{not json"));
        preprocessor.ReadVariables(QStringLiteral(R"({"Other": {"Keep": "red"}})"));
        EXPECT_EQ(preprocessor.GetValueByName(QStringLiteral("Keep")), QStringLiteral("blue"));

        preprocessor.ClearVariables();
        EXPECT_EQ(preprocessor.GetValueByName(QStringLiteral("Keep")), QString());
        EXPECT_FALSE(preprocessor.GetColorByName(QStringLiteral("Text")).isValid());
    }
} // namespace

// The importer's numbers in text read and write a decimal point whatever the
// process locale, and in the "C" locale exactly as strtof, strtod and printf do.

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
    //! scanNumber reads the text as the C library's conversion reads it in the
    //! "C" locale: the same value, sign and end, or no number where it finds
    //! none, an infinity or a NaN.
    template<class Float, class Convert>
    void ExpectScannedAsTheCLibraryDoes(const char* text, Convert convert)
    {
        char* end = nullptr;
        const Float expected = convert(text, &end);
        const char* cursor = text;
        Float scanned = 0;
        const mujoco::ScanResult result = mujoco::scanNumber(cursor, scanned);
        if (end == text || std::isinf(expected) || std::isnan(expected))
        {
            EXPECT_NE(mujoco::ScanResult::Number, result);
            EXPECT_EQ(text, cursor);
            return;
        }
        ASSERT_EQ(mujoco::ScanResult::Number, result);
        EXPECT_EQ(end, cursor);
        EXPECT_EQ(std::signbit(expected), std::signbit(scanned));
        EXPECT_EQ(expected, scanned);
    }

    TEST(MjcfNumberText, NumberListsAreReadWithADecimalPointUnderADecimalCommaLocale)
    {
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* text;
            mujoco::NumberPolicy policy;
            std::vector<float> expected; //!< the four values after reading into { 9, 9, 9, 9 }
            bool refused = false;
        };
        const Case cases[] = {
            { "0.002", mujoco::NumberPolicy::KeepUnread, { 0.002f, 9, 9, 9 } },
            { "0.8 0.8 0.8 1", mujoco::NumberPolicy::KeepUnread, { 0.8f, 0.8f, 0.8f, 1 } },
            { " -1.5e-3\t.25\n+2.5 -.5", mujoco::NumberPolicy::Refuse, { -1.5e-3f, 0.25f, 2.5f, -0.5f } },
            { "0x1.8p1 1E2 5. 0.1", mujoco::NumberPolicy::AllOrNothing, { 3, 100, 5, 0.1f } },
            // A comma is no part of a number in a model: read up to it, "1,5"
            // would be 1, so a number glued to it is refused under every policy.
            { "1,5 2", mujoco::NumberPolicy::KeepUnread, { 9, 9, 9, 9 }, true },
            { "0,5 1 2 3", mujoco::NumberPolicy::AllOrNothing, { 9, 9, 9, 9 }, true },
            { "1 2,5", mujoco::NumberPolicy::Refuse, { 9, 9, 9, 9 }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            std::vector<float> values(4, 9.0f);
            bool refused = false;
            try
            {
                mujoco::readNumbers(nullptr, "a", c.text, std::span<float>(values), c.policy);
            }
            catch (const mujoco::MJCFError&)
            {
                refused = true;
            }
            EXPECT_EQ(c.refused, refused);
            EXPECT_EQ(c.expected, values);
        }
    }

    TEST(MjcfNumberText, SingleNumbersAreReadWithADecimalPointUnderADecimalCommaLocale)
    {
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* text;
            double value;
            std::size_t consumed;
        };
        const Case cases[] = {
            { "0.1", 0.1, 3 },
            { "  2.5e-1x", 0.25, 8 },
            { "-0.000001", -0.000001, 9 },
            { "3,25", 3, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            const char* cursor = c.text;
            double asDouble = 0;
            ASSERT_EQ(mujoco::ScanResult::Number, mujoco::scanNumber(cursor, asDouble));
            EXPECT_EQ(c.value, asDouble);
            EXPECT_EQ(c.consumed, static_cast<std::size_t>(cursor - c.text));
            cursor = c.text;
            float asFloat = 0;
            ASSERT_EQ(mujoco::ScanResult::Number, mujoco::scanNumber(cursor, asFloat));
            EXPECT_EQ(static_cast<float>(c.value), asFloat);
            if (c.text[c.consumed] == '\0')
            {
                EXPECT_EQ(static_cast<float>(c.value), mujoco::toFloat(nullptr, "a", c.text));
            }
            else
            {
                // An attribute is one number or none: its prefix is no value of it.
                EXPECT_THROW(mujoco::toFloat(nullptr, "a", c.text), mujoco::MJCFError);
            }
        }
    }

    TEST(MjcfNumberText, NumbersAreWrittenWithADecimalPointUnderADecimalCommaLocale)
    {
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            double value;
            int decimals;
            const char* fixed;
            const char* general;
        };
        const Case cases[] = {
            { 2.0, 6, "2.000000", "2" },
            { 0.002, 6, "0.002000", "0.002" },
            { 0.8, 6, "0.800000", "0.8" },
            { -0.25, 1, "-0.2", "-0.25" },
            { 30.0, 1, "30.0", "30" },
            { 1e-7, 6, "0.000000", "1e-07" },
            { 123456789.0, 0, "123456789", "1.23457e+08" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.fixed);
            EXPECT_EQ(c.fixed, mujoco::formatFixed(c.value, c.decimals));
            EXPECT_EQ(c.general, mujoco::formatGeneral(c.value));
        }
        EXPECT_EQ("0.500000", mujoco::formatFixed(0.5));
    }

    //! Stages written under the "C" locale stay byte for byte what they were:
    //! the readers and writers give what the C library gives there.
    TEST(MjcfNumberText, InTheCLocaleTheyMatchTheCLibrary)
    {
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C"));
        const double values[] = { 0.0, -0.0, 0.125, 0.375, 2.5, 0.002, 1.0 / 3.0, -123456.5, 9.9999995, 1e-7, 5e-324, 1e21, -1.7976931348623157e308,
                                  std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() };
        for (const double value : values)
        {
            SCOPED_TRACE(value);
            char expected[400];
            for (const int decimals : { 0, 1, 2, 6, 17 })
            {
                std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
                EXPECT_EQ(expected, mujoco::formatFixed(value, decimals)) << decimals;
            }
            std::snprintf(expected, sizeof expected, "%g", value);
            EXPECT_EQ(expected, mujoco::formatGeneral(value));
            std::snprintf(expected, sizeof expected, "%g", static_cast<double>(static_cast<float>(value)));
            EXPECT_EQ(expected, mujoco::formatGeneral(static_cast<double>(static_cast<float>(value))));
        }
        const char* const texts[] = { "0.1", "-2.5e-3 ", "0x1.8p1", ".5e", "1e-50", "3.4028235e38", "1e-320", "nan", "-inf", "12abc", "+.", "" };
        for (const char* text : texts)
        {
            SCOPED_TRACE(text);
            ExpectScannedAsTheCLibraryDoes<double>(text, [](const char* t, char** end) { return std::strtod(t, end); });
            ExpectScannedAsTheCLibraryDoes<float>(text, [](const char* t, char** end) { return std::strtof(t, end); });
        }
        std::setlocale(LC_ALL, previous.c_str());
    }

    TEST(MjcfNumberText, WritesTheLargestAndTheLongestValuesWhole)
    {
        const std::string largest = mujoco::formatFixed(std::numeric_limits<double>::max());
        EXPECT_EQ(309u + 7u, largest.size());
        EXPECT_EQ(".000000", largest.substr(309));
        EXPECT_EQ(std::string("-") + largest, mujoco::formatFixed(std::numeric_limits<double>::lowest()));
        // Past thirty decimals a double has no more to say; more are not written.
        EXPECT_EQ(mujoco::formatFixed(0.1, 30), mujoco::formatFixed(0.1, 400));
        EXPECT_EQ("0", mujoco::formatFixed(0.1, -3));
        EXPECT_EQ("-1.79769e+308", mujoco::formatGeneral(std::numeric_limits<double>::lowest()));
    }
} // namespace

/*
 * These tests pin down the colour helpers and the number formatter by feeding them literal values
 * and comparing the channels, pixels or strings that come back. Brushes can't be compared
 * directly, so fillWith paints them into a small image and the tests read single pixels. The
 * formatter is checked through one table of values, decimals and flags under an English locale,
 * followed by one German case. The tests share no state, so their order doesn't matter.
 */
#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Utilities/NumberFormatting.h>

#include <Editor/EditorTestHost.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqQtComponents::AdjustGamma;
    using VqQtComponents::AreClose;

    class ColorUtilitiesTest : public VqTest::EditorTest
    {
    };

    TEST_F(ColorUtilitiesTest, ClosenessIsOneEightBitStepAlphaIncluded)
    {
        // A difference of exactly 1/255 still counts as close, and 2/255 doesn't. The alpha case
        // differs by 0.01, about 2.55 steps, so it fails on alpha alone.
        EXPECT_TRUE(AreClose(VQ::Color(0, 0, 0, 1), VQ::Color(1.0f / 255.0f, 0, 0, 1)));
        EXPECT_FALSE(AreClose(VQ::Color(0, 0, 0, 1), VQ::Color(2.0f / 255.0f, 0, 0, 1)));
        EXPECT_FALSE(AreClose(VQ::Color(0, 0, 0, 1), VQ::Color(0, 0, 0, 0.99f)));
    }

    TEST_F(ColorUtilitiesTest, ConversionsClampIntoQColorAndReadAnySpec)
    {
        // Each channel leaves its range differently: 1.5 comes down to 1, -0.2 goes up to 0 and
        // alpha 2 comes down to 1, while 0.5 passes through. Blue gets a tolerance because QColor
        // may store channels as 16-bit integers, where 0.5 becomes 32768/65535.
        const QColor clamped = VqQtComponents::toQColor(VQ::Color(1.5f, -0.2f, 0.5f, 2.0f));
        EXPECT_DOUBLE_EQ(clamped.redF(), 1.0);
        EXPECT_DOUBLE_EQ(clamped.greenF(), 0.0);
        EXPECT_NEAR(clamped.blueF(), 0.5, 1e-4);
        EXPECT_DOUBLE_EQ(clamped.alphaF(), 1.0);

        // This colour holds hue, saturation and value rather than RGB. A hue of 1/3 is 120
        // degrees, pure green, so reading its components without converting them first would give
        // wrong channels.
        const VQ::Color fromHsv = VqQtComponents::fromQColor(QColor::fromHsvF(1.0 / 3.0, 1.0, 1.0));
        EXPECT_NEAR(fromHsv.GetR(), 0.0f, 1e-4f);
        EXPECT_NEAR(fromHsv.GetG(), 1.0f, 1e-4f);
        EXPECT_NEAR(fromHsv.GetB(), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(fromHsv.GetA(), 1.0f);
    }

    TEST_F(ColorUtilitiesTest, GammaRaisesColourChannelsOnly)
    {
        const VQ::Color same = AdjustGamma(VQ::Color(2.0f, 0.25f, 0.5f, 0.3f), 1.0f);
        EXPECT_FLOAT_EQ(same.GetR(), 2.0f); // the VQ::Color form clamps nothing
        EXPECT_FLOAT_EQ(same.GetG(), 0.25f);

        // The exponent is the inverse of gamma: 0.5 to the power 1/2.2 is about 0.7297. Alpha must
        // come back as the 0.3 it went in with.
        const VQ::Color adjusted = AdjustGamma(VQ::Color(0.5f, 0.5f, 0.5f, 0.3f), 2.2f);
        EXPECT_NEAR(adjusted.GetR(), 0.7297f, 1e-3f);
        EXPECT_NEAR(adjusted.GetB(), 0.7297f, 1e-3f);
        EXPECT_FLOAT_EQ(adjusted.GetA(), 0.3f);

        // The QColor overload must agree with the float one; its alpha is compared with a
        // tolerance because of QColor's own storage precision.
        const QColor qt = AdjustGamma(QColor::fromRgbF(0.5, 0.5, 0.5, 0.3), 2.2);
        EXPECT_NEAR(qt.redF(), 0.7297, 1e-3);
        EXPECT_NEAR(qt.alphaF(), 0.3, 1e-3);
    }

    // Paints the brush over a 32 by 32 image. The image is cleared first because a new QImage
    // holds uninitialised pixels, which a translucent brush would blend with. The brush origin
    // stays at (0, 0), so image coordinates are also pattern coordinates.
    QImage fillWith(const QBrush& brush)
    {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(image.rect(), brush);
        return image;
    }

    TEST_F(ColorUtilitiesTest, AlphaBrushShowsTheBackgroundThroughTransparentColours)
    {
        const QImage opaque = fillWith(VqQtComponents::MakeAlphaBrush(QColor(10, 200, 30)));
        EXPECT_EQ(opaque.pixel(0, 0), qRgb(10, 200, 30));
        EXPECT_EQ(opaque.pixel(12, 3), qRgb(10, 200, 30));

        // Fully transparent: the checkered background alone, two different shades that tile.
        const QImage clear = fillWith(VqQtComponents::MakeAlphaBrush(QColor(255, 0, 0, 0)));
        // The shade changes within 8 pixels and is the same again after 16, so the pattern repeats
        // across the image.
        EXPECT_NE(clear.pixel(0, 0), clear.pixel(8, 0));
        EXPECT_EQ(clear.pixel(0, 0), clear.pixel(16, 0));
        EXPECT_EQ(qRed(clear.pixel(0, 0)), qGreen(clear.pixel(0, 0)));

        // Half-transparent red lies between red and the background.
        const QImage half = fillWith(VqQtComponents::MakeAlphaBrush(VQ::Color(1.0f, 0.0f, 0.0f, 0.5f)));
        // Red can only stay at 255 if the shade under this pixel is about white; half of that
        // white then leaves green near 127, inside the limits below.
        EXPECT_EQ(qRed(half.pixel(0, 0)), 255);
        EXPECT_GT(qGreen(half.pixel(0, 0)), 90);
        EXPECT_LT(qGreen(half.pixel(0, 0)), 140);
    }

    TEST_F(ColorUtilitiesTest, DisplayStrings)
    {
        EXPECT_EQ(VqQtComponents::MakePropertyDisplayStringInts(QColor(255, 0, 0), true), "255,0,0,255");
        EXPECT_EQ(VqQtComponents::MakePropertyDisplayStringInts(QColor(1, 2, 3), false), "1,2,3");
        // The float form separates with a comma and a space and shows three decimals; the integer
        // form above uses a bare comma.
        EXPECT_EQ(VqQtComponents::MakePropertyDisplayStringFloats(QColor(255, 0, 0), false), "1.000, 0.000, 0.000");
        EXPECT_EQ(
            VqQtComponents::MakePropertyDisplayStringFloats(QColor::fromRgbF(0, 0.5, 0, 0.25), true),
            "0.000, 0.500, 0.000, 0.250");
    }

    TEST(NumberFormattingTest, DecimalsGroupSeparatorsAndRounding)
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        struct Case
        {
            double value;
            int decimals;
            bool groups;
            bool round;
            const char* text;
        };
        // Without rounding the extra digits are cut, so 1234.346 gives 1234.34 instead of 1234.35.
        // Trailing zeros go, but one decimal remains when any were asked for: 100 with 2 decimals
        // reads "100.0", while 3 with 0 decimals reads "3".
        const Case cases[] = {
            { 1234.346, 2, true, true, "1,234.35" },
            { 1234.346, 2, false, true, "1234.35" },
            { 1234.346, 2, false, false, "1234.34" },
            { 12.346, 2, false, true, "12.35" },
            { 12.346, 2, false, false, "12.34" },
            { 3, 0, false, false, "3" },
            { 3.7, 0, false, true, "4" },
            { 0.10, 3, false, false, "0.1" },
            { 2, 3, false, true, "2.0" },
            { 2.5, 3, false, false, "2.5" },
            { 0.123456, 3, false, true, "0.123" },
            { -1500.5, 1, false, true, "-1500.5" },
            { 100, 2, false, false, "100.0" },
            // Cut at the decimals the value was given with, not at its binary expansion (12.3399999…).
            { 12.34, 2, false, false, "12.34" },
            { 0.29, 2, false, false, "0.29" },
            { 1234.57, 2, true, false, "1,234.57" },
            { -0.7, 1, false, false, "-0.7" },
            // A count of decimals far beyond a double's digits (a slider's decimals, which it keeps as given) made
            // Qt's formatter size its buffer past int and abort.
            { 1234.5, std::numeric_limits<int>::max(), false, true, "1234.5" },
            { 1234.5, std::numeric_limits<int>::max(), false, false, "1234.5" },
            { -0.75, 1000000, true, true, "-0.75" },
            { 2, 100000, false, false, "2.0" },
            { std::numeric_limits<double>::denorm_min(), std::numeric_limits<int>::max(), false, true, "0.0" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VqQtComponents::toString(c.value, c.decimals, english, c.groups, c.round).toStdString(), c.text)
                << c.value << " with " << c.decimals << " decimals";
        }
        // German swaps the two separators, which shows that both come from the locale passed in.
        const QLocale german(QLocale::German, QLocale::Germany);
        EXPECT_EQ(VqQtComponents::toString(1234.5, 2, german, true, true), "1.234,5");
    }
} // namespace

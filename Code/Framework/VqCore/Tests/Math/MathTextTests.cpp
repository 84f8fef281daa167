/*
 * Checks how math values and plain float arrays turn into text and back. The first test runs under
 * a fixture that puts a decimal-comma locale in place for its whole body, since number formatting
 * that follows the process locale would write and read a comma there. The rest call
 * FloatArrayTextSerializer directly and pin its return values: bytes of text including the
 * terminator when writing, bytes of float data when reading, and 0 when nothing was produced.
 */
#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector4.h>

#include <gtest/gtest.h>

#include <Common/DecimalCommaLocale.h>

#include <memory>
#include <string>

namespace
{
    using namespace VQ;

    // Holds the locale by pointer so that its lifetime runs from SetUp to TearDown, not from the
    // construction of the fixture.
    class CommaLocale : public testing::Test
    {
    protected:
        void SetUp() override
        {
            m_locale = std::make_unique<VqTest::ScopedDecimalCommaLocale>();
            // A fatal failure in SetUp makes gtest skip the test body, so on a machine where the
            // locale cannot be set the test fails with the reason and does not pass by chance
            // under a decimal-point locale.
            ASSERT_TRUE(m_locale->Active()) << m_locale->WhyNot();
        }

        void TearDown() override { m_locale.reset(); }

        std::unique_ptr<VqTest::ScopedDecimalCommaLocale> m_locale;
    };

    TEST_F(CommaLocale, TextFormsUseADecimalPointWhateverTheProcessLocale)
    {
        EXPECT_EQ(Vector2ToString(Vector2(1.0f, 2.0f)), "(x=1.0000000,y=2.0000000)");
        EXPECT_EQ(Vector3ToString(Vector3(1.0f, -2.5f, 0.125f)), "(x=1.0000000,y=-2.5000000,z=0.1250000)");
        EXPECT_EQ(Vector4ToString(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), "(x=1.0000000,y=2.0000000,z=3.0000000,w=4.0000000)");
        EXPECT_EQ(QuaternionToString(Quaternion::CreateIdentity()), "(x=0.0000000,y=0.0000000,z=0.0000000,w=1.0000000)");

        const float values[2] = { 1.0f, 2.0f };
        char buffer[256];
        // The count includes the terminating null: 9 + 1 + 9 = 19 characters, plus 1.
        EXPECT_EQ(FloatArrayTextSerializer::DataToText(values, 2, buffer, sizeof(buffer), false), 20u);
        EXPECT_STREQ(buffer, "1.0000000 2.0000000");

        float parsed[2] = {};
        // The result counts bytes of data, not values: 2 floats of 4 bytes. Both numbers are exact
        // in binary, so they can be compared with ==.
        EXPECT_EQ(FloatArrayTextSerializer::TextToData("1.5 -2.25", parsed, 2, false), 8u);
        EXPECT_EQ(parsed[0], 1.5f);
        EXPECT_EQ(parsed[1], -2.25f);
    }

    TEST(FloatArrayTextSerializer, DataToTextStopsAtTheFirstValueThatDoesNotFit)
    {
        const float values[3] = { 1.0f, 2.0f, 3.0f };
        char buffer[16];
        // "1.0000000" is 9 characters; " 2.0000000" would need 10 more.
        EXPECT_EQ(FloatArrayTextSerializer::DataToText(values, 3, buffer, sizeof(buffer), false), 10u);
        EXPECT_STREQ(buffer, "1.0000000");
        // Five bytes cannot hold even the first value. The buffer is still terminated, so a caller
        // can read it as an empty string.
        EXPECT_EQ(FloatArrayTextSerializer::DataToText(values, 3, buffer, 5, false), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(FloatArrayTextSerializer::DataToText(values, 0, buffer, sizeof(buffer), false), 0u);
    }

    TEST(FloatArrayTextSerializer, BigEndianDataIsSwappedBothWays)
    {
        float parsed[2] = {};
        EXPECT_EQ(FloatArrayTextSerializer::TextToData("1 2", parsed, 2, true), 8u);
        unsigned int bits;
        std::memcpy(&bits, &parsed[0], sizeof(bits));
        // The bits are copied out as an integer because the swapped pattern is not a meaningful
        // float value.
        EXPECT_EQ(bits, 0x0000803Fu); // 1.0f is 0x3F800000
        char buffer[64];
        FloatArrayTextSerializer::DataToText(parsed, 2, buffer, sizeof(buffer), true);
        EXPECT_STREQ(buffer, "1.0000000 2.0000000");
    }

    TEST(FloatArrayTextSerializer, MissingValuesYieldZeroAndTextThatIsNoNumberIsRefused)
    {
        // Values missing at the end are 0, as older, shorter layouts are read; a value that is no number
        // (or one a float cannot hold) fails the whole text, where it used to become 0 with the rest after it.
        struct Case
        {
            const char* m_text;
            std::size_t m_bytes;
            float m_values[3];
        };
        const Case cases[] = {
            { "4.5", 12u, { 4.5f, 0.0f, 0.0f } },
            { " 4.5  -1 2 ", 12u, { 4.5f, -1.0f, 2.0f } },
            { "", 12u, { 0.0f, 0.0f, 0.0f } },
            { "4.5 abc", 0u, { 9.0f, 9.0f, 9.0f } },
            { "4.5 1 2x", 0u, { 9.0f, 9.0f, 9.0f } },
            { "1 2 3 4", 12u, { 1.0f, 2.0f, 3.0f } },
            { "1,5 2 3", 0u, { 9.0f, 9.0f, 9.0f } },
            { "1 1e39 3", 0u, { 9.0f, 9.0f, 9.0f } },
        };
        for (const Case& c : cases)
        {
            // The 9s mark untouched memory: after a refused text they must still be there, while
            // missing values must have become 0.
            float parsed[3] = { 9.0f, 9.0f, 9.0f };
            EXPECT_EQ(FloatArrayTextSerializer::TextToData(c.m_text, parsed, 3, false), c.m_bytes) << c.m_text;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(parsed[i], c.m_values[i]) << c.m_text << " value " << i;
            }
        }
        float parsed[3] = {};
        EXPECT_EQ(FloatArrayTextSerializer::TextToData(nullptr, parsed, 3, false), 0u);
        EXPECT_EQ(FloatArrayTextSerializer::TextToData("1", parsed, 0, false), 0u);
        EXPECT_FLOAT_EQ(GetTransformEpsilon(), 0.0001f);
    }
} // namespace

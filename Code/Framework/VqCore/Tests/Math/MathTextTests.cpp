#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector4.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
    using namespace VQ;

    // A process locale whose decimal separator is a comma, built once into the
    // build folder when the system has none installed.
    bool UseCommaDecimalLocale()
    {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        {
            return true;
        }
        static const bool built = []
        {
            ::mkdir("test-locales", 0755);
            struct stat info;
            if (::stat("test-locales/de_DE.UTF-8", &info) != 0)
            {
                const int rc = std::system("localedef -i de_DE -f UTF-8 test-locales/de_DE.UTF-8 >/dev/null 2>&1");
                (void)rc;
            }
            return ::stat("test-locales/de_DE.UTF-8", &info) == 0;
        }();
        if (!built)
        {
            return false;
        }
        ::setenv("LOCPATH", "test-locales", 1);
        return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }

    class CommaLocale : public testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!UseCommaDecimalLocale())
            {
                GTEST_SKIP() << "no locale with a decimal comma available";
            }
            char probe[16];
            std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
            ASSERT_STREQ(probe, "1,5");
        }

        void TearDown() override { std::setlocale(LC_ALL, "C"); }
    };

    TEST_F(CommaLocale, TextFormsUseADecimalPointWhateverTheProcessLocale)
    {
        EXPECT_EQ(Vector2ToString(Vector2(1.0f, 2.0f)), "(x=1.0000000,y=2.0000000)");
        EXPECT_EQ(Vector3ToString(Vector3(1.0f, -2.5f, 0.125f)), "(x=1.0000000,y=-2.5000000,z=0.1250000)");
        EXPECT_EQ(Vector4ToString(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), "(x=1.0000000,y=2.0000000,z=3.0000000,w=4.0000000)");
        EXPECT_EQ(QuaternionToString(Quaternion::CreateIdentity()), "(x=0.0000000,y=0.0000000,z=0.0000000,w=1.0000000)");

        const float values[2] = { 1.0f, 2.0f };
        char buffer[256];
        EXPECT_EQ(FloatArrayTextSerializer::DataToText(values, 2, buffer, sizeof(buffer), false), 20u);
        EXPECT_STREQ(buffer, "1.0000000 2.0000000");

        float parsed[2] = {};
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
        EXPECT_EQ(bits, 0x0000803Fu); // 1.0f is 0x3F800000
        char buffer[64];
        FloatArrayTextSerializer::DataToText(parsed, 2, buffer, sizeof(buffer), true);
        EXPECT_STREQ(buffer, "1.0000000 2.0000000");
    }

    TEST(FloatArrayTextSerializer, TextThatDoesNotConvertYieldsZero)
    {
        float parsed[3] = { 9.0f, 9.0f, 9.0f };
        EXPECT_EQ(FloatArrayTextSerializer::TextToData("4.5 abc", parsed, 3, false), 12u);
        EXPECT_EQ(parsed[0], 4.5f);
        EXPECT_EQ(parsed[1], 0.0f);
        EXPECT_EQ(parsed[2], 0.0f);
        EXPECT_EQ(FloatArrayTextSerializer::TextToData(nullptr, parsed, 3, false), 0u);
        EXPECT_EQ(FloatArrayTextSerializer::TextToData("1", parsed, 0, false), 0u);
        EXPECT_FLOAT_EQ(GetTransformEpsilon(), 0.0001f);
    }
} // namespace

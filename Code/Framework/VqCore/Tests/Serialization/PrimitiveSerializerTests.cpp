/*
 * Checks how the serializers of built-in types and enums turn values into bytes and text and back.
 * The fixture's helpers chain the steps: ToText saves a value and converts the bytes to text,
 * FromText parses text into bytes, and ValueOf turns those bytes into a value again. Refused text
 * shows as a return of 0 and an empty container. The recorded trace tells a misuse, reported as an
 * assert, from bad input, reported as an error. The enum tests at the end build their own context,
 * because their types must be registered first.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/PrimitiveSerializerClasses.h>
#include <VqCore/Serialization/PrimitiveSerializers.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/SerializerOf.h>
#include <Tests/Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
    using VQ::IO::ByteContainerStream;

    class PrimitiveSerializerTest : public ::testing::Test
    {
    protected:
        template<class T>
        VQ::Serialize::IDataSerializer& SerializerOf()
        {
            return VqTest::SerializerOf<T>(m_context);
        }

        // Goes through the binary form, as DataToText takes saved bytes and not a value. The same
        // byte order must be given to both steps, or the number comes out with its bytes reversed.
        template<class T>
        std::string ToText(T value, bool bigEndian = false)
        {
            ByteContainerStream::Container bytes;
            ByteContainerStream binary(&bytes);
            SerializerOf<T>().Save(&value, binary, bigEndian);
            // Save leaves the stream behind the last byte written, so without the seek DataToText
            // would find nothing to read.
            binary.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            ByteContainerStream::Container textBytes;
            ByteContainerStream text(&textBytes);
            SerializerOf<T>().DataToText(binary, text, bigEndian);
            return std::string(textBytes.begin(), textBytes.end());
        }

        // Drops the returned size, so a caller sees a refusal only as an empty container. The
        // bytes are in the requested order, while ValueOf reads them in the machine's own.
        template<class T>
        ByteContainerStream::Container FromText(const char* text, bool bigEndian = false, unsigned version = 0)
        {
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            SerializerOf<T>().TextToData(text, version, stream, bigEndian);
            return bytes;
        }

        template<class T>
        T ValueOf(const ByteContainerStream::Container& bytes)
        {
            T value{};
            EXPECT_EQ(bytes.size(), sizeof(T));
            // A wrong size is already a failed expectation; the smaller size keeps the copy inside
            // both buffers so that the test can go on. With no bytes the result is a zero value.
            std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
            return value;
        }

        //! The bytes the text gives (none when refused) against those of the value Save writes.
        template<class T>
        void ExpectText(T value, const char* text, bool accepted)
        {
            // The type of value picks the serializer. For a refused text the value itself is not
            // looked at, so those rows can pass anything of the right type.
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            const std::size_t written = SerializerOf<T>().TextToData(text, 0, stream, false);
            if (!accepted)
            {
                // Both are checked, since a return of 0 with bytes left in the stream would still
                // hand a value to whoever reads it.
                EXPECT_EQ(written, 0u) << text;
                EXPECT_TRUE(bytes.empty()) << text;
                return;
            }
            EXPECT_EQ(written, sizeof(T)) << text;
            const T loaded = ValueOf<T>(bytes);
            if constexpr (std::is_floating_point_v<T>)
            {
                // NaN is not equal to itself, so EXPECT_EQ could not pass here. Only NaN-ness is
                // compared, not the sign or the payload.
                if (std::isnan(value))
                {
                    EXPECT_TRUE(std::isnan(loaded)) << text;
                    return;
                }
            }
            EXPECT_EQ(loaded, value) << text;
        }

        // Declared before the context, so it is recording while the context is built and is
        // destroyed after it.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
    };

    TEST_F(PrimitiveSerializerTest, BuiltInTypesAreRegisteredWithTheirNamesAndIds)
    {
        struct Case
        {
            VQ::Uuid m_id;
            const char* m_name;
            VQ::Serialize::IDataSerializer* m_serializer;
        };
        // The ids must lead to the listed name and serializer. Several names are not the C++
        // spelling: signed char is registered as "VQ::s8" and long long as "VQ::s64".
        const Case cases[] = {
            { VQ::VqTypeInfo<char>::Uuid(), "char", &VQ::IntSerializer<char>::GetInstance() },
            { VQ::VqTypeInfo<signed char>::Uuid(), "VQ::s8", &VQ::IntSerializer<signed char>::GetInstance() },
            { VQ::VqTypeInfo<unsigned short>::Uuid(), "unsigned short", &VQ::UIntSerializer<unsigned short>::GetInstance() },
            { VQ::VqTypeInfo<long>::Uuid(), "long", &VQ::LongSerializer<long>::GetInstance() },
            { VQ::VqTypeInfo<unsigned long>::Uuid(), "unsigned long", &VQ::ULongSerializer<unsigned long>::GetInstance() },
            { VQ::VqTypeInfo<long long>::Uuid(), "VQ::s64", &VQ::LongLongSerializer::GetInstance() },
            { VQ::VqTypeInfo<unsigned long long>::Uuid(), "VQ::u64", &VQ::ULongLongSerializer::GetInstance() },
            { VQ::Uuid::CreateString("{A0CA880C-AFE4-43CB-926C-59AC48496112}"), "bool", &VQ::BoolSerializer::GetInstance() },
            { VQ::VqTypeInfo<float>::Uuid(), "float", &VQ::FloatSerializer<float>::GetInstance() },
            { VQ::Uuid::CreateString("{110C4B14-11A8-4E9D-8638-5051013A56AC}"), "double", &VQ::FloatSerializer<double>::GetInstance() },
        };
        for (const Case& c : cases)
        {
            const auto* data = m_context.FindClassData(c.m_id);
            ASSERT_NE(data, nullptr) << c.m_name;
            EXPECT_STREQ(data->m_name, c.m_name);
            // The class data point at the one shared instance of the type's serializer.
            EXPECT_EQ(data->m_serializer.get(), c.m_serializer) << c.m_name;
            ASSERT_NE(data->m_factory, nullptr);
            // The factory's own Destroy has to release what its Create made.
            void* instance = data->m_factory->Create(data->m_name);
            EXPECT_NE(instance, nullptr);
            data->m_factory->Destroy(instance);
        }
    }

    TEST_F(PrimitiveSerializerTest, TextFormsOfValues)
    {
        // Character types are written as numbers, not as characters: the byte 0xFF is -1 in a
        // signed char and 255 in an unsigned one.
        EXPECT_EQ(ToText<char>(static_cast<char>(0xFF)), "-1");
        EXPECT_EQ(ToText<unsigned char>(0xFF), "255");
        EXPECT_EQ(ToText<short>(-1234), "-1234");
        // This value does not fit in 32 bits, so the row needs a 64-bit long.
        EXPECT_EQ(ToText<long>(-5000000000L), "-5000000000");
        EXPECT_EQ(ToText<unsigned long long>(18446744073709551615ull), "18446744073709551615");
        EXPECT_EQ(ToText<double>(1.25), "1.2500000");
        EXPECT_EQ(ToText<float>(0.5f), "0.5000000");
        EXPECT_EQ(ToText<bool>(true), "true");
        EXPECT_EQ(ToText<bool>(false), "false");
        EXPECT_EQ(ToText<int>(-7, true), "-7"); // the big-endian bytes are swapped back
    }

    // Seven decimals are too few for a small value or one with more digits: a saved tolerance, mass or
    // time must come back from an XML or JSON object stream as the same number, not rounded or as zero.
    TEST_F(PrimitiveSerializerTest, TextOfFloatsReadsBackAsTheSameValue)
    {
        // With seven decimals 1e-9 would be written as 0.0000000 and load as zero, and 2.0 / 3.0
        // would lose all digits after the seventh. The comparison is exact, with no tolerance.
        for (const double value : { 1e-9, -3.5e-12, 0.123456789012345, 2.0 / 3.0, 1e-300, 12345.678901234567 })
        {
            const std::string text = ToText<double>(value);
            EXPECT_EQ(ValueOf<double>(FromText<double>(text.c_str())), value) << text;
        }
        // 1e-38f lies below the smallest normal float, about 1.18e-38, so the list covers a
        // subnormal value as well.
        for (const float value : { 1e-8f, -3.5e-9f, 0.012345679f, 0.98765432f, 1e-38f })
        {
            const std::string text = ToText<float>(value);
            EXPECT_EQ(ValueOf<float>(FromText<float>(text.c_str())), value) << text;
        }
        // Values that seven decimals hold keep their text.
        EXPECT_EQ(ToText<double>(0.5), "0.5000000");
        EXPECT_EQ(ToText<float>(-2.25f), "-2.2500000");
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrimitiveSerializerTest, LargestDoublesHaveTheirWholeTextForm)
    {
        // Over 300 characters each: the text form is not cut, and it reads back as the same value.
        for (const double value : { DBL_MAX, -DBL_MAX, 1e300 })
        {
            // The longest text is that of -DBL_MAX: a sign, 309 digits, the point and seven
            // decimals make 318 characters, which fit with the terminator.
            char expected[400];
            std::snprintf(expected, sizeof(expected), "%.7f", value);
            const std::string text = ToText<double>(value);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(ValueOf<double>(FromText<double>(text.c_str())), value);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrimitiveSerializerTest, TextParsesNarrowsAndMatchesSave)
    {
        // The lowest char and the highest unsigned char sit exactly on the edge of their range and
        // must still be taken.
        EXPECT_EQ(ValueOf<char>(FromText<char>("-128")), -128);
        EXPECT_EQ(ValueOf<unsigned char>(FromText<unsigned char>("255")), 255);
        EXPECT_EQ(ValueOf<double>(FromText<double>("0.0000000")), 0.0);
        EXPECT_EQ(ValueOf<float>(FromText<float>("0.25")), 0.25f);
        EXPECT_EQ(ValueOf<long long>(FromText<long long>("-9000000000")), -9000000000LL);
        EXPECT_EQ(ValueOf<bool>(FromText<bool>("true")), true);
        EXPECT_EQ(ValueOf<bool>(FromText<bool>("false")), false);
        // White space around the word is skipped; the word itself must match exactly, as the
        // refused spellings in a later test show.
        EXPECT_EQ(ValueOf<bool>(FromText<bool>(" true\n")), true);
        EXPECT_EQ(FromText<int>("1", true), (ByteContainerStream::Container{ 0, 0, 0, 1 }));
        // Checked before the version calls below, which raise asserts on purpose.
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Version 0 is the one used for valid text in these tests. The results are ignored here;
        // comparing the whole list shows that each call raises one assert, in this order, and that
        // nothing else did.
        FromText<int>("1", false, 1);
        FromText<unsigned int>("1", false, 1);
        FromText<float>("1", false, 1);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unknown char, short, int version!",
                                         "Unknown unsigned char, short, int version!", "Unknown float/double version!" }));
    }

    TEST_F(PrimitiveSerializerTest, IntegerTextPastTheTypesRangeIsRefused)
    {
        // A generic lambda lets each row choose its type through its first argument alone.
        const auto expect = [this](auto value, const char* text, bool accepted) { ExpectText(value, text, accepted); };
        expect(char{ 127 }, "127", true);
        expect(char{}, "128", false);
        // Cut to eight bits, 300 would load as 44, a plausible but wrong number. In the same way
        // 70000 would become 4464 in an unsigned short.
        expect(char{}, "300", false);
        expect(char{}, "-129", false);
        expect(static_cast<signed char>(-128), "-128", true);
        expect(static_cast<unsigned char>(0), "256", false);
        expect(static_cast<short>(-32768), "-32768", true);
        expect(short{}, "40000", false);
        expect(static_cast<unsigned short>(65535), "65535", true);
        expect(static_cast<unsigned short>(0), "70000", false);
        expect(static_cast<unsigned short>(0), "-1", false);
        // A minus sign alone is no reason to refuse: negative zero is still 0 and in range for an
        // unsigned type.
        expect(static_cast<unsigned short>(0), "-0", true);
        expect(int{}, "2147483648", false);
        expect(static_cast<unsigned int>(0), "4294967296", false);
        expect(static_cast<unsigned int>(0), " -7", false);
        expect(long{}, "9223372036854775808", false);
        // Written as a subtraction because 9223372036854775808 does not fit in a long long before
        // the minus is applied.
        expect(static_cast<long long>(-9223372036854775807LL - 1), "-9223372036854775808", true);
        expect(0LL, "-9223372036854775809", false);
        // The C library's unsigned parsing accepts a minus and wraps, which would turn -1 into the
        // largest value, so the sign needs its own check.
        expect(0UL, "-1", false);
        expect(~0ULL, "18446744073709551615", true);
        expect(0ULL, "18446744073709551616", false);
        // One error for each of the 14 refused rows; a row added or removed above changes this
        // number.
        EXPECT_EQ(m_trace.Errors().size(), 14u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrimitiveSerializerTest, TextThatIsNoWholeNumberOfTheTypeIsRefused)
    {
        // A stored value that would load as another number (0 for no digits, 1 for "1e3") must fail its
        // element's load instead; each row gives nothing, or the value Save writes.
        const auto expect = [this](auto value, const char* text, bool accepted) { ExpectText(value, text, accepted); };
        // The expected value 0 does not hide a bad parse: a refused row must write no bytes at
        // all, so text that loads as 0 fails the test.
        const unsigned short index = 0;
        expect(index, "abc", false);
        expect(index, "", false);
        expect(index, "1e3", false);
        expect(index, "12abc", false);
        expect(index, "0x10", false);
        expect(index, "1.5", false);
        expect(index, "-", false);
        // The words for non-finite values are valid for floating-point types only; the same texts
        // are accepted further down.
        expect(index, "nan", false);
        expect(index, "inf", false);
        // Surrounding spaces and a leading plus are allowed, as they do not change the number; a
        // second number after a space, as in "7 8", is not.
        expect(static_cast<unsigned short>(12), " 12 ", true);
        expect(static_cast<unsigned short>(12), "+12", true);
        expect(char{}, "x", false);
        expect(int{}, "-3x", false);
        expect(int{ -3 }, "-3", true);
        expect(0LL, "7 8", false);
        expect(0ULL, "", false);
        expect(0.0f, "abc", false);
        expect(0.0f, "", false);
        expect(0.0f, "1.5x", false);
        // Past the largest float, about 3.4e38, though a double could hold it. Text that overflows
        // is refused rather than loaded as infinity, which must be spelled out to be accepted.
        expect(0.0f, "1e39", false);
        expect(0.0, "1e400", false);
        expect(0.0, "0,5", false);
        expect(1000.0f, "1e3", true);
        expect(-0.25, " -0.2500000", true);
        // DataToText writes a non-finite value this way, so such files read back as they were.
        expect(std::numeric_limits<float>::infinity(), "inf", true);
        expect(-std::numeric_limits<double>::infinity(), "-inf", true);
        expect(std::numeric_limits<double>::quiet_NaN(), "nan", true);
        expect(std::numeric_limits<float>::quiet_NaN(), "-nan", true);
        // The text form of a bool is "true" or "false"; "True" or "1" loaded as false would be the opposite value.
        for (const char* text : { "True", "1", "abc", "", "FALSE" })
        {
            // A fresh container for each text, so bytes written for one cannot affect the check of
            // the next.
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            EXPECT_EQ(SerializerOf<bool>().TextToData(text, 0, stream, false), 0u) << text;
            EXPECT_TRUE(bytes.empty()) << text;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrimitiveSerializerTest, BigEndianRoundTripAndShortStreams)
    {
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        int one = 1;
        // The return value is the number of bytes written, and big-endian order puts the 1 in the
        // last byte.
        EXPECT_EQ(SerializerOf<int>().Save(&one, stream, true), 4u);
        EXPECT_EQ(bytes, (ByteContainerStream::Container{ 0, 0, 0, 1 }));
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        int loaded = 0;
        EXPECT_TRUE(SerializerOf<int>().Load(&loaded, stream, 0, true));
        EXPECT_EQ(loaded, 1);

        // One byte short of an int. Load has to fail without writing part of the value, which the
        // 99 makes visible.
        ByteContainerStream::Container three{ 1, 2, 3 };
        ByteContainerStream shortStream(&three);
        int untouched = 99;
        EXPECT_FALSE(SerializerOf<int>().Load(&untouched, shortStream, 0, false));
        EXPECT_EQ(untouched, 99);

        // Two bytes cannot be an int either. DataToText reports that through an assert, where Load
        // just returns false.
        ByteContainerStream::Container wrong{ 1, 2 };
        ByteContainerStream wrongStream(&wrong);
        ByteContainerStream::Container out;
        ByteContainerStream outStream(&out);
        SerializerOf<int>().DataToText(wrongStream, outStream, false);
        EXPECT_TRUE(m_trace.HasAssert("Invalid data size"));
    }

    TEST_F(PrimitiveSerializerTest, StoredBoolBytesOtherThanZeroReadAsTrue)
    {
        ByteContainerStream::Container bytes{ 0, 1, 63 };
        ByteContainerStream stream(&bytes);
        std::vector<bool> loaded;
        for (int i = 0; i < 3; ++i)
        {
            // An unsigned char receives the value because reading a bool that holds a byte such as
            // 63 or 0xAA is undefined. The starting 0xAA also fails the range check if Load writes
            // nothing.
            unsigned char raw = 0xAA; // a bool read must write a valid bool, whatever the byte was
            ASSERT_TRUE(SerializerOf<bool>().Load(&raw, stream, 0, false));
            EXPECT_LE(raw, 1u);
            loaded.push_back(raw != 0);
        }
        // The three loads share one stream, each taking one byte, so 0, 1 and 63 arrive in that
        // order.
        EXPECT_EQ(loaded, (std::vector<bool>{ false, true, true }));
    }

    // Under a host's decimal-comma locale the text forms still use a point, and a comma is no decimal point.
    TEST_F(PrimitiveSerializerTest, TextFormsDoNotFollowADecimalCommaLocale)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        // Without a comma locale in force the checks below would pass and prove nothing, so the
        // test stops with the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        EXPECT_EQ(ToText(0.5f), "0.5000000");
        EXPECT_EQ(ToText(-1.5), "-1.5000000");
        // Seven decimals cannot hold 1e-9, so this is the longer form with 17 significant digits,
        // and it needs a point as well.
        EXPECT_EQ(ToText(1e-9), "1.0000000000000001e-09");
        // Widened to double, 0.1f is 0.10000000149..., but read as a float the short text gives
        // 0.1f again, so seven decimals are enough.
        EXPECT_EQ(ToText(0.1f), "0.1000000");
        EXPECT_EQ(ValueOf<double>(FromText<double>("2.5")), 2.5);
        EXPECT_EQ(ValueOf<float>(FromText<float>("2.5")), 2.5f);
        VqTest::RecordingTrace trace;
        // The text must be refused as a whole; stopping at the comma would load 2.
        EXPECT_TRUE(FromText<double>("2,5").empty());
        // Integers get no digit grouping from the locale.
        EXPECT_EQ(ToText(static_cast<long long>(-1234567)), "-1234567");
        EXPECT_EQ(ToText(1234567u), "1234567");
    }

    TEST_F(PrimitiveSerializerTest, CompareValueData)
    {
        // Around 1, b is the next float up, about 1.2e-7 away, and c is about 9.5e-7 away. The
        // tolerance has to lie between the two: rounding noise counts as equal, a slightly larger
        // step does not.
        const float a = 1.0f, b = 1.0000001f, c = 1.000001f;
        EXPECT_TRUE(SerializerOf<float>().CompareValueData(&a, &b));
        EXPECT_FALSE(SerializerOf<float>().CompareValueData(&a, &c));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN is unequal even to the very same object, while infinity, tested below, equals
        // itself.
        EXPECT_FALSE(SerializerOf<double>().CompareValueData(&nan, &nan));
        const int x = 3, y = 4;
        EXPECT_FALSE(SerializerOf<int>().CompareValueData(&x, &y));
        EXPECT_TRUE(SerializerOf<int>().CompareValueData(&x, &x));
    }

    // An infinity differs from itself by NaN, yet it is the same value: a data patch or an override check must not
    // see it as changed.
    TEST_F(PrimitiveSerializerTest, InfinityComparesEqualToItselfOnly)
    {
        struct Case
        {
            float m_lhs;
            float m_rhs;
            bool m_equal;
        };
        const float inf = std::numeric_limits<float>::infinity();
        // The finite limits are listed to show that an infinity does not match the largest number
        // of its own sign, whose distance to it is infinite.
        const Case cases[] = {
            { inf, inf, true },
            { -inf, -inf, true },
            { inf, -inf, false },
            { inf, FLT_MAX, false },
            { -inf, -FLT_MAX, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(SerializerOf<float>().CompareValueData(&c.m_lhs, &c.m_rhs), c.m_equal) << c.m_lhs << " " << c.m_rhs;
            // Widening keeps infinities and FLT_MAX exact, so the same expected result holds for
            // the double serializer.
            const double lhs = c.m_lhs, rhs = c.m_rhs;
            EXPECT_EQ(SerializerOf<double>().CompareValueData(&lhs, &rhs), c.m_equal) << lhs << " " << rhs;
        }
    }

    TEST_F(PrimitiveSerializerTest, EmptySerializerWritesAndReadsNothing)
    {
        // For this serializer 0 bytes is the normal outcome, whereas for the others it marks
        // refused text. Load still succeeds and leaves the target alone.
        auto& empty = VQ::Serialize::EmptySerializer::GetInstance();
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        int value = 5;
        EXPECT_EQ(empty.Save(&value, stream, false), 0u);
        EXPECT_EQ(empty.TextToData("anything", 0, stream, false), 0u);
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(empty.Load(&value, stream, 0, false));
        EXPECT_EQ(value, 5);
    }
} // namespace

namespace
{
    enum class SignedLevel : short
    {
        Low = -3,
    };
    // Argument-dependent lookup reaches this overload through the template argument of
    // type_identity, which is why it stands in the enum's own namespace. The id must differ from
    // that of any other type in the same context.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<SignedLevel>) { return VQ::Uuid::CreateString("{3F0E1D2C-4B5A-4968-8776-A5B4C3D2E1F0}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<SignedLevel>) { return VQ::TypeNameString("SignedLevel"); }

    TEST(EnumSerializerTest, StoresTheUnderlyingIntegerInItsOwnWidth)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context(true, false);
        // Has to come before the lookup on the next line, whose result is dereferenced without a
        // check.
        context.Enum<SignedLevel>()->Value("Low", SignedLevel::Low);
        auto& serializer = *context.FindClassData(VQ::VqTypeInfo<SignedLevel>::Uuid())->m_serializer;

        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        const SignedLevel low = SignedLevel::Low;
        EXPECT_EQ(serializer.Save(&low, stream, true), sizeof(short));
        // -3 in 16 bits is 0xFFFD, written high byte first. An enum stored as an int would give
        // four bytes.
        EXPECT_EQ(bytes, (ByteContainerStream::Container{ 0xFF, 0xFD }));

        // The stream stands at its end after Save; the text step reads the same bytes back in the
        // same order.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        ByteContainerStream::Container text;
        ByteContainerStream textStream(&text);
        serializer.DataToText(stream, textStream, true);
        EXPECT_EQ(std::string(text.begin(), text.end()), "-3");

        ByteContainerStream::Container parsed;
        ByteContainerStream parsedStream(&parsed);
        // The text holds the number, not the enumerator's name, and this time the low byte comes
        // first, in both the parse and the load.
        serializer.TextToData("-3", 0, parsedStream, false);
        parsedStream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        SignedLevel loaded{};
        EXPECT_TRUE(serializer.Load(&loaded, parsedStream, 0, false));
        EXPECT_EQ(loaded, SignedLevel::Low);
        EXPECT_TRUE(serializer.CompareValueData(&loaded, &low));
        EXPECT_TRUE(trace.Asserts().empty());

        // Last on purpose, since the check above expects no asserts so far.
        serializer.TextToData("1", 2, parsedStream, false);
        EXPECT_TRUE(trace.HasAssert("Unknown enum version!"));
    }

    // An unsigned type one byte wide, so that a cut value is easy to hit and a minus sign is out
    // of range.
    enum class ByteLevel : unsigned char
    {
        Top = 255,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<ByteLevel>) { return VQ::Uuid::CreateString("{6B1D8E0F-2A3C-4D5E-9F60-718293A4B5C6}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<ByteLevel>) { return VQ::TypeNameString("ByteLevel"); }

    TEST(EnumSerializerTest, TextPastTheUnderlyingRangeIsRefused)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context(true, false);
        context.Enum<SignedLevel>()->Value("Low", SignedLevel::Low);
        context.Enum<ByteLevel>()->Value("Top", ByteLevel::Top);
        auto& signedSerializer = *context.FindClassData(VQ::VqTypeInfo<SignedLevel>::Uuid())->m_serializer;
        auto& byteSerializer = *context.FindClassData(VQ::VqTypeInfo<ByteLevel>::Uuid())->m_serializer;
        struct Case
        {
            VQ::Serialize::IDataSerializer* m_serializer;
            const char* m_text;
            // Its size is also the expected return value of TextToData, so an empty list stands
            // for both signs of a refusal.
            ByteContainerStream::Container m_bytes; // empty when refused
        };
        // Only the range of the underlying type counts, not the list of enumerators: 32767 is
        // accepted although no SignedLevel has that value. Bytes are low first, so -32768, or
        // 0x8000, gives 00 80, and -2, or 0xFFFE, gives FE FF.
        const Case cases[] = {
            { &signedSerializer, "-32768", { 0x00, 0x80 } },
            { &signedSerializer, "32767", { 0xFF, 0x7F } },
            { &signedSerializer, "32768", {} },
            { &signedSerializer, "-32769", {} },
            { &byteSerializer, "255", { 0xFF } },
            // 256 cut to a byte would be 0, and 257 the enumerator 1.
            { &byteSerializer, "256", {} },
            { &byteSerializer, "257", {} },
            { &byteSerializer, "-1", {} },
            { &byteSerializer, "99999999999999999999", {} },
            // No digits, or anything after them, would load as enumerator 0 or the digits' value.
            { &byteSerializer, "abc", {} },
            { &byteSerializer, "", {} },
            { &byteSerializer, "1e3", {} },
            { &signedSerializer, "2x", {} },
            { &signedSerializer, "-", {} },
            { &signedSerializer, " -2 ", { 0xFE, 0xFF } },
        };
        for (const Case& c : cases)
        {
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            EXPECT_EQ(c.m_serializer->TextToData(c.m_text, 0, stream, false), c.m_bytes.size()) << c.m_text;
            EXPECT_EQ(bytes, c.m_bytes) << c.m_text;
        }
        // Of the 15 rows 4 are accepted, and each of the other 11 reports one error.
        EXPECT_EQ(trace.Errors().size(), 11u);
    }
} // namespace

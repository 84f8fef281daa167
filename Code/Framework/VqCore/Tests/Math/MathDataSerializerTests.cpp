/*
 * Checks how the math types are stored: which ones have a serializer of their own, which ones are
 * classes of named fields, and how their binary and text forms read back. Most tests build a fresh
 * SerializeContext, look up a serializer by type identifier and drive it directly through
 * in-memory streams, while the identifier tests use the UuidSerializer instance. For the float
 * types, empty output from the text helpers means that the input was refused. The last test puts
 * many of the types into one class and sends it through whole XML and binary object streams.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/MathScriptHelpers.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorN.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace MathDataSerializerTests
{
    using VQ::SerializeContext;
    using VQ::Transform;
    using VQ::Vector3;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // Gives null both for a type the context does not know and for a known class without a
    // serializer. The pointer is borrowed from m_serializer, so the context has to outlive its
    // use.
    VQ::Serialize::IDataSerializer* SerializerOf(const SerializeContext& context, const VQ::Uuid& typeId)
    {
        const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
        return classData ? classData->m_serializer.get() : nullptr;
    }

    // Many tests dereference this result at once, so T must be a type that is registered with a
    // serializer.
    template<class T>
    VQ::Serialize::IDataSerializer* SerializerOf(const SerializeContext& context)
    {
        return SerializerOf(context, VQ::VqTypeInfo<T>::Uuid());
    }

    // The size is in bytes, so a caller can pass one byte less than a whole value to test a short
    // input. If the serializer writes nothing, the result is an empty string.
    std::string DataToText(VQ::Serialize::IDataSerializer& serializer, const void* bytes, std::size_t size, bool bigEndian = false)
    {
        VQ::IO::MemoryStream in(bytes, size);
        Bytes text;
        VQ::IO::ByteContainerStream out(&text);
        serializer.DataToText(in, out, bigEndian);
        return std::string(text.begin(), text.end());
    }

    // Returns the floats the serializer wrote, in native byte order. An empty vector means a
    // refused text, which differs from a vector of zeros, the result of a text whose values are
    // missing. The version matters to Transform, whose float count depends on it. The byte count
    // the serializer reports must match what arrived in the stream.
    std::vector<float> TextToFloats(VQ::Serialize::IDataSerializer& serializer, const char* text, unsigned int version = 0)
    {
        Bytes data;
        VQ::IO::ByteContainerStream stream(&data);
        const std::size_t written = serializer.TextToData(text, version, stream, false);
        EXPECT_EQ(written, data.size());
        std::vector<float> values(data.size() / sizeof(float));
        // A refused text writes nothing, and an empty vector's data may be null.
        if (!values.empty())
        {
            std::memcpy(values.data(), data.data(), values.size() * sizeof(float));
        }
        return values;
    }

    TEST(MathDataSerializer, EveryFloatBasedTypeIsAPrimitiveWithItsSerializer)
    {
        SerializeContext context;
        for (const VQ::Uuid& typeId : { VQ::VqTypeInfo<VQ::Vector2>::Uuid(), VQ::VqTypeInfo<Vector3>::Uuid(),
                                        VQ::VqTypeInfo<VQ::Vector4>::Uuid(), VQ::VqTypeInfo<VQ::Quaternion>::Uuid(),
                                        VQ::VqTypeInfo<VQ::Color>::Uuid(), VQ::VqTypeInfo<VQ::Matrix3x3>::Uuid(),
                                        VQ::VqTypeInfo<VQ::Matrix3x4>::Uuid(), VQ::VqTypeInfo<VQ::Matrix4x4>::Uuid(),
                                        VQ::VqTypeInfo<Transform>::Uuid() })
        {
            const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
            // The checks below dereference classData, so an unregistered type has to end the test
            // here.
            ASSERT_NE(classData, nullptr) << typeId.ToString<std::string>();
            EXPECT_NE(classData->m_serializer.get(), nullptr) << classData->m_name;
            // A type with its own serializer is a leaf: its value is one block written by that
            // serializer, with no child fields beside it.
            EXPECT_TRUE(classData->m_elements.empty()) << classData->m_name;
        }
        // Version 2 is the layout that Save writes: rotation, one scale, translation. The load
        // test further down shows that versions 0 and 1 select other layouts, so this number and
        // the written layout must change together.
        EXPECT_EQ(context.FindClassData(VQ::VqTypeInfo<Transform>::Uuid())->m_version, 2u);

        // An identifier is an object with the one member "Value".
        const VQ::Serialize::ClassData* crc = context.FindClassData(VQ::VqTypeInfo<VQ::Crc32>::Uuid());
        ASSERT_NE(crc, nullptr);
        EXPECT_EQ(crc->m_serializer.get(), nullptr);
        ASSERT_EQ(crc->m_elements.size(), 1u);
        EXPECT_STREQ(crc->m_elements[0].m_name, "Value");
    }

    TEST(MathDataSerializer, ShapesAreClassesOfTheirNamedFields)
    {
        SerializeContext context;
        struct Case
        {
            VQ::Uuid m_typeId;
            std::vector<std::string> m_fields;
        };
        // The vectors are compared element by element, so the order of the fields is pinned as
        // well as their names.
        const Case cases[] = {
            { VQ::VqTypeInfo<VQ::Aabb>::Uuid(), { "min", "max" } },
            { VQ::VqTypeInfo<VQ::Obb>::Uuid(), { "position", "rotation", "halfLengths" } },
            { VQ::VqTypeInfo<VQ::Plane>::Uuid(), { "plane" } },
            { VQ::VqTypeInfo<VQ::VectorN>::Uuid(), { "NumElements", "Values" } },
            { VQ::VqTypeInfo<VQ::MatrixMxN>::Uuid(), { "RowCount", "ColCount", "RowGroups", "ColGroups", "Values" } },
        };
        for (const Case& c : cases)
        {
            const VQ::Serialize::ClassData* classData = context.FindClassData(c.m_typeId);
            ASSERT_NE(classData, nullptr) << c.m_typeId.ToString<std::string>();
            std::vector<std::string> fields;
            for (const auto& element : classData->m_elements)
            {
                // The names are copied into strings because comparing the character pointers would
                // compare addresses, not text.
                fields.emplace_back(element.m_name);
            }
            EXPECT_EQ(fields, c.m_fields) << classData->m_name;
        }
    }

    TEST(MathDataSerializer, TextFormIsSevenDecimalsSeparatedByOneBlankAndMissingValuesReadAsZero)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<Vector3>(context);
        const float values[] = { 1.0f, 2.5f, -3.0f };
        EXPECT_EQ(DataToText(serializer, values, sizeof(values)), "1.0000000 2.5000000 -3.0000000");
        // Eleven bytes hold two whole floats and a part of the third. The serializer must write
        // nothing at all, not the two floats it could still read.
        EXPECT_EQ(DataToText(serializer, values, sizeof(values) - 1), "");

        struct Case
        {
            const char* m_text;
            std::vector<float> m_expected;
        };
        // The type decides the count: "1 2" is filled up with a zero to three values, and the
        // fourth value of "4 5 6 7" is ignored. A bad value anywhere refuses the whole text, so "1
        // x 3" does not leave a 1 behind.
        const Case cases[] = {
            { "1 2", { 1.0f, 2.0f, 0.0f } },
            // A value that is no number fails the text; it used to read as 0.
            { "abc", {} },
            { "1 x 3", {} },
            { "4 5 6 7", { 4.0f, 5.0f, 6.0f } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(TextToFloats(serializer, c.m_text), c.m_expected) << c.m_text;
        }
    }

    // Text of a value as a person or another program may have written it into a file: blanks of every kind,
    // signs, a value past the float range, separators that are no blanks, an empty text.
    TEST(MathDataSerializer, TextWrittenByHandReadsOrIsRefusedWhole)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<Vector3>(context);
        struct Case
        {
            const char* m_text;
            std::vector<float> m_expected;
        };
        // An empty expectation means refused, three zeros mean read with every value missing; an
        // empty or blank text is the second case. 1e39 is above the largest float, about 3.4e38,
        // and must be refused, not turned into infinity. In "3garbage" the number is followed
        // directly by other characters, which refuses the text even though three numbers could be
        // read.
        const Case cases[] = {
            { " \t1\n2\r\n3  ", { 1.0f, 2.0f, 3.0f } },
            { "+1 -0 .5", { 1.0f, -0.0f, 0.5f } },
            { "1e39 0 0", {} },
            { "0 -1e39 0", {} },
            { "1,2,3", {} },
            { "1;2;3", {} },
            { "", { 0.0f, 0.0f, 0.0f } },
            { "   ", { 0.0f, 0.0f, 0.0f } },
            { "1 2 3garbage", {} },
            { "3.4028235e38 -3.4028235e38 1.17549435e-38", { 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f } },
        };
        for (const Case& c : cases)
        {
            const std::vector<float> read = TextToFloats(serializer, c.m_text);
            EXPECT_EQ(read, c.m_expected) << c.m_text;
            // -0.0f equals 0.0f in the comparison above, so the sign of the middle value, as in
            // "+1 -0 .5", needs a check of its own. The size test keeps refused texts, whose
            // vectors are empty, from being indexed.
            if (read.size() == 3 && c.m_expected.size() == 3)
            {
                EXPECT_EQ(std::signbit(read[1]), std::signbit(c.m_expected[1])) << c.m_text;
            }
        }
    }

    // Large values (world positions, far planes) make long texts: a matrix of them must come
    // back whole from the text form, to the last element.
    TEST(MathDataSerializer, TextOfTheLongestValuesKeepsEveryElement)
    {
        SerializeContext context;
        struct Case
        {
            // m_count is the number of floats in the binary form of the type. It must fit
            // m_version, because the text is read back with the count of that layout.
            VQ::Uuid m_typeId;
            std::size_t m_count;
            unsigned int m_version;
        };
        const Case cases[] = {
            { VQ::VqTypeInfo<VQ::Vector4>::Uuid(), 4, 0 },
            { VQ::VqTypeInfo<VQ::Matrix3x3>::Uuid(), 9, 0 },
            { VQ::VqTypeInfo<VQ::Matrix3x4>::Uuid(), 12, 0 },
            { VQ::VqTypeInfo<VQ::Matrix4x4>::Uuid(), 16, 0 },
            { VQ::VqTypeInfo<VQ::Transform>::Uuid(), 8, 2 }, // the uniform-scale layout it writes
        };
        // With seven decimals, the largest negative float takes 48 characters: a sign, 39 digits,
        // the point and 7 decimals. Sixteen of them with 15 blanks make 783, so a buffer sized for
        // ordinary values would cut the text.
        for (const float value : { -1234567.0f, -std::numeric_limits<float>::max() })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_count);
                VQ::Serialize::IDataSerializer* serializer = SerializerOf(context, c.m_typeId);
                ASSERT_NE(serializer, nullptr);
                const std::vector<float> values(c.m_count, value);
                const std::string text = DataToText(*serializer, values.data(), values.size() * sizeof(float));
                // Missing values read as zero, so a text cut between two values would still be
                // accepted and give the right count. Only comparing the values themselves shows
                // the lost tail.
                EXPECT_EQ(TextToFloats(*serializer, text.c_str(), c.m_version), values) << text;
            }
        }
    }

    // Seven decimals hold too few digits for a value below one: a small scale, tolerance or
    // quaternion part must come back from the text as the same float, not rounded or as zero.
    TEST(MathDataSerializer, TextOfSmallValuesReadsBackAsTheSameFloats)
    {
        SerializeContext context;
        for (const VQ::Uuid& typeId : { VQ::VqTypeInfo<Vector3>::Uuid(), VQ::VqTypeInfo<VQ::Matrix4x4>::Uuid() })
        {
            VQ::Serialize::IDataSerializer* serializer = SerializerOf(context, typeId);
            ASSERT_NE(serializer, nullptr);
            // With seven decimals 1e-8 would become 0.0000000 and 0.012345679 would become
            // 0.0123457. denorm_min is the smallest positive float, so any rounding down there
            // gives zero.
            for (const float value : { 1e-8f, -3.5e-9f, 1e-20f, std::numeric_limits<float>::denorm_min(), 0.012345679f, 0.98765432f })
            {
                // The count has to follow the type, 3 floats for Vector3 and 16 for Matrix4x4, or
                // the vectors would differ in size whatever the text holds.
                const std::vector<float> values(typeId == VQ::VqTypeInfo<Vector3>::Uuid() ? 3 : 16, value);
                const std::string text = DataToText(*serializer, values.data(), values.size() * sizeof(float));
                EXPECT_EQ(TextToFloats(*serializer, text.c_str()), values) << text;
            }
        }
    }

    // A value the binary form holds comes back from the text form: infinities and NaN included, and the
    // big-endian form reversed on both ways.
    TEST(MathDataSerializer, TextOfNonFiniteAndBigEndianValuesReadsBack)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<VQ::Vector4>(context);
        const float values[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(), -0.0f };
        const std::string text = DataToText(serializer, values, sizeof(values));
        const std::vector<float> back = TextToFloats(serializer, text.c_str());
        ASSERT_EQ(back.size(), 4u) << text;
        EXPECT_EQ(back[0], values[0]) << text;
        EXPECT_EQ(back[1], values[1]) << text;
        // NaN is unequal to itself and -0 equals 0, so these two values need isnan and signbit
        // where the infinities can use plain equality.
        EXPECT_TRUE(std::isnan(back[2])) << text;
        EXPECT_TRUE(std::signbit(back[3])) << text;

        float swapped[4];
        const float plain[] = { 1.5f, -2.25f, 1e30f, 7e-12f };
        std::memcpy(swapped, plain, sizeof(plain));
        // From here on the array holds reversed bytes and its elements are no longer meaningful as
        // floats; it stands for a big-endian block in memory.
        VQ::FloatArrayTextSerializer::SwapBytes(swapped, 4);
        VQ::IO::MemoryStream in(swapped, sizeof(swapped));
        Bytes textBytes;
        VQ::IO::ByteContainerStream out(&textBytes);
        serializer.DataToText(in, out, true);
        const std::string bigText(textBytes.begin(), textBytes.end());
        Bytes data;
        VQ::IO::ByteContainerStream stream(&data);
        // The flag true asks for reversed bytes on output, just as it announced reversed bytes on
        // input in DataToText above. Passing it on one side only would give the bytes of the plain
        // values.
        ASSERT_EQ(serializer.TextToData(bigText.c_str(), 0, stream, true), sizeof(plain)) << bigText;
        // Compared as bytes because a reversed pattern can happen to be a NaN, which would fail a
        // float comparison even when every byte matches.
        EXPECT_EQ(std::memcmp(data.data(), swapped, sizeof(swapped)), 0) << bigText;
    }

    TEST(MathDataSerializer, BigEndianReversesEachFloatAndShortStreamsDoNotLoad)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<VQ::Vector2>(context);
        const VQ::Vector2 value(1.0f, -2.0f);
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        // Save returns the number of bytes written: two floats of four bytes.
        ASSERT_EQ(serializer.Save(&value, out, true), 8u);
        float native[2];
        value.StoreToFloat2(native);
        const auto* nativeBytes = reinterpret_cast<const unsigned char*>(native);
        for (std::size_t i = 0; i < 8; ++i)
        {
            // The index mirrors a byte within its own float. For i = 5 it is 4 + 3 - 1 = 6, so the
            // second byte of the second float comes from its third native byte. The order of the
            // floats themselves stays the same.
            EXPECT_EQ(bytes[i], nativeBytes[(i / 4) * 4 + 3 - i % 4]) << i;
        }
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        VQ::Vector2 loaded;
        ASSERT_TRUE(serializer.Load(&loaded, in, 0, true));
        EXPECT_EQ(loaded.GetX(), 1.0f);
        EXPECT_EQ(loaded.GetY(), -2.0f);

        // A Matrix4x4 needs 64 bytes, so this block is one byte short. It is filled with zeros
        // while the matrix starts as identity, so a load that copied some of it before failing
        // would show below.
        const Bytes shortBlock(63, 0);
        VQ::IO::MemoryStream shortStream(shortBlock.data(), shortBlock.size());
        VQ::Matrix4x4 matrix = VQ::Matrix4x4::CreateIdentity();
        EXPECT_FALSE(SerializerOf<VQ::Matrix4x4>(context)->Load(&matrix, shortStream, 0));
        EXPECT_TRUE(matrix.IsClose(VQ::Matrix4x4::CreateIdentity()));
    }

    // A stream long enough in total can still hold too few bytes after its
    // position; a load that fails must leave the identifier as it was.
    TEST(MathDataSerializer, UuidLoadOfTooFewRemainingBytesLeavesTheIdentifier)
    {
        const VQ::Uuid original = VQ::Uuid::CreateName("kept");
        Bytes bytes(20, 0xAB);
        // An identifier takes 16 bytes. In a stream of 20 these positions leave 15, 1 and 0 bytes,
        // so a check of the total length alone would let each of them through.
        for (const std::size_t position : { std::size_t{ 5 }, std::size_t{ 19 }, std::size_t{ 20 } })
        {
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            in.Seek(static_cast<VQ::s64>(position), VQ::IO::GenericStream::SeekMode::Begin);
            VQ::Uuid loaded = original;
            EXPECT_FALSE(VQ::UuidSerializer::GetInstance().Load(&loaded, in, 0)) << position;
            EXPECT_EQ(loaded, original) << position;
        }
        VQ::IO::MemoryStream whole(bytes.data(), bytes.size());
        // Position 4 leaves exactly 16 bytes, the smallest remainder that must load.
        whole.Seek(4, VQ::IO::GenericStream::SeekMode::Begin);
        VQ::Uuid loaded = original;
        ASSERT_TRUE(VQ::UuidSerializer::GetInstance().Load(&loaded, whole, 0));
        EXPECT_EQ(loaded.ToString<std::string>(false, false), "ABABABABABABABABABABABABABABABAB");
    }

    // The identifier's text: read in any case and written in upper case; a malformed or missing text gives
    // the null identifier; an unknown text version is reported and the text still read.
    TEST(MathDataSerializer, UuidTextReadsAnyCaseAndWritesUpperCase)
    {
        VqTest::RecordingTrace trace;
        auto& serializer = VQ::UuidSerializer::GetInstance();
        // Unlike the float serializers, this one writes its 16 bytes for a malformed text too, and
        // then they are the null identifier. The expectations in the lambda do not stop it, so the
        // copy is limited to the bytes that really arrived.
        const auto textToId = [&serializer](const char* text, unsigned int version)
        {
            Bytes data;
            VQ::IO::ByteContainerStream stream(&data);
            EXPECT_EQ(serializer.TextToData(text, version, stream, false), 16u);
            VQ::Uuid id;
            EXPECT_EQ(data.size(), 16u);
            std::memcpy(id.m_data, data.data(), std::min<std::size_t>(data.size(), 16));
            return id;
        };
        const VQ::Uuid lower = textToId("{6b1c7d22-3e4f-4061-9b8c-1d2e3f405a01}", 0);
        EXPECT_EQ(DataToText(serializer, lower.m_data, 16), "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A01}");
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(textToId("{not an identifier}", 0).IsNull());
        EXPECT_TRUE(textToId(nullptr, 0).IsNull());
        EXPECT_TRUE(textToId("", 0).IsNull());
        // Emptied so that the assert found below can only come from the call with the unknown
        // version.
        trace.Clear();
        EXPECT_EQ(textToId("{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A01}", 1), lower);
        EXPECT_TRUE(trace.HasAssert("Unknown char, short, int version"));
        // Fifteen bytes are one short of an identifier, and nothing is written.
        EXPECT_EQ(DataToText(serializer, lower.m_data, 15), "");
        // Swapping is never applied to the identifier.
        EXPECT_EQ(DataToText(serializer, lower.m_data, 16, true), "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A01}");
    }

    TEST(MathDataSerializer, ValuesCompareEqualWithinTheTransformEpsilon)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<VQ::Quaternion>(context);
        const VQ::Quaternion base(0.0f, 0.0f, 0.0f, 1.0f);
        // The two values enclose the tolerance: a difference of 0.0001 still counts as equal,
        // 0.00011 no longer does.
        const VQ::Quaternion near(0.0001f, 0.0f, 0.0f, 1.0f);
        const VQ::Quaternion far(0.00011f, 0.0f, 0.0f, 1.0f);
        EXPECT_TRUE(serializer.CompareValueData(&base, &near));
        EXPECT_FALSE(serializer.CompareValueData(&base, &far));
    }

    TEST(MathDataSerializer, InfiniteComponentComparesEqualToItselfOnly)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<VQ::Quaternion>(context);
        const float inf = std::numeric_limits<float>::infinity();
        const VQ::Quaternion infinite(inf, 0.0f, 0.0f, 1.0f);
        const VQ::Quaternion same(inf, 0.0f, 0.0f, 1.0f);
        const VQ::Quaternion opposite(-inf, 0.0f, 0.0f, 1.0f);
        // inf - inf is NaN, so a test of the difference against a tolerance alone would call these
        // two unequal. Equal infinities must be recognised before any subtraction.
        EXPECT_TRUE(serializer.CompareValueData(&infinite, &same));
        EXPECT_FALSE(serializer.CompareValueData(&infinite, &opposite));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const VQ::Quaternion notANumber(nan, 0.0f, 0.0f, 1.0f);
        // Both arguments are the same object, so a shortcut that treats equal addresses as equal
        // values would break this rule.
        EXPECT_FALSE(serializer.CompareValueData(&notANumber, &notANumber));
    }

    TEST(MathDataSerializer, TransformLoadsEveryStoredLayout)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<Transform>(context);
        // m_floats is the stored block as it lies in the stream. The block does not carry its
        // version, so Load is given it separately.
        struct Case
        {
            unsigned int m_version;
            std::vector<float> m_floats;
            Transform m_expected;
        };
        // Versions 2 and 7 read rotation x y z w, scale, translation; a number above the current
        // one is treated as the newest layout. Version 1 has three scales, and the largest one is
        // kept: 1, 3, 2 gives 3. Version 0 has nine matrix floats and a translation, three floats
        // per axis: 0 1 0 sends X to Y, a quarter turn about Z. In the flattened matrix the axis
        // lengths 2, 2, 0 give the scale 2.
        const Case cases[] = {
            { 2, { 0, 0, 0, 1, 2, 5, 6, 7 }, Transform(Vector3(5, 6, 7), VQ::Quaternion::CreateIdentity(), 2.0f) },
            { 7, { 0, 0, 0, 1, 2, 5, 6, 7 }, Transform(Vector3(5, 6, 7), VQ::Quaternion::CreateIdentity(), 2.0f) },
            { 1, { 0, 0, 0, 1, 1, 3, 2, 5, 6, 7 }, Transform(Vector3(5, 6, 7), VQ::Quaternion::CreateIdentity(), 3.0f) },
            { 0, { 0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 5, 6 },
              Transform(Vector3(4, 5, 6), VQ::Quaternion::CreateRotationZ(VQ::Constants::HalfPi), 1.0f) },
            // A stored matrix that flattens Z: its plane is kept, not lost to a rotation of NaN.
            { 0, { 2, 0, 0, 0, 2, 0, 0, 0, 0, 5, 6, 7 }, Transform(Vector3(5, 6, 7), VQ::Quaternion::CreateIdentity(), 2.0f) },
        };
        for (const Case& c : cases)
        {
            VQ::IO::MemoryStream in(c.m_floats.data(), c.m_floats.size() * sizeof(float));
            // None of the expected transforms is the identity, so a Load that reported success
            // without writing anything would fail the comparison.
            Transform loaded = Transform::CreateIdentity();
            ASSERT_TRUE(serializer.Load(&loaded, in, c.m_version)) << c.m_version;
            EXPECT_TRUE(loaded.IsClose(c.m_expected, 0.0001f)) << c.m_version;

            // Too short by one byte for its layout: the transform stays as it was.
            VQ::IO::MemoryStream shortStream(c.m_floats.data(), c.m_floats.size() * sizeof(float) - 1);
            Transform untouched = Transform::CreateIdentity();
            EXPECT_FALSE(serializer.Load(&untouched, shortStream, c.m_version)) << c.m_version;
            EXPECT_TRUE(untouched.IsClose(Transform::CreateIdentity())) << c.m_version;
        }

        // The writer always writes the uniform-scale layout.
        const Transform transform(Vector3(5, 6, 7), VQ::Quaternion::CreateIdentity(), 2.0f);
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        // 32 bytes are the eight floats of the version 2 layout: four for the rotation, one scale
        // and three for the translation.
        ASSERT_EQ(serializer.Save(&transform, out, false), 32u);
        const std::vector<float> expected = { 0, 0, 0, 1, 2, 5, 6, 7 };
        EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), 32), 0);
    }

    TEST(MathDataSerializer, TransformTextReadsTheCountOfItsVersionAndComparesRotationStrictly)
    {
        SerializeContext context;
        auto& serializer = *SerializerOf<Transform>(context);
        // The layouts hold 8, 10 and 12 floats for versions 2, 1 and 0. The text step only fills
        // up the count with zeros and does not look at what the values mean, so the three numbers
        // land in the rotation part here.
        EXPECT_EQ(TextToFloats(serializer, "1 2 3", 2), (std::vector<float>{ 1, 2, 3, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(TextToFloats(serializer, "1 2 3", 1).size(), 10u);
        EXPECT_EQ(TextToFloats(serializer, "1 2 3", 0).size(), 12u);

        const float block[] = { 0, 0, 0, 1, 2, 5, 6, 7 };
        EXPECT_EQ(DataToText(serializer, block, sizeof(block)),
            "0.0000000 0.0000000 0.0000000 1.0000000 2.0000000 5.0000000 6.0000000 7.0000000");

        const Transform identity = Transform::CreateIdentity();
        const Transform moved = Transform::CreateTranslation(Vector3(0.0001f, 0.0f, 0.0f));
        Transform turned = identity;
        turned.SetRotation(VQ::Quaternion(0.0001f, 0.0f, 0.0f, 1.0f));
        // The same difference of 0.0001 passes in the translation but not in the rotation. The
        // Quaternion serializer accepts that difference when it compares a quaternion alone, so
        // Transform cannot simply reuse its tolerance.
        EXPECT_TRUE(serializer.CompareValueData(&identity, &moved));
        EXPECT_FALSE(serializer.CompareValueData(&identity, &turned));
    }

    // Mixes types that have a serializer of their own with types stored as named fields. The
    // defaults differ from the values the test assigns, so a field that is not loaded keeps its
    // default and fails its check.
    struct Placement
    {
        VQ_TYPE_INFO(Placement, "{6B0C0B4E-3F3C-4C8B-9E0B-5E2C61C7A1D2}")
        Vector3 m_offset = Vector3::CreateZero();
        VQ::Color m_tint = VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
        VQ::Matrix3x3 m_basis = VQ::Matrix3x3::CreateIdentity();
        Transform m_transform = Transform::CreateIdentity();
        VQ::Crc32 m_id;
        VQ::Aabb m_bounds = VQ::Aabb::CreateNull();
        VQ::VectorN m_weights;
        VQ::Frustum m_view;
    };

    TEST(MathDataSerializer, MathFieldsRoundTripThroughXmlAndBinaryObjectStreams)
    {
        SerializeContext context;
        // The class has to be registered before it is saved or loaded, because both calls find its
        // fields through this context and the identifier of Placement.
        context.Class<Placement>()
            ->Field("offset", &Placement::m_offset)
            ->Field("tint", &Placement::m_tint)
            ->Field("basis", &Placement::m_basis)
            ->Field("transform", &Placement::m_transform)
            ->Field("id", &Placement::m_id)
            ->Field("bounds", &Placement::m_bounds)
            ->Field("weights", &Placement::m_weights)
            ->Field("view", &Placement::m_view);

        Placement original;
        original.m_offset = Vector3(1.5f, -2.0f, 3.25f);
        original.m_tint = VQ::Color(0.25f, 0.5f, 0.75f, 1.0f);
        original.m_basis = VQ::Matrix3x3::CreateRotationX(0.5f);
        original.m_transform = Transform(Vector3(4, 5, 6), VQ::Quaternion::CreateRotationY(0.25f), 2.0f);
        original.m_id = VQ::Crc32("PlacementId");
        original.m_bounds = VQ::Aabb::CreateFromMinMax(Vector3(-1, -2, -3), Vector3(4, 5, 6));
        // Six elements are enough for m_values to have a second entry, which is compared after
        // loading.
        original.m_weights = VQ::VectorN(6, 0.5f);
        original.m_view = VQ::Frustum(VQ::ViewFrustumAttributes(Transform::CreateTranslation(Vector3(1, 2, 3)), 1.5f, 1.0f, 0.1f, 100.0f));

        for (const auto type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &original, VQ::VqTypeInfo<Placement>::Uuid(), &context)) << type;
            // Only the XML stream holds the values as text, so the search for the seven-decimal
            // form makes sense for that type alone.
            if (type == VQ::DataStream::StreamXml)
            {
                EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("1.5000000 -2.0000000 3.2500000"), std::string::npos);
            }

            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            // A new object for each stream type, so that values loaded in the XML pass cannot hide
            // a field the binary pass fails to load.
            Placement loaded;
            // The load call is not told which type was saved; it has to recognise XML or binary
            // from the stream itself.
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<Placement>::Uuid(), &loaded)) << type;
            EXPECT_TRUE(loaded.m_offset.IsClose(original.m_offset)) << type;
            EXPECT_TRUE(loaded.m_tint.IsClose(original.m_tint)) << type;
            EXPECT_TRUE(loaded.m_basis.IsClose(original.m_basis)) << type;
            EXPECT_TRUE(loaded.m_transform.IsClose(original.m_transform)) << type;
            EXPECT_EQ(static_cast<VQ::u32>(loaded.m_id), static_cast<VQ::u32>(original.m_id)) << type;
            EXPECT_TRUE(loaded.m_bounds.GetMin().IsClose(original.m_bounds.GetMin())) << type;
            EXPECT_TRUE(loaded.m_bounds.GetMax().IsClose(original.m_bounds.GetMax())) << type;
            EXPECT_EQ(loaded.m_weights.m_numElements, 6u) << type;
            // Stops the test before m_values[1] is read if the loaded vector has a different
            // number of entries.
            ASSERT_EQ(loaded.m_weights.m_values.size(), original.m_weights.m_values.size()) << type;
            EXPECT_TRUE(loaded.m_weights.m_values[1].IsClose(original.m_weights.m_values[1])) << type;
            for (int i = 0; i < VQ::Frustum::PlaneCount; ++i)
            {
                // The working planes are not stored: they must follow the loaded supplied planes.
                const auto planeId = static_cast<VQ::Frustum::PlaneId>(i);
                EXPECT_TRUE(loaded.m_view.GetPlane(planeId).GetPlaneEquationCoefficients().IsClose(
                    original.m_view.GetPlane(planeId).GetPlaneEquationCoefficients()))
                    << type << " plane " << i;
            }
        }
    }
} // namespace MathDataSerializerTests

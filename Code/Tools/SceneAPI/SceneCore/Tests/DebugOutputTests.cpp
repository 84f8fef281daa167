/*
 * These tests pin the two things a debug output produces for each value written: a line of text
 * and, for most kinds of value, a typed entry in its node. They write values of one kind after
 * another, then compare the whole text and the names, order and types of the entries. Lists are
 * reduced to a count and a hash, and the hash tests recompute that fold by hand. Numbers have to
 * come out the same whatever the process locale is.
 */
#include <SceneCore/Utilities/DebugOutput.h>

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::SceneAPI::Utilities;

    // Keeps the order in which the entries were made, so comparing the result also checks that
    // order.
    std::vector<std::string> EntryNames(const DebugOutput& output)
    {
        std::vector<std::string> names;
        for (const auto& entry : output.GetDebugNode().m_data)
        {
            names.push_back(entry.first.c_str());
        }
        return names;
    }

    // Seven writes give seven lines but six entries: the plain character literal is printed only,
    // while the string object is printed and stored.
    TEST(DebugOutput, ScalarWritersPrintALineAndEnterTheTypedValue)
    {
        DebugNode node;
        node.m_name = "arm";
        node.m_path = "root.arm";
        DebugOutput output(node);
        output.Write("Text", "plain");
        output.Write("String", VQStd::string("kept"));
        output.Write("Double", 0.5);
        // The largest 64-bit value would print as -1 if it went through a signed type.
        output.Write("Unsigned", VQ::u64(18446744073709551615ull));
        output.Write("Signed", VQ::s64(-3));
        output.Write("Flag", true);
        output.Write("Vector", VQ::Vector3(1.0f, -2.0f, 0.0f));
        // Each vector component is padded to nine characters, so a positive number has a space
        // where a negative one has its minus sign.
        EXPECT_EQ(output.GetOutput(), "\tText: plain\n\tString: kept\n\tDouble: 0.500000\n\tUnsigned: 18446744073709551615\n"
                                      "\tSigned: -3\n\tFlag: true\n\tVector: < 1.000000, -2.000000,  0.000000>\n");
        const DebugNode filled = output.GetDebugNode();
        EXPECT_EQ(filled.m_path, "root.arm");
        // Stops the test on a mismatch, because the lines below index into the entries.
        ASSERT_EQ(EntryNames(output), (std::vector<std::string>{ "String", "Double", "Unsigned", "Signed", "Flag", "Vector" }));
        // The pointer form of any_cast gives null unless the stored type is exactly the one asked
        // for, so these checks fix the type of each entry as well as its value.
        EXPECT_EQ(*VQStd::any_cast<VQStd::string>(&filled.m_data[0].second), "kept");
        EXPECT_EQ(*VQStd::any_cast<double>(&filled.m_data[1].second), 0.5);
        EXPECT_EQ(*VQStd::any_cast<VQ::u64>(&filled.m_data[2].second), 18446744073709551615ull);
        EXPECT_EQ(*VQStd::any_cast<VQ::s64>(&filled.m_data[3].second), -3);
        EXPECT_TRUE(*VQStd::any_cast<bool>(&filled.m_data[4].second));
        EXPECT_EQ(VQStd::any_cast<VQ::Vector3>(&filled.m_data[5].second)->GetY(), -2.0f);
    }

    TEST(DebugOutput, NumbersArePrintedWithADecimalPointUnderACommaLocale)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        // Without the comma locale in force the expectations would hold trivially, so the test
        // stops here if it could not be set.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        DebugOutput output;
        // The numbers are exact in binary, so six decimals print them without rounding.
        output.Write("Double", -0.25);
        output.Write("Vector", VQ::Vector3(1.5f, -2.0f, 0.125f));
        output.Write("Optional", VQStd::optional<float>(0.5f));
        EXPECT_EQ(output.GetOutput(), "\tDouble: -0.250000\n\tVector: < 1.500000, -2.000000,  0.125000>\n\tOptional: 0.500000\n");
    }

    TEST(DebugOutput, UnsetOptionalsSayNotSetAndEnterNothing)
    {
        DebugOutput output;
        output.Write("A", VQStd::optional<bool>());
        output.Write("B", VQStd::optional<float>());
        output.Write("C", VQStd::optional<VQ::Vector3>());
        output.Write("D", VQStd::optional<float>(2.0f));
        // An optional that holds false is set: it prints its value and makes an entry, unlike the
        // unset one in A.
        output.Write("E", VQStd::optional<bool>(false));
        EXPECT_EQ(output.GetOutput(), "\tA: Not set\n\tB: Not set\n\tC: Not set\n\tD: 2.000000\n\tE: false\n");
        ASSERT_EQ(EntryNames(output), (std::vector<std::string>{ "D", "E" }));
        EXPECT_NE(VQStd::any_cast<double>(&output.GetDebugNode().m_data[0].second), nullptr) << "a float is entered as a double";
    }

    TEST(DebugOutput, AMatrixPrintsItsColumnsAndIsOneEntry)
    {
        VQ::Matrix3x4 matrix = VQ::Matrix3x4::CreateIdentity();
        // Column 3 is the translation. Distinct numbers there show that the matrix is printed by
        // column, since the identity part looks the same by row.
        matrix.SetColumn(3, VQ::Vector3(5.0f, 6.0f, 7.0f));
        DebugOutput output;
        output.Write("Transform", matrix);
        EXPECT_EQ(output.GetOutput(), "\tTransform:\n"
                                      "\t\tBasisX: < 1.000000,  0.000000,  0.000000>\n"
                                      "\t\tBasisY: < 0.000000,  1.000000,  0.000000>\n"
                                      "\t\tBasisZ: < 0.000000,  0.000000,  1.000000>\n"
                                      "\t\tTransl: < 5.000000,  6.000000,  7.000000>\n");
        ASSERT_EQ(EntryNames(output), std::vector<std::string>{ "Transform" });
        // The four printed lines stand for a single entry that holds the matrix itself, not four
        // vectors.
        EXPECT_NE(VQStd::any_cast<VQ::Matrix3x4>(&output.GetDebugNode().m_data[0].second), nullptr);
    }

    TEST(DebugOutput, ArraysPrintEveryValueSignedWithATrailingComma)
    {
        // The middle value has all 32 bits set and is printed as a signed number, which gives -1.
        const VQ::u32 values[] = { 1, 4294967295u, 7 };
        struct Case
        {
            int count;
            std::string text;
        };
        // Each value is followed by a comma and a space, the last one too. A count of zero or
        // below reads nothing from the array but still prints the label and the line end.
        for (const Case& c : { Case{ 3, "\tIds: 1, -1, 7, \n" }, Case{ 0, "\tIds: \n" }, Case{ -2, "\tIds: \n" } })
        {
            DebugOutput output;
            output.WriteArray("Ids", values, c.count);
            EXPECT_EQ(output.GetOutput(), c.text);
            // Arrays leave only text behind, whatever the count.
            EXPECT_TRUE(output.GetDebugNode().m_data.empty());
        }
    }

    TEST(DebugOutput, ListsAreSummarisedByCountAndHash)
    {
        // Hash of a list holding just 5: the seed starts at 0, both shifts of it are 0, and 0 xor
        // (5 + 0x9E3779B9) leaves the plain sum, 2654435774.
        const VQ::u64 five = 5 + 0x9E3779B9ull;
        DebugOutput empty;
        empty.Write("Ids", VQStd::vector<VQ::u32>{});
        DebugOutput single;
        single.Write("Ids", VQStd::vector<VQ::u32>{ 5 });
        EXPECT_EQ(empty.GetOutput(), "\tIds: Count 0. Hash: 0\n");
        EXPECT_EQ(single.GetOutput(), "\tIds: Count 1. Hash: " + std::to_string(five) + "\n");
        // A list makes two entries, the count first and the hash second, and no entry under its
        // bare name.
        ASSERT_EQ(EntryNames(single), (std::vector<std::string>{ "Ids - Count", "Ids - Hash" }));
        EXPECT_EQ(*VQStd::any_cast<VQ::u64>(&single.GetDebugNode().m_data[1].second), five);
        EXPECT_EQ(EntryNames(empty).size(), 2u);

        // Order matters, negative zero is zero, a vector folds its components.
        EXPECT_NE(DebugHash(VQStd::vector<VQ::u32>{ 1, 2 }), DebugHash(VQStd::vector<VQ::u32>{ 2, 1 }));
        // The two zeros have different bit patterns, so the sign has to be dropped before the bits
        // are hashed.
        EXPECT_EQ(DebugHash(VQStd::vector<float>{ -0.0f }), DebugHash(VQStd::vector<float>{ 0.0f }));
        // A single integer hashes to itself widened to 64 bits, and a negative one is widened with
        // its sign.
        EXPECT_EQ(DebugHash(VQ::s32(-1)), 0xFFFFFFFFFFFFFFFFull);
        // 0x3F800000 is the bit pattern of 1.0f: floats are hashed by their bits, and the
        // components are folded from a seed of 0 in x, y order.
        EXPECT_EQ(DebugHash(VQ::Vector2(1.0f, 0.0f)), CombineHash(CombineHash(0, 0x3F800000u), 0));
        // The inner list is hashed first, and its hash is then folded into the outer one like any
        // other element.
        EXPECT_EQ(DebugHash(VQStd::vector<VQStd::vector<VQ::u32>>{ { 5 } }), CombineHash(0, five));
    }
} // namespace

namespace
{
    using namespace VQ::SceneAPI::Utilities;

    // Graph objects name their members after what they hold, and a node's text only grows: a long name, one that
    // holds a format sign, and values at the limits of their type come out whole and as they are.
    TEST(DebugOutput, LongNamesFormatSignsAndExtremeValuesComeOutWhole)
    {
        // Far longer than a usual fixed formatting buffer, so a line built in one would be cut
        // short.
        const std::string longName(9000, 'n');
        DebugOutput output;
        output.Write(longName.c_str(), VQStd::vector<VQ::u32>{ 5 });
        // Both the name and the value hold format signs, which must be copied as data and never be
        // read as a format string.
        output.Write("100% %s %n", VQStd::string("%d%s"));
        output.Write("Infinite", std::numeric_limits<double>::infinity());
        // This value has no positive counterpart in 64 bits, so printing it by negating it first
        // would overflow.
        output.Write("Lowest", VQ::s64(std::numeric_limits<VQ::s64>::min()));
        const std::string expected = "\t" + longName + ": Count 1. Hash: " + std::to_string(5 + 0x9E3779B9ull) + "\n" +
            "\t100% %s %n: %d%s\n\tInfinite: inf\n\tLowest: -9223372036854775808\n";
        // Built from pointer and size, so a stray null character inside the text would show up as
        // a difference.
        EXPECT_EQ(std::string(output.GetOutput().c_str(), output.GetOutput().size()), expected);
        EXPECT_EQ(EntryNames(output),
            (std::vector<std::string>{ longName + " - Count", longName + " - Hash", "100% %s %n", "Infinite", "Lowest" }));
    }
} // namespace

namespace
{
    using namespace VQ::SceneAPI::Utilities;

    // Two exports are compared by their list hashes, so the hash must be the one the format fixes once the seed has
    // its top bits set: shifts that drop the bits they push out (not arithmetic ones) and sums that wrap.
    TEST(DebugOutput, ListHashesWrapAndShiftLogicallyOnceTheSeedIsLarge)
    {
        // Worked through: the left shift by 6 pushes the only set bit out and gives 0, and the
        // right shift by 2 gives 0x2000000000000000. Adding 0x9E3779B9 and taking the xor with the
        // seed gives 0xA00000009E3779B9. An arithmetic right shift would have given
        // 0xE000000000000000 and a different result.
        EXPECT_EQ(CombineHash(0x8000000000000000ull, 0), 0xA00000009E3779B9ull);
        // With all bits set the shifts give 0xFFFFFFFFFFFFFFC0 and 0x3FFFFFFFFFFFFFFF, and the sum
        // runs past 64 bits. Unsigned arithmetic wraps there, which is part of the expected value.
        EXPECT_EQ(CombineHash(0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull),
            0xFFFFFFFFFFFFFFFFull ^ (0xFFFFFFFFFFFFFFFFull + 0x9E3779B9ull + 0xFFFFFFFFFFFFFFC0ull + 0x3FFFFFFFFFFFFFFFull));
        // The list of the format, folded by hand: every step from the last seed.
        const VQStd::vector<VQ::u32> values{ 0xFFFFFFFFu, 0x80000000u, 7u, 0u, 0xFFFFFFFFu, 1u, 0xDEADBEEFu, 2u };
        // The values with their top bit set enter the fold as unsigned numbers, so an
        // implementation that widened them with their sign would end with another seed.
        VQ::u64 seed = 0;
        for (const VQ::u32 value : values)
        {
            seed ^= static_cast<VQ::u64>(value) + 0x9E3779B9ull + (seed << 6) + (seed >> 2);
        }
        EXPECT_EQ(DebugHash(values), seed);
        DebugOutput output;
        output.Write("Ids", values);
        EXPECT_EQ(output.GetOutput(), "\tIds: Count 8. Hash: " + std::to_string(seed) + "\n");
        const auto& entries = output.GetDebugNode().m_data;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(VQStd::any_cast<VQ::u64>(entries[1].second), seed);
    }
} // namespace

/*
 * Pins down how a ConstantsData block stores shader constants described by a finalized
 * ConstantsLayout: typed, raw, matrix, array and whole-block writes, and the reads that give the
 * bytes back. A test writes through one setter, then compares the raw bytes and the recorded
 * reports. ValidationScope sets the switch for the stricter checks while it lives, and
 * RecordingTrace collects the asserts and errors raised during its lifetime, so both have to exist
 * before the call they observe. Tests that need another packing than the fixture's 28-byte block
 * build their own layout.
 */
#include <Lumora/RHI/ConstantsData.h>

#include <Common/RecordingTrace.h>
#include <RHI/ValidationScope.h>
#include <Tests/Common/NameDictionaryScope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::ValidationScope;
    using Index = ShaderInputConstantIndex;

    //! A finalized layout of (name, offset, byte count) inputs.
    VQStd::intrusive_ptr<ConstantsLayout> Layout(const std::vector<std::tuple<const char*, uint32_t, uint32_t>>& inputs)
    {
        auto layout = ConstantsLayout::Create();
        uint32_t slot = 0;
        for (const auto& [name, offset, count] : inputs)
        {
            layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name(name), offset, count, slot++, 0));
        }
        // A failed Finalize marks the test as failed but does not stop it. Offsets are taken as
        // given, so a caller may leave gaps or place two inputs at the same offset.
        EXPECT_TRUE(layout->Finalize());
        return layout;
    }

    std::vector<uint8_t> Bytes(std::span<const uint8_t> span) { return { span.begin(), span.end() }; }

    // Goes through memcpy, which asks for no alignment of the source. The count is rounded down:
    // 44 bytes give 11 floats, and a tail shorter than four bytes would be dropped.
    std::vector<float> Floats(std::span<const uint8_t> span)
    {
        std::vector<float> floats(span.size() / 4);
        std::memcpy(floats.data(), span.data(), floats.size() * 4);
        return floats;
    }

    // Holds a block of 28 bytes: A covers [0, 4), B covers [16, 28), and the 12 bytes between
    // belong to no input. Member order matters: the name scope comes first because building the
    // layout creates names, and the layout precedes the data constructed from it. Destruction runs
    // the other way round.
    class ConstantsDataTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VQStd::intrusive_ptr<ConstantsLayout> m_layout = Layout({ { "A", 0, 4 }, { "B", 16, 12 } });
        ConstantsData m_data{ m_layout.get() };
        const Index m_a{ 0u };
        const Index m_b{ 1u };
    };

    TEST_F(ConstantsDataTest, StartsZeroedAndWritesBoolsAsWholeLanes)
    {
        EXPECT_EQ(Bytes(m_data.GetConstantData()), std::vector<uint8_t>(28, 0));
        EXPECT_EQ(m_data.GetLayout(), m_layout.get());
        EXPECT_TRUE(m_data.SetConstant(m_a, true));
        // The bool takes up the whole four-byte input, so true reads back as a 32-bit 1 with its
        // lowest byte first.
        EXPECT_EQ(Bytes(m_data.GetConstantRaw(m_a)), (std::vector<uint8_t>{ 1, 0, 0, 0 }));
        EXPECT_TRUE(m_data.GetConstant<bool>(m_a));
        EXPECT_TRUE(m_data.SetConstant(m_a, false));
        EXPECT_FALSE(m_data.GetConstant<bool>(m_a));

        const VQ::Vector3 v(1.0f, 2.0f, 3.0f);
        EXPECT_TRUE(m_data.SetConstant(m_b, v));
        EXPECT_EQ(Floats(m_data.GetConstantRaw(m_b)), (std::vector<float>{ 1.0f, 2.0f, 3.0f }));
        EXPECT_TRUE(m_data.GetConstant<VQ::Vector3>(m_b).IsClose(v));
        EXPECT_EQ(Bytes(m_data.GetConstantData().subspan(4, 12)), std::vector<uint8_t>(12, 0)) << "the gap is untouched";

        // Two 16-bit members make 4 bytes without padding, so this local type fills A exactly.
        // Stored lowest byte first, 0x0102 becomes 2, 1 and 0x0304 becomes 4, 3.
        struct Plain
        {
            uint16_t m_a;
            uint16_t m_b;
        };
        EXPECT_TRUE(m_data.SetConstant(m_a, Plain{ 0x0102, 0x0304 }));
        EXPECT_EQ(Bytes(m_data.GetConstantRaw(m_a)), (std::vector<uint8_t>{ 2, 1, 4, 3 }));
    }

    TEST_F(ConstantsDataTest, WholeInputAccessReportsTheExpectedAndActualRanges)
    {
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetConstant(m_a, VQ::Vector3(1.0f, 2.0f, 3.0f)));
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("Constant Input 'A'"), std::string::npos);
        EXPECT_NE(trace.Asserts()[0].find("Expected Range: [0, 4). Actual Range: [0, 12)."), std::string::npos) << trace.Asserts()[0];
        EXPECT_EQ(Bytes(m_data.GetConstantData()), std::vector<uint8_t>(28, 0)) << "nothing written";
        // Reading 16 bytes from the 4-byte A yields a zero vector. It runs after the assert count
        // was checked, so a report from this read does not disturb that count.
        EXPECT_TRUE(m_data.GetConstant<VQ::Vector4>(m_a).IsClose(VQ::Vector4::CreateZero()));
    }

    TEST_F(ConstantsDataTest, RawWritesStayInsideTheirInput)
    {
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        const uint32_t word = 0xAABBCCDD;
        // Raw offsets count from the start of the input. B starts at 16, so offset 8 lands at
        // block byte 24, the last four bytes of both B and the block.
        EXPECT_TRUE(m_data.SetConstantRaw(m_b, &word, 8, 4));
        EXPECT_EQ(Bytes(m_data.GetConstantData().subspan(24, 4)), (std::vector<uint8_t>{ 0xDD, 0xCC, 0xBB, 0xAA }));
        EXPECT_FALSE(m_data.SetConstantRaw(m_b, &word, 9, 4));
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("Total Bytes: 12 Actual: [9, 13)."), std::string::npos) << trace.Asserts()[0];
        EXPECT_FALSE(m_data.SetConstantRaw(Index{ 7u }, &word, 4)) << "an index the layout does not have";
    }

    // An element access treats the input as an array whose elements are as large as the access.
    // The cases agree with three conditions: the size is not zero and divides the input's 12
    // bytes, the offset is a multiple of the size, and the end stays within the input.
    TEST_F(ConstantsDataTest, ArrayElementAccessNeedsWholeElements)
    {
        struct Case
        {
            uint32_t m_offset;
            uint32_t m_size;
            bool m_valid;
        };
        // Against B's 12 bytes, 4+4 is the second of three elements and 0+12 a single one. 2+4
        // starts between elements, 0+8 leaves a remainder of 4, 0+0 covers no element, and 12+4
        // starts at the end.
        const Case cases[] = { { 4, 4, true }, { 0, 12, true }, { 2, 4, false }, { 0, 8, false }, { 0, 0, false }, { 12, 4, false } };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_data.ValidateConstantAccess(m_b, ValidateConstantAccessExpect::ArrayElement, c.m_offset, c.m_size), c.m_valid)
                << c.m_offset << "+" << c.m_size;
            EXPECT_EQ(trace.Asserts().size(), c.m_valid ? 0u : 1u) << c.m_offset << "+" << c.m_size;
        }
        // A plain range has no element rule: [4, 12) passes because it lies inside B, although 8
        // does not divide 12.
        EXPECT_TRUE(m_data.ValidateConstantAccess(m_b, ValidateConstantAccessExpect::Range, 4, 8));
    }

    // Two limits hold whatever the validation switch says: the end of the block, and the end of
    // the input for a raw write. The switch decides on the finer checks and on how a refusal is
    // reported.
    TEST_F(ConstantsDataTest, BlockWritesAreBoundedAndValidationOffChecksNoInput)
    {
        const std::vector<uint8_t> bytes(32, 7);
        {
            ValidationScope validation;
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(m_data.SetConstantData(bytes.data(), 29));
            // With three arguments the offset comes before the count: 20 + 9 = 29 is one past the
            // end, while 20 + 8 below fits exactly.
            EXPECT_FALSE(m_data.SetConstantData(bytes.data(), 20, 9));
            EXPECT_EQ(trace.Errors(), (std::vector<std::string>(2, "ConstantsData: Exceeded size declared for constant buffer.")));
            EXPECT_TRUE(m_data.SetConstantData(bytes.data(), 20, 8));
        }
        ValidationScope off(false);
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(m_data.ValidateConstantAccess(m_a, ValidateConstantAccessExpect::Complete, 3, 99));
        EXPECT_FALSE(m_data.SetConstantData(bytes.data(), 29)) << "the block's end still holds";
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_FALSE(m_data.SetConstantRaw(m_a, bytes.data(), 8)) << "so does the input's";
        EXPECT_TRUE(trace.Asserts().empty());
        // With validation off the refusal arrives as an error and not as an assert.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ConstantsData: Constant 'A': 8 bytes at offset 0 exceed its 4 bytes." });
        EXPECT_EQ(Bytes(m_data.GetConstantRaw(m_a)), std::vector<uint8_t>(4, 0));
    }

    // A constant may be set from a view into the same block (copying one input, or part of one, over another): the
    // destination ends with what the source held before the call, whichever way the two ranges overlap.
    TEST_F(ConstantsDataTest, BytesSetFromAViewIntoTheSameBlockArriveAsTheyWere)
    {
        struct Case
        {
            const char* m_what;
            std::optional<uint32_t> m_input; //!< SetConstantRaw into this input, else SetConstantData
            uint32_t m_from; //!< block offset of the source bytes
            uint32_t m_to; //!< offset of the destination, in the input or the block
            uint32_t m_count;
        };
        const Case cases[] = {
            { "block forward", std::nullopt, 0, 4, 24 },
            { "block backward", std::nullopt, 4, 0, 24 },
            { "block onto itself", std::nullopt, 0, 0, 28 },
            { "input forward", 1u, 16, 4, 8 },
            { "input backward", 1u, 20, 0, 8 },
            { "input onto itself", 0u, 0, 0, 4 },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            std::vector<uint8_t> pattern(28);
            for (size_t i = 0; i < pattern.size(); ++i)
            {
                pattern[i] = static_cast<uint8_t>(i + 1);
            }
            ASSERT_TRUE(m_data.SetConstantData(pattern.data(), 28));
            // The source pointer leads into the data's own storage. In the forward block case, [0,
            // 24) to [4, 28), a plain ascending copy would overwrite byte 4 before reading it and
            // repeat the first four bytes.
            const uint8_t* source = m_data.GetConstantData().data() + c.m_from;
            // Raw offsets are relative to the input, so the start of its interval is added before
            // comparing whole blocks: offset 4 in B is block byte 20.
            const uint32_t blockTo = c.m_input ? m_layout->GetInterval(Index{ *c.m_input }).m_min + c.m_to : c.m_to;
            std::vector<uint8_t> expected = pattern;
            std::copy_n(pattern.begin() + c.m_from, c.m_count, expected.begin() + blockTo);

            VqTest::RecordingTrace trace;
            const bool written = c.m_input ? m_data.SetConstantRaw(Index{ *c.m_input }, source, c.m_to, c.m_count)
                                           : m_data.SetConstantData(source, c.m_to, c.m_count);
            EXPECT_TRUE(written) << c.m_what;
            EXPECT_EQ(Bytes(m_data.GetConstantData()), expected) << c.m_what;
            EXPECT_TRUE(trace.Asserts().empty() && trace.Errors().empty()) << c.m_what;
        }
    }

    TEST_F(ConstantsDataTest, MatrixRowsFollowTheShaderPacking)
    {
        // Matrix rows start 16 bytes apart and the last one ends with its own columns. M3
        // therefore needs 16 + 16 + 12 = 44 bytes, and Next sits in the fourth lane of its last
        // row, where padding written too far would hit it.
        const auto layout = Layout({ { "M3", 0, 44 }, { "Next", 44, 4 }, { "M3Rows2", 48, 32 }, { "M4", 80, 64 } });
        ConstantsData data(layout.get());
        const uint32_t marker = 0x5A5A5A5A;
        ASSERT_TRUE(data.SetConstantRaw(Index{ 1u }, &marker, 4));

        VQ::Matrix3x3 m3 = VQ::Matrix3x3::CreateFromRows(
            VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector3(4.0f, 5.0f, 6.0f), VQ::Vector3(7.0f, 8.0f, 9.0f));
        ValidationScope validation;
        EXPECT_TRUE(data.SetConstantMatrixRows(Index{ 0u }, m3, 3));
        // Eleven floats: the first two rows carry a zero in the fourth lane, and the third ends
        // after 9.0, so nothing spills into Next.
        EXPECT_EQ(Floats(data.GetConstantRaw(Index{ 0u })),
            (std::vector<float>{ 1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f, 7.0f, 8.0f, 9.0f }));
        EXPECT_EQ(Bytes(data.GetConstantRaw(Index{ 1u })), (std::vector<uint8_t>(4, 0x5A))) << "the next input is untouched";
        EXPECT_TRUE(data.GetConstant<VQ::Matrix3x3>(Index{ 0u }).IsClose(m3));

        EXPECT_TRUE(data.SetConstantMatrixRows(Index{ 2u }, m3, 2));
        EXPECT_EQ(Floats(data.GetConstantRaw(Index{ 2u })), (std::vector<float>{ 1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f }));
        {
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(data.SetConstantMatrixRows(Index{ 2u }, m3, 3)) << "three rows need 44 bytes";
            EXPECT_EQ(trace.Asserts().size(), 1u);
        }

        const VQ::Matrix4x4 m4 = VQ::Matrix4x4::CreateFromRows(VQ::Vector4(1.0f, 2.0f, 3.0f, 4.0f), VQ::Vector4(5.0f, 6.0f, 7.0f, 8.0f),
            VQ::Vector4(9.0f, 10.0f, 11.0f, 12.0f), VQ::Vector4(13.0f, 14.0f, 15.0f, 16.0f));
        EXPECT_TRUE(data.SetConstant(Index{ 3u }, m4));
        const std::vector<float> m4Floats = Floats(data.GetConstantRaw(Index{ 3u }));
        EXPECT_EQ(m4Floats[4], 5.0f);
        EXPECT_EQ(m4Floats[15], 16.0f);
        EXPECT_TRUE(data.GetConstant<VQ::Matrix4x4>(Index{ 3u }).IsClose(m4));
        EXPECT_TRUE(data.SetConstantMatrixRows(Index{ 3u }, m4, 4));
        EXPECT_EQ(Floats(data.GetConstantRaw(Index{ 3u })), m4Floats);
    }

    TEST_F(ConstantsDataTest, BoolArraysWriteOneLaneEach)
    {
        // Empty has no bytes and shares offset 12 with Pad, which gives an input that an empty
        // array fills completely.
        const auto layout = Layout({ { "Flags", 0, 12 }, { "Empty", 12, 0 }, { "Pad", 12, 4 } });
        ConstantsData data(layout.get());
        ValidationScope validation;
        const bool flags[] = { true, false, true };
        EXPECT_TRUE(data.SetConstantArray(Index{ 0u }, flags));
        EXPECT_EQ(Bytes(data.GetConstantRaw(Index{ 0u })), (std::vector<uint8_t>{ 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 }));
        EXPECT_TRUE(data.SetConstantArray(Index{ 1u }, std::span<const bool>{}));
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(data.SetConstantArray(Index{ 0u }, std::span<const bool>(flags, 2))) << "an array must fill its input";
    }

    TEST_F(ConstantsDataTest, DifferingConstantsAreFoundByIndex)
    {
        const auto three = Layout({ { "A", 0, 4 }, { "B", 4, 4 }, { "C", 8, 4 } });
        const auto five = Layout({ { "X", 0, 4 }, { "Y", 4, 4 }, { "Z", 8, 4 }, { "V", 12, 4 }, { "W", 16, 4 } });
        ConstantsData small(three.get());
        ConstantsData large(five.get());
        // Inputs are compared by index and not by name. Both blocks start zeroed, so 0 to 2 match
        // although the names differ; 3 and 4 exist in the larger layout only and count as
        // different, whichever side asks.
        EXPECT_EQ(small.GetIndicesOfDifferingConstants(large), (VQStd::vector<uint32_t>{ 3, 4 }));
        EXPECT_EQ(large.GetIndicesOfDifferingConstants(small), (VQStd::vector<uint32_t>{ 3, 4 }));
        const uint32_t one = 1;
        large.SetConstantRaw(Index{ 1u }, &one, 4);
        EXPECT_EQ(small.GetIndicesOfDifferingConstants(large), (VQStd::vector<uint32_t>{ 1, 3, 4 }));
        EXPECT_TRUE(small.ConstantIsEqual(small, Index{ 2u }));
        // Data without a layout gives an empty list, not the five inputs of the other side.
        EXPECT_TRUE(ConstantsData().GetIndicesOfDifferingConstants(large).empty());
    }

    // The trace has to exist before the data, or a report made during construction would be lost.
    // Once the layout has been asked for, both messages are there in this order, and the data
    // behaves as an empty block.
    TEST_F(ConstantsDataTest, ANullLayoutIsReported)
    {
        VqTest::RecordingTrace trace;
        ConstantsData data(nullptr);
        EXPECT_EQ(data.GetLayout(), nullptr);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Null ConstantsLayout", "Constants layout is null" }));
        EXPECT_TRUE(data.GetConstantData().empty());
    }
} // namespace

/*
 * Tests the small value records (interval, size, origin, clear value) and the attachment enums:
 * how they compare, hash, print and adjust, and what is stored of them. The fixture registers the
 * types in the serialize context it inherits, and the inherited helpers then read a type's layout
 * or send a value through streams and JSON. Reported errors and asserts gather in m_trace, so a
 * test that provokes several in turn has to clear it or check them in order. Names, versions and
 * uuids are written out as literals, so a change to the stored form fails here.
 */
#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/Interval.h>
#include <Lumora/RHI.Reflect/Origin.h>
#include <Lumora/RHI.Reflect/Size.h>

#include "ReflectedRecordTest.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // Registers each type whose layout, stream or JSON form the tests ask for; the helpers work on
    // m_serialize and know a type only through it.
    class BasicRecordsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            Interval::Reflect(&m_serialize);
            Size::Reflect(&m_serialize);
            Origin::Reflect(&m_serialize);
            ClearValue::Reflect(&m_serialize);
            ReflectAttachmentEnums(&m_serialize);
        }
    };

    // Both ends belong to an interval: 2 to 5 and 5 to 9 share the value 5 and overlap, while 2 to
    // 4 and 5 to 9 are neighbours with no value in common. Each pair is asked both ways round,
    // since the answer must not depend on the order.
    TEST_F(BasicRecordsTest, IntervalsOverlapAsClosedRanges)
    {
        EXPECT_TRUE(Interval(2, 5).Overlaps(Interval(5, 9)));
        EXPECT_TRUE(Interval(5, 9).Overlaps(Interval(2, 5)));
        EXPECT_FALSE(Interval(2, 4).Overlaps(Interval(5, 9)));
        EXPECT_FALSE(Interval(5, 9).Overlaps(Interval(2, 4)));
        // Equal ends make an interval of one value, not an empty one.
        EXPECT_TRUE(Interval(3, 3).Overlaps(Interval(3, 3)));
        EXPECT_NE(Interval(1, 2), Interval(1, 3));
    }

    TEST_F(BasicRecordsTest, SizesReduceByMipLevelButNeverBelowOne)
    {
        // Each extent is shifted right by the level and then raised to at least 1: 13 >> 2 is 3
        // and 7 >> 2 is 1. At level 3 the height 7 >> 3 is 0 and comes back as 1.
        EXPECT_EQ(Size(13, 7, 1).GetReducedMip(2), Size(3, 1, 1));
        EXPECT_EQ(Size(13, 7, 1).GetReducedMip(3), Size(1, 1, 1));
        // Level 0 shifts nothing, yet extents of 0 are still raised to 1.
        EXPECT_EQ(Size(0, 8, 0).GetReducedMip(0), Size(1, 8, 1));
        EXPECT_EQ(Size(0, 0, 0).GetReducedMip(5), Size(1, 1, 1));
        // A level of 32 or more shifts every bit out: the extent is 1, not the level taken modulo 32.
        EXPECT_EQ(Size(1024, 0xFFFFFFFFu, 64).GetReducedMip(31), Size(1, 1, 1));
        // With the level taken modulo 32, level 32 would leave the width at 1024 and level 40
        // would give 1024 >> 8 = 4.
        EXPECT_EQ(Size(1024, 0xFFFFFFFFu, 64).GetReducedMip(32), Size(1, 1, 1));
        EXPECT_EQ(Size(1024, 0xFFFFFFFFu, 64).GetReducedMip(40), Size(1, 1, 1));
        EXPECT_EQ(Size(1024, 0xFFFFFFFFu, 64).GetReducedMip(0xFFFFFFFFu), Size(1, 1, 1));
        Size size(4, 5, 6);
        size[1] = 9;
        const Size& constant = size;
        // Read through the const operator: 4 * 100 + 9 * 10 + 6 = 496, so one number shows that
        // index 1 was written and the other two were left alone.
        EXPECT_EQ(constant[0] * 100 + constant[1] * 10 + constant[2], 496u);
        // The defaults differ: a size starts as a single texel, an origin at zero.
        EXPECT_EQ(Size(), Size(1, 1, 1));
        EXPECT_EQ(Origin(), Origin(0, 0, 0));
        EXPECT_NE(Origin(1, 2, 3), Origin(1, 2, 4));
    }

    TEST_F(BasicRecordsTest, ClearValuesCompareEveryMemberWhateverTheirType)
    {
        // A depth value alone is the same record as a depth stencil value with stencil 0, its type
        // included, and so hashes alike.
        EXPECT_EQ(ClearValue::CreateDepth(1.0f), ClearValue::CreateDepthStencil(1.0f, 0));
        EXPECT_EQ(ClearValue::CreateDepth(1.0f).GetHash(7), ClearValue::CreateDepthStencil(1.0f, 0).GetHash(7));
        // Differs from the default in its type alone.
        EXPECT_NE(ClearValue::CreateStencil(0), ClearValue());

        ClearValue a = ClearValue::CreateVector4Float(0.5f, 0.25f, 0, 1);
        ClearValue b = a;
        b.m_vector4Uint[2] = 9; // not in use for a float value, compared all the same
        EXPECT_NE(a, b);
        EXPECT_NE(a.GetHash(0), b.GetHash(0));

        // 1e-8 is less than half a float step at 0.5 (a step is about 6e-8), so the sum rounds
        // back to 0.5. The depth is what shows the tolerance: 1e-8 still counts as equal there.
        ClearValue c = a;
        c.m_vector4Float[0] += 1e-8f;
        c.m_depthStencil.m_depth = 1e-8f;
        EXPECT_EQ(a, c);
        ClearValue d = a;
        // 1e-6 is about eight float steps above 1 and already counts as a difference, which bounds
        // the tolerance from above.
        d.m_vector4Float[3] = 1.0f + 1e-6f;
        EXPECT_NE(a, d);

        ClearValue zero;
        unsigned char bytes[sizeof(ClearValue)];
        // Copies the whole object, any padding included: a byte left undefined would let two equal
        // values hash differently.
        std::memcpy(bytes, &zero, sizeof bytes);
        for (unsigned char byte : bytes)
        {
            ASSERT_EQ(byte, 0) << "the hashed bytes are fully defined";
        }
        // The same bytes under another seed must give another hash, so the seed takes part in it.
        EXPECT_NE(zero.GetHash(0), zero.GetHash(1));
    }

    // Infinity minus infinity is not a number, so a comparison by difference alone would find an
    // infinite value unequal to its own copy.
    TEST_F(BasicRecordsTest, InfiniteClearValuesEqualTheirCopies)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const ClearValue values[] = { ClearValue::CreateDepth(inf), ClearValue::CreateVector4Float(inf, 0, 0, 1),
            ClearValue::CreateVector4Float(0, 0, -inf, 1) };
        for (const ClearValue& value : values)
        {
            const ClearValue copy = value;
            EXPECT_EQ(copy, value);
            // Asked apart from the equality above, so that the two operators cannot disagree.
            EXPECT_FALSE(copy != value);
        }
        EXPECT_NE(ClearValue::CreateDepth(inf), ClearValue::CreateDepth(-inf));
        // The largest finite float must not pass for infinity either.
        EXPECT_NE(ClearValue::CreateDepth(inf), ClearValue::CreateDepth(std::numeric_limits<float>::max()));
    }

    // By the float rules NaN is unequal even to itself. The record still has to equal its copy,
    // and the copy has to hash the same.
    TEST_F(BasicRecordsTest, NotANumberClearValuesEqualTheirCopiesAndHashAlike)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const ClearValue values[] = { ClearValue::CreateDepth(nan), ClearValue::CreateDepthStencil(nan, 3),
            ClearValue::CreateVector4Float(0, nan, 0, 1) };
        for (const ClearValue& value : values)
        {
            const ClearValue copy = value;
            EXPECT_EQ(copy, value);
            EXPECT_EQ(copy.GetHash(5), value.GetHash(5));
        }
        // Guards the other side: each ordered comparison with NaN is false, so a check written as
        // "difference > tolerance" would find NaN equal to 0 and to infinity.
        EXPECT_NE(ClearValue::CreateDepth(nan), ClearValue::CreateDepth(0.0f));
        EXPECT_NE(ClearValue::CreateDepth(nan), ClearValue::CreateDepth(std::numeric_limits<float>::infinity()));
    }

    TEST_F(BasicRecordsTest, AttachmentEnumsPrint)
    {
        EXPECT_STREQ(ToString(ScopeAttachmentAccess::ReadWrite), "ReadWrite");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::ShadingRate), "ShadingRate");
        // For a shader, write access prints as read and write, in line with
        // AdjustAccessBasedOnUsage, which turns that access into ReadWrite.
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::Shader, ScopeAttachmentAccess::Write), "ShaderReadWrite");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::Shader, ScopeAttachmentAccess::Read), "ShaderRead");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::DepthStencil, ScopeAttachmentAccess::ReadWrite), "DepthStencilReadWrite");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::Copy, ScopeAttachmentAccess::Write), "CopyDest");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::Copy, ScopeAttachmentAccess::Read), "CopySource");
        EXPECT_STREQ(ToString(ScopeAttachmentUsage::Resolve, ScopeAttachmentAccess::Write), "Resolve");
        EXPECT_STREQ(ToString(static_cast<ScopeAttachmentUsage>(11), ScopeAttachmentAccess::Read), "Unknown");
        // Must stay ahead of the last calls of this test: the form with usage and access answers
        // "Unknown" silently, while the one-argument forms below also assert.
        EXPECT_TRUE(m_trace.Reports().empty());

        // A combined stage prints as the names of its bits, not under its own name.
        EXPECT_EQ(ToString(ScopeAttachmentStage::AnyGraphics), "VertexShader|FragmentShader|ComputeShader|RayTracingShader");
        EXPECT_EQ(ToString(ScopeAttachmentStage::Uninitialized), "Uninitialized");
        EXPECT_EQ(ToString(ScopeAttachmentStage::Copy | ScopeAttachmentStage::ShadingRate), "Copy|ShadingRate");
        // Bit 12 lies just past the bits of Any (4095 is bits 0 to 11); it has no name and prints
        // as nothing.
        EXPECT_EQ(ToString(static_cast<ScopeAttachmentStage>(1u << 12)), "");
        EXPECT_STREQ(ToString(AttachmentType::Resolve), "Resolve");
        EXPECT_STREQ(ToString(AttachmentType::Uninitialized), "Uninitialized");
        EXPECT_STREQ(ToString(HardwareQueueClass::Compute), "Compute");
        EXPECT_STREQ(ToString(static_cast<HardwareQueueClass>(3)), "Invalid");
        EXPECT_STREQ(GetHardwareQueueClassName(static_cast<HardwareQueueClass>(77)), "Invalid");

        EXPECT_STREQ(ToString(static_cast<ScopeAttachmentAccess>(0)), "Unknown");
        EXPECT_STREQ(ToString(static_cast<ScopeAttachmentUsage>(12)), "Unknown");
        // The whole list is compared, so an assert from any earlier call in this test would fail
        // it as well.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unkown ScopeAttachmentAccess: 0", "Unkown ScopeAttachmentUsage: 12" }));
    }

    TEST_F(BasicRecordsTest, QueueClassesRankByCapability)
    {
        EXPECT_EQ(GetMostCapableHardwareQueue(HardwareQueueClassMask::Compute | HardwareQueueClassMask::Copy), HardwareQueueClass::Compute);
        EXPECT_EQ(GetMostCapableHardwareQueue(HardwareQueueClassMask::All), HardwareQueueClass::Graphics);
        // An empty mask is no error: the answer falls back to the copy queue, the least capable
        // one.
        EXPECT_EQ(GetMostCapableHardwareQueue(HardwareQueueClassMask::None), HardwareQueueClass::Copy);
        EXPECT_TRUE(IsHardwareQueueMoreCapable(HardwareQueueClass::Graphics, HardwareQueueClass::Copy));
        EXPECT_FALSE(IsHardwareQueueMoreCapable(HardwareQueueClass::Copy, HardwareQueueClass::Graphics));
        // The ranking is strict: a queue is not more capable than itself.
        EXPECT_FALSE(IsHardwareQueueMoreCapable(HardwareQueueClass::Copy, HardwareQueueClass::Copy));
        EXPECT_EQ(GetHardwareQueueClassMask(HardwareQueueClass::Copy), HardwareQueueClassMask::Copy);
        // A value past the mask's 32 bits has no bit: the shift must not come round onto the real queues' bits.
        for (const uint32_t value : { 32u, 33u, 34u, 64u, 0xFFFFFFFFu })
        {
            // A shift count wrapped at 32 would turn 32, 33 and 34 into bits 0, 1 and 2.
            EXPECT_EQ(static_cast<uint32_t>(GetHardwareQueueClassMask(HardwareQueueClass(value))), 0u) << value;
        }
    }

    // Some usages change the access silently: a render target's ReadWrite becomes Write, a
    // shader's Write becomes ReadWrite. The read-only usages fall back to Read with an error, and
    // Copy and Predication keep what they were given.
    TEST_F(BasicRecordsTest, AccessIsAdjustedToWhatTheUsageAllows)
    {
        using A = ScopeAttachmentAccess;
        using U = ScopeAttachmentUsage;
        struct Case
        {
            A m_access;
            U m_usage;
            A m_expected;
            const char* m_error; //!< empty when none is reported
        };
        const Case cases[] = {
            { A::ReadWrite, U::RenderTarget, A::Write, "" },
            { A::Read, U::DepthStencil, A::Read, "" },
            { A::Write, U::Shader, A::ReadWrite, "" },
            { A::Read, U::Shader, A::Read, "" },
            { A::ReadWrite, U::Indirect, A::Read, "ScopeAttachment: ScopeAttachmentAccess cannot be 'Write' when usage is 'Indirect'." },
            { A::Write, U::InputAssembly, A::Read,
                "ScopeAttachment: ScopeAttachmentAccess cannot be 'Write' when usage is 'InputAssembly'." },
            { A::Read, U::Indirect, A::Read, "" },
            { A::ReadWrite, U::SubpassInput, A::Read,
                "ScopeAttachment: ScopeAttachmentAccess cannot be 'Write' when usage is 'SubpassInput'." },
            { A::Write, U::ShadingRate, A::Read, "ScopeAttachment: ScopeAttachmentAccess cannot be 'Write' when usage is 'ShadingRate'." },
            { A::ReadWrite, U::Copy, A::ReadWrite, "" },
            { A::Write, U::Predication, A::Write, "" },
        };
        for (const Case& c : cases)
        {
            // The trace keeps growing, so without this an error of one case would be counted
            // against the next.
            m_trace.Clear();
            SCOPED_TRACE(std::string(ToString(c.m_usage)) + " " + ToString(c.m_access));
            EXPECT_EQ(AdjustAccessBasedOnUsage(c.m_access, c.m_usage), c.m_expected);
            // An empty text stands for an empty list, so a case that expects no error fails on an
            // unexpected one.
            EXPECT_EQ(m_trace.Errors(), *c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }
        m_trace.Clear();
        // An unknown usage keeps its access as it is and raises an assert, not an error.
        EXPECT_EQ(AdjustAccessBasedOnUsage(A::Write, static_cast<U>(40)), A::Write);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unkown ScopeAttachmentUsage: 40" });
    }

    // Stored data depends on the class name, version, uuid and field names, so each is pinned as a
    // literal.
    TEST_F(BasicRecordsTest, StoredLayouts)
    {
        EXPECT_EQ(Layout(VQ::VqTypeInfo<Interval>::Uuid()), (ClassLayout{ "Interval", 1, { "m_min", "m_max" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{3B8DAD61-8AFA-4BB1-BCF8-179865D8C57B}")),
            (ClassLayout{ "Size", 1, { "Width", "Height", "Depth" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{323EB88E-A2BF-421F-9CD4-B668CA246AAF}")),
            (ClassLayout{ "Origin", 0, { "Left", "Top", "Front" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{CDD1AA45-DDBC-452E-92BF-BAD140A668E0}")),
            (ClassLayout{ "ClearDepthStencil", 0, { "Depth", "Stencil" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{A64F14AC-3012-4FD6-9224-4CD046EFF2E2}")),
            (ClassLayout{ "ClearValue", 2, { "Type", "Value", "UintValue", "DepthStencilValue" } }));
        // Interval was looked up above through its type info; finding it under the literal uuid
        // too pins that uuid.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{B121C9FE-1C23-4721-9C3E-6BE036612743}")).m_name, "Interval");

        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{EBA6E553-1FAE-47FC-9329-15DED520AEDC}")).size(), 3u);
        const auto usages = EnumValues(VQ::Uuid::CreateString("{A3F9FAAC-30A3-4230-9F9B-F4EB5B1A593C}"));
        // An ASSERT, as front() below needs a list that is not empty.
        ASSERT_EQ(usages.size(), 10u) << "Uninitialized has no name";
        EXPECT_EQ(usages.front(), (std::pair<std::string, VQ::u64>{ "RenderTarget", 1 }));
        const auto stages = EnumValues(VQ::Uuid::CreateString("{9F875055-0DA2-49EC-A17F-4C18504A5297}"));
        // Stops the test on a wrong count, before entries 12 and 13 are read.
        ASSERT_EQ(stages.size(), 14u);
        // 15 is the lowest four bits and 4095 the lowest twelve, the same bits that the printing
        // test relies on.
        EXPECT_EQ(stages[12], (std::pair<std::string, VQ::u64>{ "AnyGraphics", 15 }));
        EXPECT_EQ(stages[13], (std::pair<std::string, VQ::u64>{ "Any", 4095 }));
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{41A254E8-C4BF-459A-80D8-5B959501943E}")).size(), 3u);
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{C937CE07-7ADD-423E-BB2B-2ED2AE8DAB8F}")).size(), 3u);
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{DE636A9A-FA57-49E6-B10D-BCEF25093797}")).size(), 2u);
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{AA3D6C1D-C1B1-48A2-A56B-1A41A96B75DE}")).size(), 3u);
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{D7577768-5F44-4128-93A4-DDC85CF69B71}")).back(),
            (std::pair<std::string, VQ::u64>{ "All", 7 }));
    }

    TEST_F(BasicRecordsTest, RecordsSurviveStreamsAndJson)
    {
        const ClearValue clear = ClearValue::CreateDepthStencil(0.75f, 3);
        ClearValue uintClear = ClearValue::CreateVector4Uint(1, 2, 3, 4);
        // The float members are set beside the uint ones to show that a member the type does not
        // use is stored too.
        uintClear.m_vector4Float = { 0.5f, 0, 0, 2 };
        for (const ClearValue& value : { clear, uintClear })
        {
            for (const ClearValue& loaded : RoundTrips(value))
            {
                EXPECT_EQ(loaded, value);
                // Stricter than the comparison above, which would let a tiny float drift through.
                EXPECT_EQ(loaded.GetHash(0), value.GetHash(0));
            }
            ClearValue fromJson;
            EXPECT_TRUE(LoadJson(StoreJson(value), fromJson));
            EXPECT_EQ(fromJson, value);
        }
        for (const Size& loaded : RoundTrips(Size(640, 480, 3)))
        {
            EXPECT_EQ(loaded, Size(640, 480, 3));
        }
        for (const Interval& loaded : RoundTrips(Interval(4, 9)))
        {
            EXPECT_EQ(loaded, Interval(4, 9));
        }
        for (const Origin& loaded : RoundTrips(Origin(1, 2, 3)))
        {
            EXPECT_EQ(loaded, Origin(1, 2, 3));
        }
        Size fromJson;
        EXPECT_TRUE(LoadJson(R"({"Width": 7, "Height": 5})", fromJson));
        // The JSON names no depth, so it keeps the default of 1.
        EXPECT_EQ(fromJson, Size(7, 5, 1));
        // The text is compared exactly: fields in the order they were registered, with no spaces.
        EXPECT_EQ(StoreJson(Origin(1, 2, 3)), R"({"Left":1,"Top":2,"Front":3})");
    }

    // Reads a fixed text instead of one the code has just written, so a change made to writing and
    // reading alike cannot hide. The text leaves out the "Value" field, which must load without it
    // and keep its default.
    TEST_F(BasicRecordsTest, LoadsAHandWrittenClearValue)
    {
        const std::string stream = R"(<ObjectStream version="3">
	<Class name="ClearValue" version="2" type="{A64F14AC-3012-4FD6-9224-4CD046EFF2E2}">
		<Class name="ClearValueType" field="Type" value="1" type="{EBA6E553-1FAE-47FC-9329-15DED520AEDC}"/>
		<Class name="VQStd::array&lt;unsigned int, 4&gt;" field="UintValue" type="{11925507-30EB-5FF5-A448-B32F9395A6AD}">
			<Class name="unsigned int" field="element" value="9" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
			<Class name="unsigned int" field="element" value="8" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
			<Class name="unsigned int" field="element" value="7" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
			<Class name="unsigned int" field="element" value="6" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
		</Class>
		<Class name="ClearDepthStencil" field="DepthStencilValue" type="{CDD1AA45-DDBC-452E-92BF-BAD140A668E0}">
			<Class name="float" field="Depth" value="0.5" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
			<Class name="unsigned char" field="Stencil" value="200" type="{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}"/>
		</Class>
	</Class>
</ObjectStream>)";
        ClearValue loaded;
        ASSERT_TRUE(Load(stream, loaded));
        // The type stored as 1 has to match the one CreateVector4Uint sets, or the comparison
        // below fails.
        ClearValue expected = ClearValue::CreateVector4Uint(9, 8, 7, 6);
        expected.m_depthStencil.m_depth = 0.5f;
        expected.m_depthStencil.m_stencil = 200;
        EXPECT_EQ(loaded, expected);
        EXPECT_EQ(loaded.GetHash(0), expected.GetHash(0));
    }
} // namespace

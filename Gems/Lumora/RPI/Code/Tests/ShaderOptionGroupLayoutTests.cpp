/*
 * Checks how an option descriptor maps its values onto a slice of bits in a variant key, and how a
 * group layout collects such descriptors. A layout starts open: options are added one by one and
 * refused if they clash with what is already there. Finalize then sorts them by order, settles the
 * hash and opens the lookups by name, while Clear takes the layout back to the start. Refusals
 * land in m_trace as errors or asserts, which the tests compare with the expected texts.
 */
#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using RpiTest::ShaderOptionTest;

    // The width follows from the largest number that has to be stored, not from the largest value.
    // A list stores ids from 0, so five names need room for 4, which is three bits. A range stores
    // the distance from its minimum, so 10 to 13 needs room for 3, which is two bits. A single
    // value stores 0 and takes no bits at all.
    TEST_F(ShaderOptionTest, BitCountsFollowTheLargestStoredNumber)
    {
        struct Case
        {
            ShaderOptionDescriptor m_option;
            uint32_t m_bits;
        };
        const Case cases[] = {
            { Bool("b", 0, 0), 1 },
            { Enum("e3", 0, 0, { "a", "b", "c" }), 2 },
            { Enum("e4", 0, 0, { "a", "b", "c", "d" }), 2 },
            { Enum("e5", 0, 0, { "a", "b", "c", "d", "e" }), 3 },
            { Range("r15", 0, 0, 0, 15), 4 },
            { Range("r255", 0, 0, 0, 255), 8 },
            { Range("r10", 0, 0, 10, 13), 2 },
            { Enum("one", 0, 0, { "only" }), 0 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_option.GetBitCount(), c.m_bits) << c.m_option.GetName().GetCStr();
        }
        // Two bits from bit 4 give 0b11 << 4 = 0x30. The count is 13 - 10 + 1 = 4 although a range
        // lists just its two end points, and with no default given the minimum serves as one.
        const ShaderOptionDescriptor shifted = Range("r", 4, 0, 10, 13);
        EXPECT_EQ(shifted.GetBitMask(), MakeShaderVariantKey(0x30));
        EXPECT_EQ(shifted.GetBitMaskNot(), ~MakeShaderVariantKey(0x30));
        EXPECT_EQ(shifted.GetValuesCount(), 4u);
        EXPECT_EQ(shifted.GetDefaultValue(), VQ::Name("10"));
    }

    // Each refusal is provoked on its own. Except where the clash is the point, the candidates
    // take bit 30 or higher and an order above 0, clear of the option that already sits at bit 0
    // with order 0.
    TEST_F(ShaderOptionTest, AddShaderOptionRefusesBadOptionsWithTheirReason)
    {
        struct Case
        {
            const char* m_label;
            ShaderOptionDescriptor m_option;
            std::string m_error;
        };
        const ShaderOptionDescriptor badDefault(VQ::Name("badDefault"), ShaderOptionType::Enumeration, 40, 9,
            CreateEnumShaderOptionValues({ "a", "b" }), VQ::Name("c"));
        // The range 0 to 511 needs nine bits, so from bit 120 it would end at 129, one past the
        // 128 bits of the key.
        const Case cases[] = {
            // The overlap check comes before the name check.
            { "overlap", ShaderOptionDescriptor(VQ::Name(), ShaderOptionType::Boolean, 0, 5, CreateBoolShaderOptionValues()),
                "ShaderOption: ShaderOptionBinding '': mask overlaps with previously added masks." },
            { "empty name", ShaderOptionDescriptor(VQ::Name(), ShaderOptionType::Boolean, 30, 5, CreateBoolShaderOptionValues()),
                "ShaderOption: ShaderOptionBinding added with empty name." },
            { "one value", Enum("single", 30, 5, { "only" }), "ShaderOption: ShaderOptionBinding 'single' has zero bits." },
            { "past the end", Range("wide", 120, 5, 0, 511), "ShaderOption: ShaderOptionBinding 'wide' exceeds size of mask." },
            { "same order", Bool("twin", 30, 0), "ShaderOption: ShaderOption 'twin' has the same order (0) as another shader option." },
            { "bad default", badDefault, "ShaderOption: ShaderOption 'badDefault' has invalid default value 'c'." },
            // 4294967295 is the id of no value: such an option could never be set to it, and counts 0 values.
            { "a range up to the null value", Range("full", 30, 5, 0, 4294967295u),
                "ShaderOption: ShaderOption 'full' takes the value 4294967295, which stands for no value." },
            { "a listed value with the null id",
                ShaderOptionDescriptor(VQ::Name("listed"), ShaderOptionType::Enumeration, 30, 5,
                    { { VQ::Name("a"), ShaderOptionValue(0u) }, { VQ::Name("b"), ShaderOptionValue(4294967295u) } }),
                "ShaderOption: ShaderOption 'listed' takes the value 4294967295, which stands for no value." },
        };
        for (const Case& c : cases)
        {
            auto layout = ShaderOptionGroupLayout::Create();
            ASSERT_TRUE(layout->AddShaderOption(Bool("first", 0, 0)));
            m_trace.Clear();
            EXPECT_FALSE(layout->AddShaderOption(c.m_option)) << c.m_label;
            // Comparing the whole list also catches a second error, so the first failed check has
            // to end the call.
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_label;
            EXPECT_EQ(layout->GetShaderOptionCount(), 1u) << c.m_label;
            // The mask still covers bit 0 alone. Bits claimed by a refused option would block that
            // place for later ones.
            EXPECT_EQ(layout->GetBitMask(), MakeShaderVariantKey(1)) << c.m_label;
        }
    }

    TEST_F(ShaderOptionTest, DuplicateNamesAreRefusedAndTheLastByteOfTheKeyIsUsable)
    {
        auto layout = ShaderOptionGroupLayout::Create();
        EXPECT_TRUE(layout->AddShaderOption(Range("top", 120, 0, 0, 255)));
        // Bit 0 and order 1 are both free, so the name is the one thing that clashes. The name map
        // reports first and the layout then adds its own error, hence two entries.
        EXPECT_FALSE(layout->AddShaderOption(Bool("top", 0, 1)));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "NameIdReflectionMap: ID already exists in the map. It is not permitted to insert the same ID multiple times.",
                                        "ShaderOption: ShaderOptionBinding 'top': name already exists." }));
        EXPECT_EQ(layout->GetShaderOptionCount(), 1u);
        layout->Finalize();
        EXPECT_TRUE(layout->IsFinalized());
        EXPECT_FALSE(layout->AddShaderOption(Bool("late", 0, 1)));
        EXPECT_TRUE(m_trace.HasAssert("ShaderOptionGroupLayout is finalized! This operation is only permitted on a non-finalized layout."));
        // The size runs to the end of the highest bit in use, 120 + 8, and so includes the unused
        // bits below.
        EXPECT_EQ(layout->GetBitSize(), 128u);
    }

    TEST_F(ShaderOptionTest, FinalizeSortsByOrderAndHashesTheOptions)
    {
        // With no options, none is left unspecialized: the layout counts as fully specialized and
        // needs no specialization constants.
        auto empty = ShaderOptionGroupLayout::Create();
        empty->Finalize();
        EXPECT_TRUE(empty->IsFinalized());
        EXPECT_TRUE(empty->IsFullySpecialized());
        EXPECT_FALSE(empty->UseSpecializationConstants());
        EXPECT_EQ(empty->GetBitSize(), 0u);

        auto layout = ShaderOptionGroupLayout::Create();
        // The option with the higher order goes in first, so element 0 is "early" only if Finalize
        // sorts. The range takes bits 0 and 1 and the flag bit 2, which makes the size 3.
        ASSERT_TRUE(layout->AddShaderOption(Bool("late", 2, 7, 3)));
        ASSERT_TRUE(layout->AddShaderOption(Range("early", 0, 1, 0, 3)));
        EXPECT_FALSE(layout->IsFinalized());
        layout->Finalize();
        ASSERT_EQ(layout->GetShaderOptionCount(), 2u);
        EXPECT_EQ(layout->GetShaderOptions()[0].GetName(), VQ::Name("early"));
        EXPECT_EQ(layout->GetBitSize(), 3u);
        EXPECT_FALSE(layout->IsFullySpecialized());
        EXPECT_TRUE(layout->UseSpecializationConstants());
        EXPECT_NE(layout->GetHash(), empty->GetHash());

        // The hash depends on the options, not on the order they were added in.
        const auto reversed = Layout({ Range("early", 0, 1, 0, 3), Bool("late", 2, 7, 3) });
        EXPECT_EQ(reversed->GetHash(), layout->GetHash());
        const VQ::HashValue64 first = layout->GetHash();
        layout->Finalize();
        EXPECT_EQ(layout->GetHash(), first);

        layout->Clear();
        EXPECT_FALSE(layout->IsFinalized());
        EXPECT_EQ(layout->GetShaderOptionCount(), 0u);
        EXPECT_TRUE(layout->GetBitMask().none());
    }

    // Before Finalize a lookup by name asserts and returns a null handle, since sorting can still
    // change the index a name stands for. Finding a value by option index does not depend on names
    // and works at once.
    TEST_F(ShaderOptionTest, LookupsNeedAFinalizedLayout)
    {
        auto layout = ShaderOptionGroupLayout::Create();
        ASSERT_TRUE(layout->AddShaderOption(Enum("quality", 0, 0, { "Low", "High" })));
        EXPECT_FALSE(layout->FindShaderOptionIndex(VQ::Name("quality")).IsValid());
        EXPECT_FALSE(layout->FindValue(VQ::Name("quality"), VQ::Name("High")).IsValid());
        EXPECT_FALSE(layout->IsValidShaderVariantKey(ShaderVariantKey()));
        EXPECT_TRUE(m_trace.HasAssert("ShaderOptionGroupLayout is not finalized! This operation is only permitted on a finalized layout."));
        EXPECT_EQ(layout->FindValue(ShaderOptionIndex(0u), VQ::Name("High")).GetIndex(), 1u);

        layout->Finalize();
        EXPECT_EQ(layout->FindShaderOptionIndex(VQ::Name("quality")).GetIndex(), 0u);
        EXPECT_FALSE(layout->FindShaderOptionIndex(VQ::Name("absent")).IsValid());
        EXPECT_EQ(layout->FindValue(VQ::Name("quality"), VQ::Name("High")).GetIndex(), 1u);
        EXPECT_FALSE(layout->FindValue(ShaderOptionIndex(4u), VQ::Name("High")).IsValid());
        // Two names need one bit, so the mask is 1. A key of 1 stays inside it, while 2 sets a bit
        // that belongs to no option.
        EXPECT_TRUE(layout->IsValidShaderVariantKey(MakeShaderVariantKey(1)));
        EXPECT_FALSE(layout->IsValidShaderVariantKey(MakeShaderVariantKey(2)));
    }

    TEST_F(ShaderOptionTest, ValuesAreFoundAndNamedPerType)
    {
        const ShaderOptionDescriptor range = Range("r", 0, 0, 0, 7);
        struct Case
        {
            const char* m_text;
            uint32_t m_expected;
        };
        // The whole text must be a plain decimal number. Reading just the leading digits would
        // take "3abc" for 3 and "1-2" for 1, both inside the range.
        const Case rangeCases[] = { { "7", 7 }, { "0", 0 }, { "3", 3 }, { "-1", ShaderOptionValue::NullIndex }, { "8", ShaderOptionValue::NullIndex },
            { "x", ShaderOptionValue::NullIndex }, { "1-2", ShaderOptionValue::NullIndex }, { "3abc", ShaderOptionValue::NullIndex },
            { "1e1", ShaderOptionValue::NullIndex }, { "3.0", ShaderOptionValue::NullIndex }, { " 3", ShaderOptionValue::NullIndex },
            { "+3", ShaderOptionValue::NullIndex }, { "", ShaderOptionValue::NullIndex } };
        for (const Case& c : rangeCases)
        {
            EXPECT_EQ(range.FindValue(VQ::Name(c.m_text)).GetIndex(), c.m_expected) << c.m_text;
        }
        // Texts beyond what a 32-bit signed number holds are read whole, never as its largest value.
        const ShaderOptionDescriptor wide = Range("w", 0, 0, 0, 4000000000u);
        // Wrapping at 32 bits would let refused numbers in: 99999999999 would become 1215752191
        // and -2147483649 would become 2147483647, both within this range.
        const Case wideCases[] = { { "2147483647", 2147483647u }, { "2147483648", 2147483648u }, { "3000000000", 3000000000u },
            { "4000000000", 4000000000u }, { "4000000001", ShaderOptionValue::NullIndex }, { "99999999999", ShaderOptionValue::NullIndex },
            { "-2147483649", ShaderOptionValue::NullIndex } };
        for (const Case& c : wideCases)
        {
            EXPECT_EQ(wide.FindValue(VQ::Name(c.m_text)).GetIndex(), c.m_expected) << c.m_text;
        }
        // The limit equals the largest signed number, so clamping 2147483648 to it would wrongly
        // find a value.
        const ShaderOptionDescriptor upToIntMax = Range("m", 0, 0, 0, 2147483647u);
        EXPECT_FALSE(upToIntMax.FindValue(VQ::Name("2147483648")).IsValid());
        EXPECT_EQ(range.GetValueName(5u), VQ::Name("5"));
        EXPECT_TRUE(range.GetValueName(8u).IsEmpty());

        const ShaderOptionDescriptor flag = Bool("flag", 0, 0);
        EXPECT_EQ(flag.FindValue(VQ::Name("True")).GetIndex(), 1u);
        EXPECT_FALSE(flag.FindValue(VQ::Name("true")).IsValid());
        EXPECT_EQ(flag.GetValueName(ShaderOptionValue(0u)), VQ::Name("False"));
        EXPECT_TRUE(flag.GetValueName(2u).IsEmpty());

        EXPECT_FALSE(ShaderOptionDescriptor().FindValue(VQ::Name("any")).IsValid());
        EXPECT_TRUE(m_trace.HasAssert("Unhandled case for ShaderOptionType! We should not break here!"));
    }

    TEST_F(ShaderOptionTest, DefaultsMustBeListedValues)
    {
        ShaderOptionDescriptor option = Range("r", 0, 0, 2, 9);
        option.SetDefaultValue(VQ::Name("9"));
        EXPECT_EQ(option.GetDefaultValue(), VQ::Name("9"));
        // Inside the range but not one of the listed end points.
        option.SetDefaultValue(VQ::Name("5"));
        EXPECT_EQ(option.GetDefaultValue(), VQ::Name("9"));
        EXPECT_TRUE(m_trace.HasAssert("ShaderOption [r] has no member value [5] so this cannot be the default!"));
        option.SetDefaultValue(VQ::Name());
        EXPECT_TRUE(m_trace.HasAssert("The default value cannot be empty!"));

        // The text says 3 and the id says 4. Construction asserts but goes on, and the minimum
        // comes from the id.
        ShaderOptionDescriptor mislabelled(VQ::Name("m"), ShaderOptionType::IntegerRange, 0, 0, { { VQ::Name("3"), ShaderOptionValue(4u) } });
        EXPECT_TRUE(m_trace.HasAssert("By convention, IntegerRange's values' ids must be equal to their numerical value!"));
        EXPECT_EQ(mislabelled.GetMinValue().GetIndex(), 4u);
    }

    TEST_F(ShaderOptionTest, EncodeRefusesValuesWiderThanTheOption)
    {
        const ShaderOptionDescriptor option = Range("r", 4, 0, 10, 13);
        // Starting from all ones shows that old bits are cleared before new ones are written:
        // clearing 0x30 gives 0xFFFFFFCF, and adding 1 << 4 gives 0xFFFFFFDF. The number is stored
        // raw, so the minimum of 10 plays no part.
        ShaderVariantKey key = MakeShaderVariantKey(0xFFFFFFFFu);
        option.EncodeBits(key, 1);
        EXPECT_EQ(key, MakeShaderVariantKey(0xFFFFFFDFu));
        EXPECT_EQ(option.DecodeBits(key), 1u);
        // The number 4 needs three bits. Writing it would spill into bit 6, outside this option,
        // so the key stays as it was.
        option.EncodeBits(key, 4);
        EXPECT_TRUE(m_trace.HasAssert("Exceeded maximum number of bits allocated for option."));
        EXPECT_EQ(key, MakeShaderVariantKey(0xFFFFFFDFu));
    }

    TEST_F(ShaderOptionTest, ValueListHelpers)
    {
        const ShaderOptionValues enums = CreateEnumShaderOptionValues({ "A", "B", "C" });
        ASSERT_EQ(enums.size(), 3u);
        EXPECT_EQ(enums[2].first, VQ::Name("C"));
        EXPECT_EQ(enums[2].second.GetIndex(), 2u);
        // The list holds the two end points, not one entry per number. Printed as a signed 32-bit
        // number, the upper one would read -294967296.
        const ShaderOptionValues range = CreateIntRangeShaderOptionValues(3, 4000000000u);
        ASSERT_EQ(range.size(), 2u);
        EXPECT_EQ(range[1].first, VQ::Name("4000000000"));
        EXPECT_EQ(range[1].second.GetIndex(), 4000000000u);
        EXPECT_STREQ(ToString(ShaderOptionType::IntegerRange), "IntegerRange");
        EXPECT_STREQ(ToString(ShaderOptionType::Unknown), "<Unknown>");
        EXPECT_STREQ(ToString(static_cast<ShaderOptionType>(9)), "<Unknown>");
    }
} // namespace

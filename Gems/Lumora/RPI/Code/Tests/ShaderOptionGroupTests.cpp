/*
 * Exercises an option group, which pairs a variant key with a mask over a finalized layout: the
 * key holds the stored numbers, and the mask tells which options have a value. Setting by name or
 * index goes through the layout to the descriptor, which checks the value and writes its bits into
 * both. Reading goes the same way back and gives a null value where the mask is unset. The tests
 * therefore look at key, mask and m_trace together, since a refused call has to report itself and
 * leave the group unchanged.
 */
#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using RpiTest::ShaderOptionTest;

    // The option owns bits 4 and 5 and stores the value minus 10. So 12 is stored as 2, giving the
    // key 2 << 4 = 0x20, and 13 as 3, giving 0x30. Reading adds the minimum again.
    TEST_F(ShaderOptionTest, SettingARangeValueStoresItsOffsetFromTheMinimum)
    {
        ShaderOptionGroup group(Layout({ Bool("flag", 0, 0), Range("level", 4, 1, 10, 13) }));
        EXPECT_FALSE(group.GetValue(VQ::Name("level")).IsValid());
        EXPECT_TRUE(group.SetValue(VQ::Name("level"), ShaderOptionValue(12u)));
        EXPECT_EQ(group.GetShaderVariantKey(), MakeShaderVariantKey(0x20));
        EXPECT_EQ(group.GetShaderVariantMask(), MakeShaderVariantKey(0x30));
        EXPECT_EQ(group.GetValue(VQ::Name("level")).GetIndex(), 12u);
        EXPECT_TRUE(group.SetValue(VQ::Name("level"), VQ::Name("13")));
        EXPECT_EQ(group.GetValue(ShaderOptionIndex(1u)).GetIndex(), 13u);

        EXPECT_TRUE(group.ClearValue(VQ::Name("level")));
        EXPECT_FALSE(group.GetValue(VQ::Name("level")).IsValid());
        // Clearing one value drops its mask bits and leaves the key alone, so the 3 stored for 13
        // is still there. Key bits mean nothing unless the mask covers them.
        EXPECT_EQ(group.GetShaderVariantKey(), MakeShaderVariantKey(0x30));
        EXPECT_TRUE(group.IsEmpty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ShaderOptionTest, BadNamesIndicesAndValuesAreRefusedWithAnError)
    {
        ShaderOptionGroup group(Layout({ Bool("flag", 0, 0), Range("level", 4, 1, 10, 13) }));
        struct Case
        {
            const char* m_label;
            bool (*m_call)(ShaderOptionGroup&);
            std::string m_error;
        };
        // The lambdas capture nothing and so convert to plain function pointers, which lets one
        // table cover the overloads by name and by index.
        const Case cases[] = {
            { "unknown option", [](ShaderOptionGroup& g) { return g.SetValue(VQ::Name("absent"), VQ::Name("True")); },
                "ShaderOption: ShaderOption 'absent' does not exist" },
            { "unknown value", [](ShaderOptionGroup& g) { return g.SetValue(VQ::Name("flag"), VQ::Name("Maybe")); },
                "ShaderOption: ShaderOption value 'Maybe' does not exist" },
            { "null index", [](ShaderOptionGroup& g) { return g.SetValue(ShaderOptionIndex(), ShaderOptionValue(1u)); },
                "ShaderOption: Invalid ShaderOptionIndex" },
            { "null value", [](ShaderOptionGroup& g) { return g.SetValue(VQ::Name("flag"), ShaderOptionValue()); },
                "ShaderOption: Invalid ShaderOption value" },
            { "below range", [](ShaderOptionGroup& g) { return g.SetValue(VQ::Name("level"), ShaderOptionValue(9u)); },
                "ShaderOption: IntegerRange ShaderOption value [9] is out of range [10,13]." },
            { "above range", [](ShaderOptionGroup& g) { return g.SetValue(ShaderOptionIndex(1u), ShaderOptionValue(14u)); },
                "ShaderOption: IntegerRange ShaderOption value [14] is out of range [10,13]." },
            { "clear unknown", [](ShaderOptionGroup& g) { return g.ClearValue(VQ::Name("absent")); },
                "ShaderOption: ShaderOption 'absent' does not exist" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_FALSE(c.m_call(group)) << c.m_label;
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_label;
            // The cases share one group, so a value that slipped in would also spoil the cases
            // after it.
            EXPECT_TRUE(group.IsEmpty()) << c.m_label;
        }
        m_trace.Clear();
        EXPECT_FALSE(group.GetValue(VQ::Name("absent")).IsValid());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderOption: ShaderOption 'absent' does not exist" });
    }

    // Index 5 is not null, so it passes as a handle, but the layout holds one option. Such an
    // index raises an assert, and the layout answers with a descriptor of type Unknown instead of
    // reading past its list.
    TEST_F(ShaderOptionTest, AnIndexPastTheOptionsTouchesNothing)
    {
        ShaderOptionGroup group(Layout({ Bool("flag", 0, 0) }));
        EXPECT_FALSE(group.SetValue(ShaderOptionIndex(5u), ShaderOptionValue(1u)));
        EXPECT_FALSE(group.GetValue(ShaderOptionIndex(5u)).IsValid());
        EXPECT_FALSE(group.ClearValue(ShaderOptionIndex(5u)));
        EXPECT_FALSE(m_trace.Asserts().empty());
        EXPECT_TRUE(group.IsEmpty());
        EXPECT_EQ(group.GetShaderOptionLayout()->GetShaderOption(ShaderOptionIndex(5u)).GetType(), ShaderOptionType::Unknown);
    }

    TEST_F(ShaderOptionTest, DefaultsFillAllOrOnlyTheUnspecifiedOptions)
    {
        const auto layout = Layout({ Bool("flag", 0, 0), Enum("mode", 1, 1, { "A", "B", "C" }),
            ShaderOptionDescriptor(VQ::Name("level"), ShaderOptionType::IntegerRange, 3, 2, CreateIntRangeShaderOptionValues(1, 4), VQ::Name("4")) });
        ShaderOptionGroup group(layout);
        EXPECT_FALSE(group.IsFullySpecified());
        ASSERT_TRUE(group.SetValue(VQ::Name("mode"), VQ::Name("C")));

        // The fallback key holds every default without giving the group a value.
        const ShaderVariantKey fallback = group.GetShaderVariantKeyFallbackValue();
        // The level defaults to 4 and is stored as 4 - 1 = 3 from bit 3, the mode keeps the C
        // already set, and the flag is 0: 24 + 4 + 0 = 28. The mask stays at 0x6, the two bits of
        // the mode.
        EXPECT_EQ(fallback, MakeShaderVariantKey((3u << 3) | (2u << 1) | 0u));
        EXPECT_EQ(group.GetShaderVariantMask(), MakeShaderVariantKey(0x6));

        ShaderOptionGroup all = group;
        all.SetAllToDefaultValues();
        EXPECT_TRUE(all.IsFullySpecified());
        // Setting all defaults overwrites the C chosen before with A. Filling the unspecified
        // options, further down, keeps it.
        EXPECT_EQ(all.GetValue(VQ::Name("mode")).GetIndex(), 0u);
        EXPECT_EQ(all.GetValue(VQ::Name("level")).GetIndex(), 4u);

        group.SetUnspecifiedToDefaultValues();
        EXPECT_TRUE(group.IsFullySpecified());
        EXPECT_EQ(group.GetValue(VQ::Name("mode")).GetIndex(), 2u);
        EXPECT_EQ(group.GetShaderVariantKey(), fallback);
        // The local pointer, the group and its copy hold one reference each: copying a group
        // shares the layout.
        EXPECT_EQ(layout->use_count(), 3u);

        group.Clear();
        EXPECT_TRUE(group.IsEmpty());
        // Clearing the whole group resets the key as well, unlike clearing a single value.
        EXPECT_TRUE(group.GetShaderVariantKey().none());
        EXPECT_TRUE(ShaderOptionGroup(Layout({})).IsFullySpecified());
    }

    TEST_F(ShaderOptionTest, ToStringListsEveryOptionInLayoutOrder)
    {
        ShaderOptionGroup group(Layout({ Range("a", 0, 0, 0, 3), Bool("b", 2, 1) }));
        EXPECT_EQ(group.ToString(), "a=?, b=?");
        ASSERT_TRUE(group.SetValue(VQ::Name("a"), ShaderOptionValue(1u)));
        EXPECT_EQ(group.ToString(), "a=1, b=?");
        EXPECT_EQ(ShaderOptionGroup(Layout({})).ToString(), "");
    }

    // The upper limit is the highest usable value, one below the id that stands for no value.
    // Printed as signed numbers, the limits would read -2147483648 and -2.
    TEST_F(ShaderOptionTest, ValuesPastTwoToThe31ReadAsTheUnsignedValuesTheyAre)
    {
        ShaderOptionGroup group(Layout({ Range("big", 0, 0, 0x80000000u, 0xFFFFFFFEu) }));
        ASSERT_TRUE(group.SetValue(VQ::Name("big"), ShaderOptionValue(0xFFFFFFFEu)));
        EXPECT_EQ(group.ToString(), "big=4294967294");
        m_trace.Clear();
        EXPECT_FALSE(group.SetValue(VQ::Name("big"), ShaderOptionValue(0x7FFFFFFFu)));
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "ShaderOption: IntegerRange ShaderOption value [2147483647] is out of range [2147483648,4294967294]." });
    }

    TEST_F(ShaderOptionTest, AGroupStartsFromAGivenIdAndRefusesANullLayout)
    {
        const auto layout = Layout({ Bool("flag", 0, 0), Bool("other", 1, 1) });
        // The key has both bits set but the mask covers bit 1 alone, so the flag counts as unset
        // in spite of its 1 in the key.
        const ShaderOptionGroup group(layout, ShaderVariantId(MakeShaderVariantKey(0x3), MakeShaderVariantKey(0x2)));
        EXPECT_FALSE(group.GetValue(VQ::Name("flag")).IsValid());
        EXPECT_EQ(group.GetValue(VQ::Name("other")).GetIndex(), 1u);
        EXPECT_EQ(group.GetShaderOptionDescriptors().size(), 2u);

        // The braces matter: with parentheses this line would declare a function. A null layout
        // asserts, yet the group is still built, and its queries have to cope with having no
        // layout.
        const ShaderOptionGroup broken{ ShaderOptionGroup::LayoutPtr() };
        EXPECT_TRUE(m_trace.HasAssert("ShaderOptionGroup created with null layout!"));
        EXPECT_TRUE(broken.GetShaderOptionDescriptors().empty());
        EXPECT_FALSE(broken.FindShaderOptionIndex(VQ::Name("flag")).IsValid());
    }

    TEST_F(ShaderOptionTest, AnUntypedOptionOnlyClearsItsMaskBits)
    {
        ShaderOptionDescriptor untyped = Bool("flag", 0, 0);
        ShaderOptionGroup group(Layout({ Bool("flag", 0, 0) }), ShaderVariantId(MakeShaderVariantKey(1), MakeShaderVariantKey(1)));
        // The descriptor keeps the mask of bit 0 from when it was a flag. With the type Unknown,
        // Set stores no number, takes that bit out of the group's mask and still returns true.
        untyped.SetType(ShaderOptionType::Unknown);
        EXPECT_TRUE(untyped.Set(group, ShaderOptionValue(1u)));
        EXPECT_TRUE(group.IsEmpty());
        ShaderVariantKey key;
        EXPECT_TRUE(untyped.Set(key, ShaderOptionValue(1u)));
        EXPECT_TRUE(key.none());

        // An option made without arguments has no bits: it clears none of the options beside it.
        const ShaderOptionDescriptor none;
        EXPECT_EQ(none.GetBitMaskNot(), ~ShaderVariantKey());
        EXPECT_TRUE(group.SetValue(VQ::Name("flag"), ShaderOptionValue(1u)));
        EXPECT_TRUE(none.Set(group, ShaderOptionValue(1u)));
        none.Clear(group);
        EXPECT_EQ(group.GetValue(VQ::Name("flag")).GetIndex(), 1u);
    }

    // Finalize sorts the options by their order: a name must still lead to its own option, whatever order the
    // options were added in, or a value set by name lands in another option's bits.
    TEST_F(ShaderOptionTest, OptionsAddedInAnyOrderAreFoundByNameAfterFinalize)
    {
        const ShaderOptionDescriptor flag = Bool("flag", 0, 0);
        const ShaderOptionDescriptor level = Range("level", 1, 1, 10, 13);
        const ShaderOptionDescriptor mode = Enum("mode", 3, 2, { "a", "b", "c" });
        struct Case
        {
            const char* m_label;
            ShaderOptionGroup::LayoutPtr m_layout;
        };
        // Reversing three options is its own inverse, so it would not expose a mapping of old to
        // new positions applied backwards. "last first" moves all three in a cycle (0 to 2, 1 to
        // 0, 2 to 1), where the two directions differ.
        const Case cases[] = {
            { "in order", Layout({ flag, level, mode }) },
            { "reversed", Layout({ mode, level, flag }) },
            { "last first", Layout({ mode, flag, level }) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            for (const ShaderOptionDescriptor& option : { flag, level, mode })
            {
                // The index has to lead back to the same name; merely being valid would not reveal
                // a swap.
                const ShaderOptionIndex index = c.m_layout->FindShaderOptionIndex(option.GetName());
                ASSERT_TRUE(index.IsValid());
                EXPECT_EQ(c.m_layout->GetShaderOption(index).GetName(), option.GetName());
            }
            ShaderOptionGroup group(c.m_layout);
            EXPECT_TRUE(group.SetValue(VQ::Name("flag"), VQ::Name("True")));
            EXPECT_TRUE(group.SetValue(VQ::Name("level"), ShaderOptionValue(12u)));
            EXPECT_TRUE(group.SetValue(VQ::Name("mode"), VQ::Name("c")));
            // flag 1 in bit 0, level 12 - 10 in bits 1 and 2, mode c (2) in bits 3 and 4.
            EXPECT_EQ(group.GetShaderVariantKey(), MakeShaderVariantKey(0x15));
            EXPECT_EQ(group.GetShaderVariantMask(), MakeShaderVariantKey(0x1F));
            EXPECT_EQ(group.GetValue(VQ::Name("level")).GetIndex(), 12u);
            EXPECT_EQ(group.GetValue(VQ::Name("mode")).GetIndex(), 2u);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The bits of a listed option cover its number of values; a value id beyond them (ids with gaps, or a name
    // listed twice) cannot be stored, and setting it must fail instead of leaving the key as it was.
    TEST_F(ShaderOptionTest, AValueTheOptionsBitsCannotHoldIsRefused)
    {
        struct Case
        {
            const char* m_label;
            ShaderOptionValues m_values;
            uint32_t m_value;
        };
        // Two entries give one bit in both cases. Cut to that bit, 4 would become 0 and read back
        // as "a", and 3 would become 1, an id that is not listed.
        const Case cases[] = {
            { "ids with a gap", { { VQ::Name("a"), ShaderOptionValue(0u) }, { VQ::Name("b"), ShaderOptionValue(4u) } }, 4 },
            { "a name listed twice", { { VQ::Name("a"), ShaderOptionValue(0u) }, { VQ::Name("a"), ShaderOptionValue(3u) } }, 3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            const ShaderOptionDescriptor option(VQ::Name("sparse"), ShaderOptionType::Enumeration, 2, 0, c.m_values);
            ASSERT_EQ(option.GetBitCount(), 1u);
            ShaderOptionGroup group(Layout({ option }));
            m_trace.Clear();
            EXPECT_FALSE(group.SetValue(VQ::Name("sparse"), ShaderOptionValue(c.m_value)));
            EXPECT_TRUE(group.IsEmpty());
            EXPECT_FALSE(group.GetValue(VQ::Name("sparse")).IsValid());
            EXPECT_EQ(m_trace.Errors().size(), 1u);
            ShaderVariantKey key;
            // The overload for a bare key has no group around it and must refuse the value by
            // itself.
            EXPECT_FALSE(option.Set(key, ShaderOptionValue(c.m_value)));
            EXPECT_TRUE(key.none());
            // An id that fits can still be set, so the refusal concerns the value and not the
            // option.
            EXPECT_TRUE(group.SetValue(VQ::Name("sparse"), ShaderOptionValue(0u)));
            EXPECT_EQ(group.GetValue(VQ::Name("sparse")).GetIndex(), 0u);
        }
    }
} // namespace

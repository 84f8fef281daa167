/*
 * Checks how the attributes that pair a value with its description turn DOM data into typed pairs
 * and back. Pair builds the DOM objects, and the two tests feed them to the single-value and list
 * attributes, first by direct conversion and then through the conversion to a legacy attribute.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/RTTI/Attribute.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using VQ::Dom::Value;

    // Builds the object form of one entry. A null description leaves that member out altogether,
    // which gives the first test its malformed pair.
    Value Pair(Value value, const char* description)
    {
        Value pair(VQ::Dom::Type::Object);
        pair.AddMember(std::string_view("value"), std::move(value));
        if (description)
        {
            pair.AddMember(std::string_view("description"), Value(std::string_view(description), true));
        }
        return pair;
    }

    TEST(GenericValueAttributes, OnlyWellFormedPairsOfValuesTheTypeHoldsConvert)
    {
        // Of the three entries one is usable: the second holds a string where an int is wanted and
        // the third is a bare number, so { 1, "one" } alone is left.
        Value list(VQ::Dom::Type::Array);
        list.ArrayPushBack(Pair(Value(int64_t(1)), "one"));
        list.ArrayPushBack(Pair(Value("two", true), "two"));
        list.ArrayPushBack(Value(int64_t(3)));
        const auto entries = Nodes::PropertyEditor::GenericValueList<int>.DomToValue(list);
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(*entries, (VQStd::vector<VQStd::pair<int, VQStd::string>>{ { 1, "one" } }));
        EXPECT_EQ(Nodes::PropertyEditor::GenericValueList<int>.DomToValue(Value(VQ::Dom::Type::Array)),
            (VQStd::vector<VQStd::pair<int, VQStd::string>>{})) << "an empty list is a list";
        // A list with entries of which none converts gives no value, unlike the empty array above,
        // which gives an empty list.
        Value nothingConverts(VQ::Dom::Type::Array);
        nothingConverts.ArrayPushBack(Value(int64_t(3)));
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValueList<int>.DomToValue(nothingConverts).has_value());

        // A value the type holds keeps its number; one it cannot hold is no value, never cut to its width.
        const auto fitting = Nodes::PropertyEditor::GenericValue<unsigned char>.DomToValue(Pair(Value(int64_t(200)), "fits"));
        ASSERT_TRUE(fitting.has_value());
        EXPECT_EQ(fitting->first, 200);
        // 300 is past 255, the largest unsigned char; a plain cast would have given 300 - 256 =
        // 44.
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValue<unsigned char>.DomToValue(Pair(Value(int64_t(300)), "wide")).has_value());
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValue<int>.DomToValue(Pair(Value(int64_t(1)), nullptr)).has_value());
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<int>.ValueToDom({ -1, "minus" })["value"].GetInt64(), -1);
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<unsigned int>.ValueToDom({ 4294967295u, "max" })["value"].GetUint64(), 4294967295u);
    }

    TEST(GenericValueAttributes, TheyAnswerOnlyTheFallbackPass)
    {
        Value list(VQ::Dom::Type::Array);
        list.ArrayPushBack(Pair(Value(int64_t(1)), "one"));
        // The last argument tells the passes apart: with false nothing comes back even for a list
        // that converts.
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValueList<int>.DomValueToLegacyAttribute(list, false));
        const auto attribute = Nodes::PropertyEditor::GenericValueList<int>.DomValueToLegacyAttribute(list, true);
        auto* data = VQ::RttiCast<VQ::AttributeData<VQStd::vector<VQStd::pair<int, VQStd::string>>>>(attribute.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Get(nullptr).size(), 1u);
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValue<int>.DomValueToLegacyAttribute(Pair(Value(int64_t(1)), "one"), false));
    }
} // namespace

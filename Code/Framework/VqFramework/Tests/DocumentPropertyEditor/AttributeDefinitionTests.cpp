/*
 * Checks how attribute definitions carry values between document values, C++ types and legacy
 * attributes, and how callback definitions invoke whatever a document value holds. Most cases go
 * through DomToValue and ValueToDom, or through DomValueToLegacyAttribute and
 * LegacyAttributeToDomValue, and compare the result or the kind of value produced. A value of the
 * wrong shape is expected to give an empty optional, a null value or an error text. Legacy
 * conversions that depend on reflection run while a ReflectionApplicationStub is alive, and
 * turning a CRC back into its handler name needs a live PropertyEditorSystem. The last cases write
 * document values into generic attributes and read them back.
 */
#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/GenericAttributes.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Value;

    // Callers pass temporaries, such as the million-character string in the limits case, which are
    // gone once the array of cases is built. The value returned must therefore hold its own text
    // and not a view of the caller's.
    Value Text(std::string_view text)
    {
        return Value(text, true);
    }

    // Builds the object form of a generic value under the two keys the definitions read back,
    // "value" and "description". It checks neither member, so the cases below also use it to make
    // malformed pairs.
    Value Pair(Value value, Value description)
    {
        Value object(VQ::Dom::Type::Object);
        object.AddMember(std::string_view("value"), std::move(value));
        object.AddMember(std::string_view("description"), std::move(description));
        return object;
    }

    // Integers wider than the target are cut to its low bits, a fraction is dropped, and text or a
    // number in place of a bool gives no value instead of a guess.
    TEST(AttributeDefinition, ConvertsNumbersAndEnumsByTheirWidth)
    {
        const AttributeDefinition<int> integer("Decimals");
        // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
        EXPECT_EQ(integer.DomToValue(Value(VQ::u64(4294967297ull))), 1);
        EXPECT_EQ(integer.DomToValue(Value(2.9)), 2);
        EXPECT_FALSE(integer.DomToValue(Text("3")).has_value());
        // The sign decides the document kind: a signed int is stored as Int64 even though it has
        // only 32 bits.
        EXPECT_EQ(integer.ValueToDom(-5).GetType(), VQ::Dom::Type::Int64);

        // A bool is strict in a way integers are not: the number 1 is refused and not read as
        // true.
        const AttributeDefinition<bool> flag("ReadOnly");
        EXPECT_FALSE(flag.DomToValue(Value(1)).has_value());
        EXPECT_EQ(flag.DomToValue(Value(true)), true);

        // The leading 1 sits in bit 32 and is cut away, which leaves 0xA43C82DD, the number of
        // Show.
        EXPECT_EQ(Nodes::NodeWithVisiblityControl::Visibility.DomToValue(Value(VQ::u64(0x1A43C82DDull))), Nodes::PropertyVisibility::Show);
        EXPECT_EQ(Nodes::NodeWithVisiblityControl::Visibility.ValueToDom(Nodes::PropertyVisibility::Hide).GetUint64(), 0x32AB90F7u);
        // -4294967291 is 5 - 2^32, so its low 32 bits are 5, the number expected for
        // MoveElementDown. Negative input goes through the same cut as positive input.
        EXPECT_EQ(Nodes::ContainerActionButton::Action.DomToValue(Value(-4294967291ll)), Nodes::ContainerAction::MoveElementDown);
        EXPECT_EQ(Nodes::ContainerActionButton::Action.ValueToDom(Nodes::ContainerAction::AddElement).GetType(), VQ::Dom::Type::Int64);
        // This enum is cut to 8 bits: 0x102 loses its high byte and leaves 2. The test compares
        // the bare number, so it needs no enumerator of that value.
        EXPECT_EQ(static_cast<int>(*Nodes::PropertyEditor::Alignment.DomToValue(Value(0x102))), 2);
        EXPECT_EQ(Nodes::NumericEditor<double>::Min.DomToValue(Value(7)), 7.0);
    }

    // Null means different things by definition: where the attribute type is a document value,
    // null is itself a valid value, so the optional is filled and holds null.
    TEST(AttributeDefinition, StringsDocumentValuesAndTypeIds)
    {
        const Value text = Nodes::Label::Value.ValueToDom("caption");
        EXPECT_EQ(Nodes::Label::Value.DomToValue(text), VQStd::string_view("caption"));
        EXPECT_FALSE(Nodes::Label::Value.DomToValue(Value(1)).has_value());

        const std::optional<Value> null = Nodes::PropertyEditor::Value.DomToValue(Value());
        // Must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(null.has_value());
        EXPECT_TRUE(null->IsNull());

        const VQ::Uuid id = VQ::VqTypeInfo<int>::Uuid();
        // A type id is read from an opaque value that holds a Uuid. The string form is checked
        // with the legacy attributes further down.
        EXPECT_EQ(Nodes::PropertyEditor::ValueType.DomToValue(Value::FromOpaqueValue(VQ::Dom::OpaqueType(id))), id);
        EXPECT_FALSE(Nodes::PropertyEditor::ValueType.DomToValue(Value(3)).has_value());

        // The list goes out and back without any serialize context, so ValueToDom must produce a
        // form that DomToValue can open by itself.
        const VQStd::vector<VQStd::string> entries{ "a", "b" };
        EXPECT_EQ(Nodes::ComboBox::StringList.DomToValue(Nodes::ComboBox::StringList.ValueToDom(entries)), entries);
    }

    TEST(AttributeDefinition, NamesFitTheirCapacityAndCompareByText)
    {
        // A name of 128 characters must come back whole. A smaller fixed capacity would cut it or
        // fail, and the comparison with the full text would show that.
        const std::string longName(128, 'n');
        const AttributeDefinition<bool> longest(longName);
        EXPECT_EQ(longest.GetName().GetStringView(), longName);
        // Two separate definitions that both use the text "Value" compare equal, so a name
        // identifies the attribute text and not the definition that owns it.
        EXPECT_EQ(Nodes::Label::Value.GetName(), Nodes::PropertyEditor::Value.GetName());
        // The attribute name leaves out the "Internal" of the C++ member. Lookups in a node must
        // use the name, not the member's spelling.
        EXPECT_EQ(Nodes::PropertyEditor::InternalEnumValueKey.GetName().GetStringView(), "EnumValueKey");
    }

    // A read gives no value in three different situations: the attribute is absent, the value is
    // no node at all, or the attribute is present with the wrong type.
    TEST(AttributeDefinition, ReadsTypedAttributesFromNodes)
    {
        Value node = Value::CreateNode(std::string_view("Row"));
        node[VQ::Name(std::string_view("AutoExpand"))] = Value(true);
        EXPECT_EQ(Nodes::Row::AutoExpand.ReadFromNode(node), true);
        EXPECT_FALSE(Nodes::Row::ForceAutoExpand.ReadFromNode(node).has_value());
        EXPECT_FALSE(Nodes::Row::AutoExpand.ReadFromNode(Value(true)).has_value());
        // Replaces the bool stored under the same name. The attribute is now found but is a
        // number, so the refusal comes from the conversion and not from the lookup.
        node[VQ::Name(std::string_view("AutoExpand"))] = Value(1);
        EXPECT_FALSE(Nodes::Row::AutoExpand.ReadFromNode(node).has_value());
    }

    // A list skips malformed entries and keeps the good ones. Unlike a plain integer definition, a
    // generic value is range checked and not cut, because a cut number could match another choice.
    TEST(AttributeDefinition, GenericValuesKeepOnlyWellFormedPairs)
    {
        const GenericValueListAttributeDefinition<int> list("GenericValueList");
        Value array(VQ::Dom::Type::Array);
        array.ArrayPushBack(Pair(Value(3), Text("c")));
        // A bare number has no description and is no pair, although 7 alone would fit the element
        // type.
        array.ArrayPushBack(Value(7));
        array.ArrayPushBack(Pair(Text("x"), Text("d")));
        // Numbers the element type cannot hold would stand for other entries once cut to its width.
        array.ArrayPushBack(Pair(Value(VQ::s64(1) << 40), Text("e")));
        // 1e300 is far beyond any int. Converting it directly would be undefined behaviour in C++,
        // so the range must be checked before the conversion.
        array.ArrayPushBack(Pair(Value(1e300), Text("f")));
        const auto read = list.DomToValue(array);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, (VQStd::vector<GenericValuePair<int>>{ { 3, "c" } }));

        const GenericValueListAttributeDefinition<VQ::u8> bytes("GenericValueList");
        Value narrow(VQ::Dom::Type::Array);
        // Cut to 8 bits, 300 would become 44 and -1 would become 255, the same as the one valid
        // entry. The result must therefore hold 255 once and not twice.
        for (const Value& number : { Value(300), Value(-1), Value(VQ::u64(255)) })
        {
            narrow.ArrayPushBack(Pair(number, Text("g")));
        }
        EXPECT_EQ(bytes.DomToValue(narrow), (VQStd::vector<GenericValuePair<VQ::u8>>{ { VQ::u8(255), "g" } }));

        Value noDescriptions(VQ::Dom::Type::Array);
        Value lonely(VQ::Dom::Type::Object);
        lonely.AddMember(std::string_view("value"), Value(1));
        noDescriptions.ArrayPushBack(lonely);
        // An array with entries of which none is a pair gives no list at all. This differs from an
        // empty array, which gives an empty list just below.
        EXPECT_FALSE(list.DomToValue(noDescriptions).has_value());

        const Value empty = list.ValueToDom({});
        EXPECT_TRUE(empty.IsArray());
        EXPECT_TRUE(empty.IsArrayEmpty());
        EXPECT_EQ(list.DomToValue(empty), VQStd::vector<GenericValuePair<int>>{}) << "an empty list is a list";

        // A single pair is a plain object, not an array of one, and the u64 key keeps the unsigned
        // kind in the document.
        const Value one = Nodes::PropertyEditor::InternalEnumValueKey.ValueToDom({ 9u, "nine" });
        EXPECT_EQ(one["value"].GetType(), VQ::Dom::Type::Uint64);
        EXPECT_EQ(Nodes::PropertyEditor::InternalEnumValueKey.DomToValue(one), (GenericValuePair<VQ::u64>{ 9u, "nine" }));
        const GenericValueAttributeDefinition<VQ::Crc32> crc("GenericValue");
        // A CRC inside a generic value is stored as its number. It is not turned into a handler
        // name, so no PropertyEditorSystem is needed here.
        EXPECT_EQ(crc.ValueToDom({ VQ::Crc32(5u), "five" })["value"].GetUint64(), 5u);
    }

    TEST(AttributeDefinition, AGenericValueWhoseDescriptionIsNoTextIsNoPair)
    {
        // A description of another kind is a value of the wrong shape: no pair, and nothing reported.
        VqTest::RecordingTrace trace;
        const GenericValueAttributeDefinition<int> one("GenericValue");
        const GenericValueListAttributeDefinition<int> list("GenericValueList");
        Value array(VQ::Dom::Type::Array);
        // The loop takes each description by value because elements of an initializer list are
        // const and could not be moved from. The single definition is tested with a copy first,
        // and only then is the description moved into the array.
        for (Value description : { Value(5), Value(true), Value(VQ::Dom::Type::Object), Value(VQ::Dom::Type::Array), Value() })
        {
            EXPECT_FALSE(one.DomToValue(Pair(Value(1), description)).has_value()) << int(description.GetType());
            array.ArrayPushBack(Pair(Value(1), std::move(description)));
        }
        // All five entries are malformed so far, so there is no list. Adding one good pair turns
        // the same array into a list of just that pair.
        EXPECT_FALSE(list.DomToValue(array).has_value());
        array.ArrayPushBack(Pair(Value(2), Text("two")));
        EXPECT_EQ(list.DomToValue(array), (VQStd::vector<GenericValuePair<int>>{ { 2, "two" } }));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Text and bool choices follow the same strictness as integers: a number is neither a switch
    // nor a text, and a bool stays a Bool in the document instead of becoming 0 or 1.
    TEST(AttributeDefinition, TextAndSwitchChoicesKeepTheirOwnKindOfValue)
    {
        const VQStd::vector<GenericValuePair<VQStd::string>> sizes{ { "s", "Small" }, { "l", "Large" } };
        const Value sizesDom = Nodes::PropertyEditor::GenericValueList<VQStd::string>.ValueToDom(sizes);
        ASSERT_TRUE(sizesDom.IsArray());
        // Fixes the size before the second entry is indexed on the next line.
        ASSERT_EQ(sizesDom.ArraySize(), 2u);
        EXPECT_EQ(sizesDom[1]["value"].GetString(), "l");
        EXPECT_EQ(Nodes::PropertyEditor::GenericValueList<VQStd::string>.DomToValue(sizesDom), sizes);

        Value switches(VQ::Dom::Type::Array);
        switches.ArrayPushBack(Pair(Value(true), Text("On")));
        // Placed between the two valid entries to show that skipping it keeps the order of its
        // neighbours, On before Off.
        switches.ArrayPushBack(Pair(Value(1), Text("a number is no switch")));
        switches.ArrayPushBack(Pair(Value(false), Text("Off")));
        EXPECT_EQ(Nodes::PropertyEditor::GenericValueList<bool>.DomToValue(switches),
            (VQStd::vector<GenericValuePair<bool>>{ { true, "On" }, { false, "Off" } }));
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<bool>.ValueToDom({ false, "Off" })["value"].GetType(), VQ::Dom::Type::Bool);
        EXPECT_FALSE(Nodes::PropertyEditor::GenericValue<VQStd::string>.DomToValue(Pair(Value(3), Text("three"))).has_value());
    }

    // For a plain bool the second argument decides whether an attribute is made: false gives none,
    // true gives an AttributeData<bool>. Type ids, handler names and document values get an
    // attribute even with false.
    TEST(AttributeDefinition, DocumentValuesBecomeLegacyAttributes)
    {
        EXPECT_FALSE(Nodes::Row::AutoExpand.DomValueToLegacyAttribute(Value(true), false));
        const auto converted = Nodes::Row::AutoExpand.DomValueToLegacyAttribute(Value(true), true);
        auto* data = VQ::RttiCast<VQ::AttributeData<bool>>(converted.get());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->Get(nullptr));
        // Asking for the conversion with true does not loosen the type check: the number 3 still
        // makes no bool attribute.
        EXPECT_FALSE(Nodes::Row::AutoExpand.DomValueToLegacyAttribute(Value(3), true));

        // Null becomes a real attribute holding the null id, so whoever reads it gets an empty id
        // and not a missing attribute.
        const auto nullId = Nodes::PropertyEditor::ValueType.DomValueToLegacyAttribute(Value(), false);
        ASSERT_NE(VQ::RttiCast<VQ::AttributeData<VQ::Uuid>>(nullId.get()), nullptr);
        EXPECT_TRUE(VQ::RttiCast<VQ::AttributeData<VQ::Uuid>>(nullId.get())->Get(nullptr).IsNull());

        // The same rule for handler names: null becomes an attribute that holds CRC 0.
        const auto zeroCrc = Nodes::UIElement::Handler.DomValueToLegacyAttribute(Value(), false);
        ASSERT_NE(VQ::RttiCast<VQ::AttributeData<VQ::Crc32>>(zeroCrc.get()), nullptr);
        EXPECT_EQ(static_cast<VQ::u32>(VQ::RttiCast<VQ::AttributeData<VQ::Crc32>>(zeroCrc.get())->Get(nullptr)), 0u);

        // A definition of document values has no C++ type of its own to aim for, so the attribute
        // takes the type of the value it is given, here the unsigned 64-bit one.
        const auto generic = Nodes::PropertyEditor::Value.DomValueToLegacyAttribute(Value(VQ::u64(4)), false);
        EXPECT_NE(VQ::RttiCast<VQ::AttributeData<unsigned long long>>(generic.get()), nullptr);
    }

    // Starts with a null attribute for several kinds of definition: all give null except the named
    // CRC, which gives an empty string. Code that reads a handler name can therefore expect a
    // string in either case.
    TEST(AttributeDefinition, LegacyAttributesBecomeDocumentValues)
    {
        VqTest::ReflectionApplicationStub application;
        const VQ::PointerObject none;
        EXPECT_TRUE(Nodes::Row::AutoExpand.LegacyAttributeToDomValue(none, nullptr).IsNull());
        // A named CRC that cannot be read, also for want of an attribute, is the empty name.
        const Value noHandler = Nodes::UIElement::Handler.LegacyAttributeToDomValue(none, nullptr);
        ASSERT_TRUE(noHandler.IsString());
        EXPECT_TRUE(noHandler.GetString().empty());
        EXPECT_TRUE(Nodes::GenericButton::OnActivate.LegacyAttributeToDomValue(none, nullptr).IsNull());
        EXPECT_TRUE(Nodes::PropertyEditor::InternalEnumValueKey.LegacyAttributeToDomValue(none, nullptr).IsNull());

        VQ::AttributeData<double> minimum(2.5);
        EXPECT_EQ(Nodes::NumericEditor<double>::Min.LegacyAttributeToDomValue(none, &minimum).GetDouble(), 2.5);
        VQ::AttributeData<VQ::Uuid> type(VQ::VqTypeInfo<int>::Uuid());
        const Value typeValue = Nodes::PropertyEditor::ValueType.LegacyAttributeToDomValue(none, &type);
        // A type id leaves as a string here, not as an opaque value. The following lines show that
        // DomToValue accepts this form as well and gets the same id back.
        ASSERT_TRUE(typeValue.IsString());
        EXPECT_FALSE(typeValue.GetString().empty());
        EXPECT_EQ(Nodes::PropertyEditor::ValueType.DomToValue(typeValue), VQ::VqTypeInfo<int>::Uuid());
        VQ::AttributeData<GenericValuePair<VQ::u64>> key(GenericValuePair<VQ::u64>{ 2u, "two" });
        EXPECT_EQ(Nodes::PropertyEditor::InternalEnumValueKey.LegacyAttributeToDomValue(none, &key)["description"].GetString(), "two");
    }

    //! A class whose choices come from member functions, as an edit context binds them.
    struct Chooser
    {
        // Gives the class the type id that a PointerObject carries next to the address, see the
        // test below.
        VQ_TYPE_INFO(Chooser, "{5C0E7A21-9D4B-4E38-A1F6-2B7C8D9E0F13}")
        int m_first = 5;
        // Reads m_first through the object, so calling it without one has nothing to read. That is
        // why the test also passes an empty PointerObject.
        GenericValuePair<int> Choice() const { return { m_first, "first" }; }
        VQStd::vector<GenericValuePair<int>> Choices() const { return { { m_first, "first" } }; }
        bool Locked() const { return m_first > 0; }
    };

    // The same three member functions are read first without an object and then with one. Without
    // one the call must be left out, since each of them reads m_first.
    TEST(AttributeDefinition, AMemberFunctionWithoutItsObjectGivesNoValue)
    {
        VqTest::ReflectionApplicationStub application;
        VQ::AttributeMemberFunction<decltype(&Chooser::Choice)> choice(&Chooser::Choice);
        VQ::AttributeMemberFunction<decltype(&Chooser::Choices)> choices(&Chooser::Choices);
        VQ::AttributeMemberFunction<decltype(&Chooser::Locked)> locked(&Chooser::Locked);
        const VQ::PointerObject none;
        EXPECT_TRUE(Nodes::PropertyEditor::GenericValue<int>.LegacyAttributeToDomValue(none, &choice).IsNull());
        EXPECT_TRUE(Nodes::PropertyEditor::GenericValueList<int>.LegacyAttributeToDomValue(none, &choices).IsNull());
        // Checks just that no bool comes out. A false here would look like a real answer and make
        // a property editable that should be locked.
        EXPECT_FALSE(Nodes::NodeWithVisiblityControl::ReadOnly.LegacyAttributeToDomValue(none, &locked).IsBool());

        Chooser chooser;
        // Pairs the address with the type id, and both are needed to call the member functions.
        // The chooser lives on the stack and must outlive each read below.
        const VQ::PointerObject object{ &chooser, VQ::VqTypeInfo<Chooser>::Uuid() };
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<int>.DomToValue(Nodes::PropertyEditor::GenericValue<int>.LegacyAttributeToDomValue(object, &choice)),
            (GenericValuePair<int>{ 5, "first" }));
        EXPECT_EQ(Nodes::PropertyEditor::GenericValueList<int>.DomToValue(
                      Nodes::PropertyEditor::GenericValueList<int>.LegacyAttributeToDomValue(object, &choices)),
            (VQStd::vector<GenericValuePair<int>>{ { 5, "first" } }));
        const Value readOnly = Nodes::NodeWithVisiblityControl::ReadOnly.LegacyAttributeToDomValue(object, &locked);
        ASSERT_TRUE(readOnly.IsBool());
        EXPECT_TRUE(readOnly.GetBool());
    }

    TEST(AttributeDefinition, ConstantsOfAnEnumReflectedToTheSerializeContextBecomeGenericValues)
    {
        VqTest::ReflectionApplicationStub application;
        const VQ::PointerObject none;
        // 0x1FF needs nine bits, so it fits the u64 key unchanged, while the unsigned char
        // definition further down keeps only the low eight, 0xFF.
        VQ::AttributeData<VQ::Serialize::EnumConstant> constant(VQ::Serialize::EnumConstant{ 0x1FF, "wide" });
        const Value key = Nodes::PropertyEditor::InternalEnumValueKey.LegacyAttributeToDomValue(none, &constant);
        ASSERT_TRUE(key.IsObject());
        EXPECT_EQ(key["value"].GetUint64(), 0x1FFu);
        EXPECT_EQ(key["description"].GetString(), "wide");
        // The value is cut to the definition's own width.
        const Value narrow = Nodes::PropertyEditor::GenericValue<unsigned char>.LegacyAttributeToDomValue(none, &constant);
        ASSERT_TRUE(narrow.IsObject());
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<unsigned char>.DomToValue(narrow), (GenericValuePair<unsigned char>{ 0xFF, "wide" }));
    }

    // The pair must match the integer type of the definition exactly. This is stricter than an
    // EnumConstant, whose number is cut to whatever width is asked for.
    TEST(AttributeDefinition, EnumerationValuesOfTheEditContextBecomeGenericValuesOfTheirOwnType)
    {
        VqTest::ReflectionApplicationStub application;
        const VQ::PointerObject none;
        // EnumAttribute gives each value as a pair of the underlying integer and the literal text.
        VQ::AttributeData<std::pair<unsigned char, const char*>> autumn(std::pair<unsigned char, const char*>(4, "Autumn"));
        const Value pair = Nodes::PropertyEditor::GenericValue<unsigned char>.LegacyAttributeToDomValue(none, &autumn);
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<unsigned char>.DomToValue(pair), (GenericValuePair<unsigned char>{ 4, "Autumn" }));
        // The number 4 would fit an int without loss, yet the result is null: the type of the pair
        // decides, not the size of its number.
        EXPECT_TRUE(Nodes::PropertyEditor::GenericValue<int>.LegacyAttributeToDomValue(none, &autumn).IsNull())
            << "a pair of another integer type is no value of this one";
        // A null literal text must become an empty description, as building a string from a null
        // pointer is not allowed. The negative number shows that the sign survives.
        VQ::AttributeData<std::pair<int, const char*>> untitled(std::pair<int, const char*>(-1, nullptr));
        EXPECT_EQ(Nodes::PropertyEditor::GenericValue<int>.DomToValue(Nodes::PropertyEditor::GenericValue<int>.LegacyAttributeToDomValue(none, &untitled)),
            (GenericValuePair<int>{ -1, "" }));
    }

    struct Holder
    {
        // The type id lets the PointerObject in the next test name its instance as a Holder.
        VQ_TYPE_INFO(Holder, "{0D6A1E52-3B7C-4F80-9A11-2C3D4E5F6A7B}")
        unsigned short Count() const { return m_count; }
        // Both the member function attribute (7) and the invocable that doubles it (14) read this
        // field, which ties their expected results to it.
        unsigned short m_count = 7;
    };

    // A u64 definition accepts a bool, a CRC, and functions returning other integer types,
    // whichever way the attribute supplies them: stored, read through the instance, or called.
    TEST(AttributeDefinition, LegacyValuesConvertBetweenIntegerTypes)
    {
        Holder holder;
        const VQ::PointerObject instance{ &holder, VQ::VqTypeInfo<Holder>::Uuid() };
        const AttributeDefinition<VQ::u64> big("Big");

        VQ::AttributeData<bool> flag(true);
        EXPECT_EQ(big.LegacyAttributeToDomValue(instance, &flag).GetUint64(), 1u);
        VQ::AttributeData<VQ::Crc32> crc(VQ::Crc32(9u));
        EXPECT_EQ(big.LegacyAttributeToDomValue(instance, &crc).GetUint64(), 9u);
        VQ::AttributeMemberFunction<unsigned short (Holder::*)() const> member(&Holder::Count);
        EXPECT_EQ(big.LegacyAttributeToDomValue(instance, &member).GetUint64(), 7u);
        // This callable takes the instance address as a void pointer, so the cast is valid only
        // because the PointerObject above holds a Holder. It gives 7 * 2 = 14.
        VQ::AttributeInvocable<int(void*)> withInstance([](void* address) { return static_cast<Holder*>(address)->m_count * 2; });
        EXPECT_EQ(big.LegacyAttributeToDomValue(instance, &withInstance).GetUint64(), 14u);
        // A callable without parameters ignores the instance, and the same call on the definition
        // still reaches it.
        VQ::AttributeInvocable<long()> plain([] { return 3L; });
        EXPECT_EQ(big.LegacyAttributeToDomValue(instance, &plain).GetUint64(), 3u);

        // Floating point is no integer source, and a data attribute cannot be invoked.
        VQ::AttributeData<float> fraction(2.5f);
        EXPECT_TRUE(big.LegacyAttributeToDomValue(instance, &fraction).IsNull());
        // The same float is a valid source for a double definition. 2.5 has an exact binary form,
        // so widening from float loses nothing and plain equality holds.
        EXPECT_EQ(Nodes::NumericEditor<double>::Max.LegacyAttributeToDomValue(instance, &fraction).GetDouble(), 2.5);
    }

    // A name becomes a CRC without a system, but the way back needs one, because a CRC does not
    // contain its text.
    TEST(AttributeDefinition, NamedCrcsRoundTripThroughThePropertyEditorSystem)
    {
        const auto attribute = Nodes::UIElement::Handler.DomValueToLegacyAttribute(Text("ComboBox"), false);
        auto* crc = VQ::RttiCast<VQ::AttributeData<VQ::Crc32>>(attribute.get());
        ASSERT_NE(crc, nullptr);
        // The document text is "ComboBox" while the CRC is that of its lower-case form. Names that
        // differ only in case therefore share one id.
        EXPECT_EQ(crc->Get(nullptr), VQ::Crc32("combobox", 8, false));

        {
            // The block ends the recording before the system is created, so the message about the
            // absent system belongs to this one read.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, attribute.get()).GetString(), "");
            EXPECT_TRUE(trace.Saw("Attempted to retrieve a CRC32 value without PropertyEditorSystem"));
        }
        // The test registers nothing itself, so the system knows ComboBox once constructed. The
        // name comes back in its registered spelling, not in the lower case that was hashed.
        PropertyEditorSystem system;
        EXPECT_EQ(Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, attribute.get()).GetString(), "ComboBox");
        // A plain u32 holding the same number is treated as a handler id as well.
        VQ::AttributeData<VQ::u32> raw(static_cast<VQ::u32>(VQ::Crc32("combobox", 8, false)));
        EXPECT_EQ(Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, &raw).GetString(), "ComboBox");
    }

    // A handler not yet registered answers with its number, held by the system's table only until the handler
    // registers under that id; the answer given before must not go with it.
    TEST(AttributeDefinition, ANamedCrcAnswerOutlivesTheFallbackItWasGiven)
    {
        // Declared before the system and so destroyed after it, which keeps it in force for
        // everything the system releases during the test.
        VqTest::ScopedFreedMemoryPoison poison;
        PropertyEditorSystem system;
        // The CRC is taken from the lower-case text, 11 characters long, so it matches the node
        // registered below as "LateHandler".
        const VQ::Crc32 crc("latehandler", 11, false);
        VQ::AttributeData<VQ::Crc32> attribute(crc);
        const Value early = Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, &attribute);
        ASSERT_TRUE(early.IsString());
        // The fallback for an unknown id is the CRC number written in decimal.
        const std::string expected = std::to_string(static_cast<VQ::u32>(crc));
        ASSERT_EQ(std::string(early.GetString()), expected);

        NodeMetadata late;
        late.m_name = VQ::Name(std::string_view("LateHandler"));
        // From here on the id has a real name. New reads give "LateHandler", while the value read
        // earlier must still hold the decimal text.
        system.RegisterNode(std::move(late));
        EXPECT_EQ(Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, &attribute).GetString(), "LateHandler");
        EXPECT_EQ(std::string(early.GetString()), expected);
    }

    // Definitions are used from any thread: ids that no handler registered are named on the way, and threads
    // naming them at once must each get their own number back.
    TEST(AttributeDefinition, ThreadsTurningUnknownHandlerIdsIntoNamesAtOnceGetTheirOwn)
    {
        PropertyEditorSystem system;
        // The four ranges start at least 1000000 apart, so they stay disjoint as long as this
        // count does not exceed that distance. An answer that belongs to another thread can then
        // never equal the expected text.
        constexpr VQ::u32 PerThread = 50000;
        // Workers only count mismatches, and the expectation is checked once on the main thread.
        // The counter must be atomic because four threads may raise it.
        std::atomic<int> wrong{ 0 };
        auto name = [&wrong](VQ::u32 first)
        {
            for (VQ::u32 id = first; id < first + PerThread; ++id)
            {
                VQ::AttributeData<VQ::Crc32> attribute{ VQ::Crc32(id) };
                const Value text = Nodes::UIElement::Handler.LegacyAttributeToDomValue({}, &attribute);
                if (!text.IsString() || std::string(text.GetString()) != std::to_string(id))
                {
                    ++wrong;
                }
            }
        };
        std::vector<std::thread> others;
        for (VQ::u32 first : { 1000000u, 2000000u, 3000000u })
        {
            // Each thread gets its own copy of the lambda, but all copies refer to the same
            // counter, which must outlive them.
            others.emplace_back(name, first);
        }
        // The main thread works on a range of its own while the others run, so four threads ask
        // for names at once.
        name(5000000u);
        for (std::thread& other : others)
        {
            // Joining must come before the counter is read, and a std::thread destroyed while
            // still joinable would end the program.
            other.join();
        }
        EXPECT_EQ(wrong.load(), 0);
    }

    // A value to invoke may be one callback, an array of them, or a plain value that stands in for
    // the result. Anything else gives an error text.
    TEST(CallbackAttributeDefinition, InvokesEveryFormACallbackTakes)
    {
        const CallbackAttributeDefinition<int(int)> twice("Twice");
        std::vector<int> calls;
        Value both(VQ::Dom::Type::Array);
        both.ArrayPushBack(twice.ValueToDom([&calls](int x) { calls.push_back(1); return x; }));
        both.ArrayPushBack(twice.ValueToDom([&calls](int x) { calls.push_back(2); return 2 * x; }));
        // Both callbacks receive 21 and run in array order. The first returns 21 and the second
        // 42, and the result is that of the last one.
        const auto result = twice.InvokeOnDomValue(both, 21);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, 42);
        EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));

        // With no callback to run there is no int to return, so the call fails, but with an empty
        // error text, which sets it apart from a real failure.
        const auto none = twice.InvokeOnDomValue(Value(VQ::Dom::Type::Array), 1);
        ASSERT_FALSE(none.has_value());
        EXPECT_TRUE(none.error().empty());

        // The number is taken as the return value and the argument goes unused.
        EXPECT_EQ(*twice.InvokeOnDomValue(Value(7), 1), 7);
        EXPECT_EQ(std::string(twice.InvokeOnDomValue(Text("seven"), 1).error().c_str()), "Failed to convert return value type");

        // A callback stored by a definition with another signature must be refused, since calling
        // it with an int argument would not match what it takes.
        const CallbackAttributeDefinition<void()> other("Other");
        EXPECT_EQ(std::string(twice.InvokeOnDomValue(other.ValueToDom([] {}), 1).error().c_str()),
            "This property does not contain a callback with the correct signature");
        Value typed(VQ::Dom::Type::Object);
        typed.AddMember(std::string_view("$type"), Text("Other"));
        EXPECT_EQ(std::string(twice.InvokeOnDomValue(typed, 1).error().c_str()),
            "This property does not contain a callback with the correct signature");
        // A void callback has nothing to return, so invoking it on null counts as success.
        EXPECT_TRUE(other.InvokeOnDomValue(Value()).has_value());
    }

    TEST(CallbackAttributeDefinition, InvokesSerializedLegacyAttributesWithDocumentArguments)
    {
        // Arguments and attribute pointers are marshalled through the application's reflection.
        VqTest::ReflectionApplicationStub application;
        const CallbackAttributeDefinition<int(int)> twice("Twice");
        VQ::AttributeInvocable<int(int)> invocable([](int x) { return 2 * x; });
        // The attribute is not copied into an owner here: the invocable is a local that stays
        // alive through the call, which turns 5 into 10.
        EXPECT_EQ(*twice.InvokeOnDomValue(invocable.GetAsDomValue({}), 5), 10);

        VQ::AttributeData<int> data(3);
        // The qualified call picks the base class version of the document form even if the data
        // attribute overrides it. The result describes an attribute instead of its number, so the
        // invocation reaches the attribute and finds it cannot be called.
        Value notCallable = data.Attribute::GetAsDomValue({});
        EXPECT_EQ(std::string(twice.InvokeOnDomValue(notCallable, 5).error().c_str()), "Attempted to invoke a non-invokable attribute");

        // The document argument is an int and the function wants a string, so the mismatch is
        // reported instead of the function being called.
        VQ::AttributeInvocable<int(VQStd::string)> wrongParameters([](VQStd::string) { return 0; });
        EXPECT_EQ(std::string(twice.InvokeOnDomValue(wrongParameters.GetAsDomValue({}), 5).error().c_str()),
            "Attempted to invoke an VQ::Attribute with invalid parameters");
    }

    TEST(CallbackAttributeDefinition, ALegacyFormHoldingAPointerToSomethingElseIsNoAttribute)
    {
        // The pointer of a legacy form is read as one to an attribute only when it was handed out as one.
        const CallbackAttributeDefinition<int(int)> twice("Twice");
        // The number and the data attribute below are held by address in the cases, so both must
        // outlive the loop.
        int number = 5;
        const VQ::AttributeData<int> plain(7);
        // A null pointer value stands for a form without the "attribute" member at all, see the
        // check in the loop.
        struct Case
        {
            const char* name;
            Value pointer;
        };
        const Case cases[] = {
            { "no pointer", Value() },
            { "a pointer to a number", VQ::Dom::Utils::MarshalTypedPointerToValue(&number, VQ::VqTypeInfo<int>::Uuid()) },
            { "an attribute that cannot be called",
                VQ::Internal::AttributeDefaultDomForm(&plain, VQ::VqTypeInfo<VQ::Attribute>::Uuid())[std::string_view("attribute")] },
        };
        // All three forms carry the right "$type", so they pass as legacy forms and are told apart
        // by their pointer alone. Each must end in the same error.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Value form(VQ::Dom::Type::Object);
            form.AddMember(std::string_view("$type"), Text("VQ::Attribute"));
            if (!c.pointer.IsNull())
            {
                form.AddMember(std::string_view("attribute"), c.pointer);
            }
            const auto result = twice.InvokeOnDomValue(form, 1);
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(std::string(result.error().c_str()), "Attempted to invoke a non-invokable attribute");
        }
    }

    // Looks the callback up by name in the node first. A missing attribute and a value that is no
    // node get different error texts, and neither runs anything.
    TEST(CallbackAttributeDefinition, InvokesTheCallbackANodeCarries)
    {
        bool activated = false;
        Value node = Value::CreateNode(std::string_view("PropertyEditor"));
        EXPECT_EQ(std::string(Nodes::GenericButton::OnActivate.InvokeOnDomNode(node).error().c_str()), "No \"OnActivate\" attribute found");
        node[VQ::Name(std::string_view("OnActivate"))] = Nodes::GenericButton::OnActivate.ValueToDom([&activated] { activated = true; });
        EXPECT_TRUE(Nodes::GenericButton::OnActivate.InvokeOnDomNode(node).has_value());
        EXPECT_TRUE(activated);
        // An object has members like a node does but is not one, so it is refused before the name
        // is looked up.
        EXPECT_EQ(std::string(Nodes::GenericButton::OnActivate.InvokeOnDomNode(Value(VQ::Dom::Type::Object)).error().c_str()),
            "Value is not a Node");
    }

    // A callback may end the life of the node it was invoked on (a button whose action rebuilds the editor lets go of
    // its node): the callbacks after it still run, from what the node held when the invocation began.
    TEST(CallbackAttributeDefinition, ACallbackThatReleasesItsNodeLetsTheOthersRun)
    {
        // Freed memory must not go on looking valid by chance here, or a use of the released node
        // could pass unnoticed. It is declared first so that it outlasts the node.
        const VqTest::ScopedFreedMemoryPoison poison;
        std::vector<int> calls;
        // The node sits behind a pointer so the callback can reach and replace it while it is
        // being invoked on that very node.
        auto holder = std::make_unique<Value>(Value::CreateNode(std::string_view("PropertyEditor")));
        Value both(VQ::Dom::Type::Array);
        both.ArrayPushBack(Nodes::GenericButton::OnActivate.ValueToDom(
            [&calls, &holder]
            {
                // Recorded before the node is replaced. The next line drops the node that holds
                // this lambda, so the lambda survives only if the invocation keeps its own hold on
                // the callbacks.
                calls.push_back(1);
                *holder = Value();
            }));
        // This second callback is the one at risk: it is reached after the node is gone.
        both.ArrayPushBack(Nodes::GenericButton::OnActivate.ValueToDom([&calls] { calls.push_back(2); }));
        (*holder)[VQ::Name(std::string_view("OnActivate"))] = std::move(both);
        EXPECT_TRUE(Nodes::GenericButton::OnActivate.InvokeOnDomNode(*holder).has_value());
        // Expects 1 and then 2. A loop that read the array from the node again after the first
        // callback would miss the second or touch released memory.
        EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));
    }

    // A pointer in the document leads back to the same attribute, while a function in the document
    // gets a new attribute wrapped around it.
    TEST(CallbackAttributeDefinition, LegacyFormsShareOrOwnTheirAttribute)
    {
        const CallbackAttributeDefinition<int(int)> twice("Twice");
        VQ::AttributeInvocable<int(int)> invocable([](int x) { return 2 * x; });
        // Typed as the base class pointer, so the opaque value holds a VQ::Attribute pointer and
        // not one to the concrete invocable.
        VQ::Attribute* pointer = &invocable;
        const auto shared = twice.DomValueToLegacyAttribute(Value::FromOpaqueValue(VQ::Dom::OpaqueType(pointer)), false);
        // The result is the address of a local object, so the shared pointer must not delete it
        // when it goes away.
        EXPECT_EQ(shared.get(), &invocable);

        // This attribute is kept alive by the returned pointer alone, so the pointer must be held
        // for as long as the attribute is used.
        const auto owned = twice.DomValueToLegacyAttribute(twice.ValueToDom([](int x) { return x + 1; }), false);
        auto* made = VQ::RttiCast<VQ::AttributeInvocable<int(int)>>(owned.get());
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(twice.DomValueToLegacyAttribute(Value(3), true));
    }

    // Refresh levels may come as a number, which is cut to 32 bits as enums are, or as the result
    // of a callback. A callback that runs but returns something else counts as asking for no
    // refresh.
    TEST(CallbackAttributeDefinition, RefreshLevelsComeFromNumbersAndCalledCallbacksWithoutOneAskForNone)
    {
        VqTest::ReflectionApplicationStub application;
        const auto& changeNotify = Nodes::PropertyEditor::ChangeNotify;
        // The 1 before the digit separator is bit 32 and is dropped, which leaves 0x28e720d4, the
        // number of RefreshValues.
        EXPECT_EQ(*changeNotify.InvokeOnDomValue(Value(VQ::u64(0x1'28e720d4ull))), Nodes::PropertyRefreshLevel::RefreshValues);
        EXPECT_EQ(std::string(changeNotify.InvokeOnDomValue(Text("values")).error().c_str()), "Failed to convert return value type");
        VQ::AttributeInvocable<bool()> answersNoLevel([] { return true; });
        // The callback has already run at this point, so its bool answer gives Undefined and not
        // an error. A text that is no callback, as above, does give one.
        EXPECT_EQ(*changeNotify.InvokeOnDomValue(answersNoLevel.GetAsDomValue({})), Nodes::PropertyRefreshLevel::Undefined);
    }

    // The empty function is stored without complaint and shows up at invocation, both as an assert
    // and as the error of the result.
    TEST(CallbackAttributeDefinition, AnEmptyFunctionIsReportedInsteadOfCalled)
    {
        VqTest::RecordingTrace trace;
        const Value empty = Nodes::GenericButton::OnActivate.ValueToDom(VQStd::function<void()>());
        const auto result = Nodes::GenericButton::OnActivate.InvokeOnDomValue(empty);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(std::string(result.error().c_str()), "Bad function call!");
        EXPECT_TRUE(trace.HasAssert("Bad function call!"));
    }

    TEST(CallbackAttributeDefinition, AnEmptyFunctionBecomesNoLegacyAttribute)
    {
        // A legacy attribute holding it would be called by the older handlers and throw there.
        const Value empty = Nodes::GenericButton::OnActivate.ValueToDom(VQStd::function<void()>());
        // The stored function has the right type, so the definition must look at whether it is
        // empty and not only at its signature. The second definition repeats this with another
        // signature and with true.
        EXPECT_FALSE(Nodes::GenericButton::OnActivate.DomValueToLegacyAttribute(empty, false));
        EXPECT_FALSE(Nodes::PropertyEditor::OnChanged.DomValueToLegacyAttribute(
            Nodes::PropertyEditor::OnChanged.ValueToDom(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>()), true));
    }

    // A list can arrive as an opaque copy, as a typed pointer or as a JSON array. Of the forms
    // tried here, the array and the text depend on what the serialize context knows.
    TEST(AttributeDefinition, StringListsComeFromOpaqueListsPointersAndTheirJsonForm)
    {
        const VQStd::vector<VQStd::string> entries{ "low", "high" };
        const auto& list = Nodes::ComboBox::StringList;
        Value json(VQ::Dom::Type::Array);
        json.ArrayPushBack(Text("low"));
        json.ArrayPushBack(Text("high"));
        {
            // A serialize context that does not know the list type cannot load one: no value, and nothing reported.
            VqTest::ReflectionApplicationStub unknowing;
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(list.DomToValue(json).has_value());
            EXPECT_TRUE(trace.Reports().empty());
        }
        VqTest::ReflectionApplicationStub application;
        // Registers the list type with the serialize context. Without this step the JSON array
        // gives no value, as the block above shows.
        VQ::SerializeGenericTypeInfo<VQStd::vector<VQStd::string>>::GetGenericInfo()->Reflect(&application.Serialize());
        EXPECT_EQ(list.DomToValue(Value::FromOpaqueValue(VQStd::any(entries))), entries);
        // An opaque value of another type gives no list at all, unlike the text at the end, which
        // gives an empty one.
        EXPECT_FALSE(list.DomToValue(Value::FromOpaqueValue(VQStd::any(7))).has_value());
        // Reads the list through a pointer to the local entries, so they must still be alive. The
        // type id passed along says what the pointer refers to.
        EXPECT_EQ(list.DomToValue(VQ::Dom::Utils::MarshalTypedPointerToValue(&entries, VQ::VqTypeInfo<VQStd::vector<VQStd::string>>::Uuid())), entries);
        EXPECT_EQ(list.DomToValue(json), entries);
        // The JSON load decides what other values make: a text leaves the list empty.
        EXPECT_EQ(list.DomToValue(Text("low, high")), VQStd::vector<VQStd::string>{});
    }

    // The attribute type follows the kind of the document value, with integers widened to 64 bits:
    // 1 gives a signed and 1u an unsigned attribute.
    TEST(GenericAttributes, WriteScalarsAndStringsKeepingTheirKind)
    {
        // False is a value like any other and must still yield an attribute, so the writer cannot
        // test the value for truth.
        const auto flag = VQ::Reflection::WriteDomValueToGenericAttribute(Value(false));
        ASSERT_NE(VQ::RttiCast<VQ::AttributeData<bool>>(flag.get()), nullptr);

        // The length is given because a string built from the literal alone would stop at the zero
        // after one character. All three must reach the attribute.
        const std::string withZero("a\0b", 3);
        const auto text = VQ::Reflection::WriteDomValueToGenericAttribute(Text(withZero));
        ASSERT_NE(VQ::RttiCast<VQ::AttributeData<VQStd::string>>(text.get()), nullptr);
        EXPECT_EQ(VQ::RttiCast<VQ::AttributeData<VQStd::string>>(text.get())->Get(nullptr).size(), 3u);

        EXPECT_NE(VQ::RttiCast<VQ::AttributeData<long long>>(VQ::Reflection::WriteDomValueToGenericAttribute(Value(1)).get()), nullptr);
        EXPECT_NE(VQ::RttiCast<VQ::AttributeData<unsigned long long>>(VQ::Reflection::WriteDomValueToGenericAttribute(Value(1u)).get()),
            nullptr);
        EXPECT_NE(VQ::RttiCast<VQ::AttributeData<double>>(VQ::Reflection::WriteDomValueToGenericAttribute(Value(0.5)).get()), nullptr);
        // Null, arrays, objects and nodes have no scalar or string form, so the writer returns an
        // empty pointer, which callers must check.
        for (const Value& unsupported : { Value(), Value(VQ::Dom::Type::Array), Value(VQ::Dom::Type::Object),
                 Value::CreateNode(std::string_view("Row")) })
        {
            EXPECT_FALSE(VQ::Reflection::WriteDomValueToGenericAttribute(unsupported));
        }
    }

    TEST(GenericAttributes, ValuesAtTheirLimitsComeBackFromTheAttributeTheyWrote)
    {
        // The property editor writes document values as attributes for the legacy handlers and reads them back.
        const double infinity = std::numeric_limits<double>::infinity();
        // The cases sit where a detour through another type would show: the largest u64 does not
        // fit a signed integer or a double exactly, and text with leading zeros would end at once
        // if read as a C string.
        const Value cases[] = {
            Value(std::numeric_limits<VQ::s64>::min()), Value(std::numeric_limits<VQ::s64>::max()), Value(VQ::s64(0)),
            Value(std::numeric_limits<VQ::u64>::max()), Value(VQ::u64(0)), Value(-0.0), Value(infinity), Value(-infinity),
            Value(std::numeric_limits<double>::denorm_min()), Value(true), Text(""), Text(std::string("\0\0x", 3)),
            Text(std::string(1 << 20, 'q')),
        };
        for (const Value& written : cases)
        {
            const VQStd::shared_ptr<VQ::Attribute> attribute = VQ::Reflection::WriteDomValueToGenericAttribute(written);
            ASSERT_TRUE(attribute);
            const std::optional<Value> read = VQ::Reflection::ReadGenericAttributeToDomValue({}, attribute.get());
            ASSERT_TRUE(read.has_value());
            // The kinds are compared apart from the values, so a number that came back equal but
            // as another kind would still fail.
            EXPECT_EQ(read->GetType(), written.GetType());
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(*read, written)) << static_cast<int>(written.GetType());
            if (written.IsNumber())
            {
                // -0.0 compares equal to 0.0, so a lost sign would pass the comparison above. The
                // sign bit is the part that tells them apart.
                EXPECT_EQ(std::signbit(read->GetDouble()), std::signbit(written.GetDouble()));
            }
        }
        // Handled outside the loop because NaN is not equal to itself and would fail a comparison
        // by value even after a correct round trip.
        const VQStd::shared_ptr<VQ::Attribute> notANumber = VQ::Reflection::WriteDomValueToGenericAttribute(Value(std::nan("")));
        ASSERT_TRUE(notANumber);
        const std::optional<Value> read = VQ::Reflection::ReadGenericAttributeToDomValue({}, notANumber.get());
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->IsDouble() && std::isnan(read->GetDouble()));
    }

    // Checks that the optional is filled before looking inside: a stored false must come back as a
    // value and not be mistaken for a failed read.
    TEST(GenericAttributes, ReadAnAttributesDocumentForm)
    {
        VQ::AttributeData<bool> no(false);
        const auto read = VQ::Reflection::ReadGenericAttributeToDomValue({}, &no);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->IsFalse());
    }
} // namespace

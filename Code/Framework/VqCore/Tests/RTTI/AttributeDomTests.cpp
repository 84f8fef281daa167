/*
 * Checks what attributes give when they are read or called through DOM values instead of C++
 * types. A test builds an attribute from a value or a callable, then reads it for an instance or
 * calls it with an array whose element 0 is the instance and whose later elements are the
 * parameters. Results are compared as JSON text, as numbers or as pointers marshalled back out of
 * the value. The fixture keeps the name dictionary and a reflection application alive around each
 * test, and a global call counter shows whether refused arguments still reached a function.
 */
#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/AttributeDynamicScriptValue.h>

#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using VQ::PointerObject;
    using VQ::VqTypeInfo;
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using VQ::Dom::Utils::MarshalTypedPointerToValue;
    using VQ::Dom::Utils::TryMarshalValueToPointer;

    struct Gadget
    {
        VQ_TYPE_INFO(Gadget, "{3F1D0000-0000-4000-8000-000000000001}")
        int m_level = 3;
        // Returns the new level, so one call shows both the result and the side effect: from 3,
        // Add(2, true) adds 4 and gives 7.
        int Add(int amount, bool twice) { return m_level += twice ? 2 * amount : amount; }
    };
    // Has its own type id and is not reflected by the fixture, so it serves both as an instance of
    // the wrong class and as a value with no plain DOM form.
    struct Stranger
    {
        VQ_TYPE_INFO(Stranger, "{3F1D0000-0000-4000-8000-000000000002}")
        int m_other = 0;
    };
    enum class Mode : int
    {
        Off = 0,
        Loud = 7,
    };
    // An enum has no body to put VQ_TYPE_INFO in, so its id and name come from free functions.
    // Argument-dependent lookup finds them because they share a namespace with Mode; moving them
    // elsewhere would break that.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::Uuid::CreateString("{3F1D0000-0000-4000-8000-000000000003}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Mode>) { return "Mode"; }

    // Outlives a single test, so SetUp sets it back to zero.
    int g_calls = 0;
    int Square(int value)
    {
        ++g_calls;
        return value * value;
    }

    class AttributeDom : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The dictionary is created before the application and destroyed after it, so it
            // exists for the application's whole life. Keep the two orders mirrored.
            VQ::NameDictionary::Create();
            m_application = std::make_unique<VqTest::ReflectionApplicationStub>();
            // The name given here, not the member's name, is the key in the JSON text: "level",
            // not "m_level".
            m_application->Serialize().Class<Gadget>()->Field("level", &Gadget::m_level);
            g_calls = 0;
        }
        void TearDown() override
        {
            m_application.reset();
            VQ::NameDictionary::Destroy();
        }

        template<class V>
        static std::unique_ptr<VQ::Attribute> Make(V&& value)
        {
            // The factory returns a raw pointer that the caller must delete, so it is wrapped at
            // once.
            return std::unique_ptr<VQ::Attribute>(VQ::Internal::CreateAttribute(std::forward<V>(value)));
        }
        static std::string Text(const Value& value)
        {
            VQ::Dom::JsonBackend<> backend;
            VQStd::string text;
            VQ::Dom::Utils::ValueToSerializedString(backend, value, text);
            // Copied by pointer and size into a std::string, which the tests compare with
            // literals.
            return std::string(text.data(), text.size());
        }
        static Value Arguments(std::initializer_list<Value> values)
        {
            Value array(Type::Array);
            for (const Value& value : values)
            {
                // Elements of an initializer list are const, so they can't be moved into the
                // array.
                array.ArrayPushBack(value);
            }
            return array;
        }

        VqTest::RecordingTrace m_trace;
        std::unique_ptr<VqTest::ReflectionApplicationStub> m_application;
    };

    TEST_F(AttributeDom, DataAttributesShowTheirValues)
    {
        const PointerObject none;
        // Ids and enums show as numbers: 0xDEADBEEF is 3735928559 in decimal and Loud is 7. A null
        // C string shows as an empty string, not as null. A pair becomes an array of two, so a
        // vector of pairs becomes an array of arrays, and the double 1.0 keeps its fraction.
        const struct
        {
            std::unique_ptr<VQ::Attribute> attribute;
            const char* json;
        } cases[] = {
            { Make(true), "true" },
            { Make(-4), "-4" },
            { Make(2.5f), "2.5" },
            { Make(VQ::Crc32(0xDEADBEEFu)), "3735928559" },
            { Make(Mode::Loud), "7" },
            { Make(static_cast<const char*>(nullptr)), R"("")" },
            { Make("text"), R"("text")" },
            { Make(VQStd::string("owned")), R"("owned")" },
            { Make(VQStd::pair<int, const char*>(1, "one")), R"([1,"one"])" },
            { Make(VQStd::vector<VQStd::pair<double, bool>>{ { 0.5, true }, { 1.0, false } }), R"([[0.5,true],[1.0,false]])" },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(Text(c.attribute->GetAsDomValue(none)), c.json) << c.json;
            // An array with just an empty instance slot is the shortest argument list. Data
            // refuses even that, and invoking it anyway yields null.
            EXPECT_FALSE(c.attribute->CanInvokeWithDomArguments(Arguments({ Value() })));
            EXPECT_TRUE(c.attribute->InvokeWithDomArguments(Arguments({ Value() })).IsNull());
        }
    }

    TEST_F(AttributeDom, ValuesWithoutAPlainFormShowTheDefaultForm)
    {
        auto attribute = Make(Stranger{});
        // The default form is an object with a type name and a pointer that leads back to this
        // very attribute. With no instance given, the "instance" member is left out rather than
        // set to null.
        const Value form = attribute->GetAsDomValue(PointerObject());
        ASSERT_TRUE(form.IsObject());
        EXPECT_EQ(std::string(form["$type"].GetString()), "VQ::Attribute");
        EXPECT_EQ(TryMarshalValueToPointer(form["attribute"]), attribute.get());
        EXPECT_FALSE(form.HasMember("instance"));
    }

    TEST_F(AttributeDom, MemberDataReadsOnlyInstancesOfItsClass)
    {
        auto attribute = Make(&Gadget::m_level);
        Gadget gadget;
        gadget.m_level = 9;
        Stranger stranger;
        EXPECT_EQ(attribute->GetAsDomValue(PointerObject{ &gadget, VqTypeInfo<Gadget>::Uuid() }).GetInt64(), 9);
        // The type id decides, not the address: Stranger holds an int as well, so reading through
        // its pointer unchecked could pass for a result.
        EXPECT_TRUE(attribute->GetAsDomValue(PointerObject{ &stranger, VqTypeInfo<Stranger>::Uuid() }).IsNull());
        EXPECT_TRUE(attribute->GetAsDomValue(PointerObject()).IsNull());
    }

    TEST_F(AttributeDom, FunctionsTakeTheInstanceFirstAndNeedEveryArgument)
    {
        auto square = Make(&Square);
        // A free function has no instance, yet element 0 is still reserved for one and is null.
        // The parameter 5 sits at element 1 and gives 25.
        EXPECT_TRUE(square->CanInvokeWithDomArguments(Arguments({ Value(), Value(5) })));
        EXPECT_EQ(square->InvokeWithDomArguments(Arguments({ Value(), Value(5) })).GetInt64(), 25);
        EXPECT_EQ(g_calls, 1);

        const Value refused[] = {
            Arguments({ Value(5) }), // the instance slot only
            Arguments({ Value(), Value("five", false) }), // not an int
            Arguments({ Value(7), Value(5) }), // element 0 is no instance
            Value(5), // not an array
        };
        // The check and the call have to agree on each refusal. The counter stays at 1, from the
        // accepted call above.
        for (const Value& arguments : refused)
        {
            EXPECT_FALSE(square->CanInvokeWithDomArguments(arguments)) << Text(arguments);
            EXPECT_TRUE(square->InvokeWithDomArguments(arguments).IsNull()) << Text(arguments);
        }
        EXPECT_EQ(g_calls, 1) << "nothing refused is called";
    }

    TEST_F(AttributeDom, MemberFunctionsAreCalledOnTheMarshalledInstance)
    {
        auto add = Make(&Gadget::Add);
        Gadget gadget;
        // The value refers to gadget itself, not to a copy, so the call below is visible in
        // gadget: 3 + 2 * 2 = 7.
        const Value instance = MarshalTypedPointerToValue(&gadget, VqTypeInfo<Gadget>::Uuid());
        EXPECT_EQ(add->InvokeWithDomArguments(Arguments({ instance, Value(2), Value(true) })).GetInt64(), 7);
        EXPECT_EQ(gadget.m_level, 7);

        EXPECT_FALSE(add->CanInvokeWithDomArguments(Arguments({ Value(), Value(2), Value(true) }))) << "no instance to call on";
        Stranger stranger;
        const Value wrong = MarshalTypedPointerToValue(&stranger, VqTypeInfo<Stranger>::Uuid());
        // Had the wrong instance been ignored and gadget used, its level would now be 11.
        EXPECT_TRUE(add->InvokeWithDomArguments(Arguments({ wrong, Value(2), Value(true) })).IsNull());
        EXPECT_EQ(gadget.m_level, 7);

        const Value form = add->GetAsDomValue(PointerObject{ &gadget, VqTypeInfo<Gadget>::Uuid() });
        EXPECT_EQ(TryMarshalValueToPointer(form["attribute"]), add.get());
        // The instance is read back by asking for Gadget's id. For an instance of another class
        // the form leaves the member out, as it does for none.
        EXPECT_EQ(TryMarshalValueToPointer(form["instance"], VqTypeInfo<Gadget>::Uuid()), &gadget);
        EXPECT_FALSE(add->GetAsDomValue(PointerObject{ &stranger, VqTypeInfo<Stranger>::Uuid() }).HasMember("instance"));
    }

    TEST_F(AttributeDom, InvocablesMapTheArrayToTheirParameters)
    {
        // The first parameter is the instance as a plain void pointer, taken from element 0. A
        // null element arrives as nullptr, which the lambda reports as "without".
        VQ::AttributeInvocable<VQStd::string(void*, VQStd::string_view)> describe(
            [](void* instance, VQStd::string_view name)
            { return VQStd::string(instance ? "with " : "without ") + VQStd::string(name.data(), name.size()); });
        Gadget gadget;
        const Value instance = MarshalTypedPointerToValue(&gadget, VqTypeInfo<Gadget>::Uuid());
        EXPECT_EQ(Text(describe.InvokeWithDomArguments(Arguments({ instance, Value("x", false) }))), R"("with x")");
        EXPECT_EQ(Text(describe.InvokeWithDomArguments(Arguments({ Value(), Value("y", false) }))), R"("without y")");
        // The name parameter has no element, so the array is too short.
        EXPECT_FALSE(describe.CanInvokeWithDomArguments(Arguments({ Value() })));

        int calls = 0;
        VQ::AttributeInvocable<void()> poke([&calls] { ++calls; });
        // With no parameters to fill, extra elements are ignored and an empty array is enough, but
        // the arguments must still be an array.
        EXPECT_TRUE(poke.CanInvokeWithDomArguments(Arguments({ Value(1), Value(2) })));
        EXPECT_TRUE(poke.InvokeWithDomArguments(Value(Type::Array)).IsNull());
        // The void result is null just like a refusal, so the counter is what proves the call. It
        // also shows that asking whether a call is possible does not make it.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(poke.CanInvokeWithDomArguments(Value(1)));
    }

    TEST_F(AttributeDom, DynamicScriptValuesShowTheirObjectsJsonForm)
    {
        Gadget source;
        source.m_level = 11;
        VQ::DynamicSerializableField field;
        field.Set(&source);
        {
            VQ::Edit::AttributeDynamicScriptValue attribute(field);
            ASSERT_NE(attribute.Get<Gadget>(), nullptr);
            EXPECT_NE(attribute.Get<Gadget>(), &source) << "the attribute owns a copy";
            // Changed after the attribute was built: the text below still shows 11, so it is read
            // from the attribute's own copy.
            source.m_level = 0;
            EXPECT_EQ(Text(attribute.GetAsDomValue(PointerObject())), R"({"level":11})");
            EXPECT_FALSE(attribute.IsCallable());
        }
        VQ::Edit::AttributeDynamicScriptValue empty{ VQ::DynamicSerializableField() };
        EXPECT_TRUE(empty.GetAsDomValue(PointerObject()).IsObject()) << "the default form";
    }
} // namespace

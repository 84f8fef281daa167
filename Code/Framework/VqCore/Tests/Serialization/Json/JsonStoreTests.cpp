/*
 * Stores registered objects as JSON and compares the exact text, the result code and the reported
 * messages. Most tests go through the fixture's Store, which builds a fresh context from the
 * current settings and writes to m_output; the later ones call the serializer or the public entry
 * points directly. The recurring rule is that a value equal to its default is left out, so much
 * depends on which default object a value is measured against. Types and enums have to be
 * registered in m_context before they are stored.
 */
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <Tests/Common/RecordingTrace.h>
#include "Serialization/Json/JsonTestTypes.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Common/SmallStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StoreTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::JsonSerializer;

    using JsonTestTypes::Holder;
    using JsonTestTypes::IntSerializer;
    using JsonTestTypes::Shape;
    using JsonTestTypes::Square;
    using JsonTestTypes::Triple;

    // The values are single bits, so a stored number can be split into names: 3 is A and B
    // together, while 4 and 8 have no name.
    enum class Flags : int
    {
        A = 1,
        B = 2,
    };
    // The signed one-byte underlying type is the point here: the enum serializer refuses it.
    enum class Tiny : signed char
    {
        X = 1,
    };
    namespace One
    {
        // Has the same short name as Two::Twin but an id of its own, so the name alone no longer
        // identifies the class once both are registered.
        struct Twin
        {
            VQ_TYPE_INFO(Twin, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C16}")
        };
    } // namespace One
    namespace Two
    {
        struct Twin
        {
            VQ_TYPE_INFO(Twin, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C17}")
        };
    } // namespace Two
} // namespace StoreTests

namespace StoreTests
{
    // An enum can't carry type info inside itself, so free functions supply it. They are found by
    // argument-dependent lookup through type_identity<Flags>, which is why they must stay in the
    // namespace of the enum.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Flags>) { return VQ::Uuid::CreateString("{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C18}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Flags>) { return VQ::TypeNameString("Flags"); }
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Tiny>) { return VQ::Uuid::CreateString("{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C19}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Tiny>) { return VQ::TypeNameString("Tiny"); }

    // The writer adds no white space and keeps members in their stored order, so the expected
    // strings fix the order of fields too. The text is copied out before the buffer goes away.
    std::string Text(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    class JsonStoreTest : public JsonTestTypes::JsonContextFixture<VQ::JsonSerializerSettings>
    {
    protected:
        void SetUp() override
        {
            JsonContextFixture::SetUp();
            m_context.Enum<Flags>()->Value("A", Flags::A)->Value("B", Flags::B);
            m_context.Enum<Tiny>()->Value("X", Tiny::X);
        }

        // Without a defaultObject the value is measured against a fresh T. The type id comes from
        // T and not from the object's dynamic type, so a Square passed as a Shape would be stored
        // as a Shape. The context is built anew on each call, so a change to m_settings takes
        // effect at the next Store.
        template<class T>
        ResultCode Store(const T& object, const T* defaultObject = nullptr)
        {
            m_output.SetNull();
            VQ::JsonSerializerContext context(m_settings, m_document.GetAllocator());
            return JsonSerializer::Store(m_output, &object, defaultObject, VQ::VqTypeInfo<T>::Uuid(), JsonSerializer::UseTypeSerializer::Yes, context);
        }

        // Its allocator provides the memory for what is stored in m_output, so it is declared
        // first and destroyed last.
        rapidjson::Document m_document;
        rapidjson::Value m_output;
    };

    TEST_F(JsonStoreTest, LeavesOutDefaults)
    {
        struct Case { Triple object; bool keep; const char* json; Outcomes outcome; };
        // A fresh Triple is 1, 2, 3, so {1, 5, 3} differs in b alone and becomes {"b":5} with
        // PartialDefaults. With m_keepDefaults on, the same untouched Triple is written in full
        // and counts as Success, not DefaultsUsed.
        const Case cases[] = {
            {Triple{}, false, "{}", Outcomes::DefaultsUsed},
            {Triple{1, 5, 3}, false, "{\"b\":5}", Outcomes::PartialDefaults},
            {Triple{7, 8, 9}, false, "{\"a\":7,\"b\":8,\"c\":9}", Outcomes::Success},
            {Triple{}, true, "{\"a\":1,\"b\":2,\"c\":3}", Outcomes::Success},
        };
        for (const Case& c : cases)
        {
            // Set in each round because m_settings lives on between the cases.
            m_settings.m_keepDefaults = c.keep;
            const ResultCode code = Store(c.object);
            EXPECT_EQ(c.json, Text(m_output));
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.json;
        }
    }

    TEST_F(JsonStoreTest, BaseFieldsInlineAndTypeOfPolymorphicPointee)
    {
        // The base class adds no nesting: sides from Shape stands beside length, and ahead of it.
        Square square;
        square.m_sides = 4;
        square.m_length = 2;
        EXPECT_EQ(Outcomes::Success, Store(square).GetOutcome());
        EXPECT_EQ("{\"sides\":4,\"length\":2}", Text(m_output));

        // The pointer is declared as Shape but points to a Square, so "$type" has to say which
        // class to create when the document is read.
        Shape baseDefault;
        Holder holder;
        holder.m_shape = &square;
        Holder defaults;
        defaults.m_shape = &baseDefault;
        Store(holder, &defaults);
        EXPECT_EQ("{\"shape\":{\"$type\":\"Square\",\"sides\":4,\"length\":2}}", Text(m_output));

        // No default is passed, so the pointee is measured against a fresh Square: its untouched
        // sides is left out, and "$type" and the changed length remain.
        Square longer;
        longer.m_length = 6;
        holder.m_shape = &longer;
        Store(holder);
        EXPECT_EQ("{\"shape\":{\"$type\":\"Square\",\"length\":6}}", Text(m_output));
    }

    // A pointee of the pointer's own class where the default holds a derived one: without "$type" the
    // document reads back into the default's derived object, and with nothing else to say the field was left
    // out altogether, so the loaded object held a Square where a Shape was stored.
    TEST_F(JsonStoreTest, APointeeIsWrittenWheneverTheDefaultCouldNotStandForIt)
    {
        Square squareDefault;
        Holder defaults;
        defaults.m_shape = &squareDefault;
        Shape plain;
        Shape sided;
        sided.m_sides = 3;
        struct Case { const Shape* shape; const char* json; };
        const Case cases[] = {
            {&plain, "{\"shape\":{\"$type\":\"Shape\"}}"},
            {&sided, "{\"shape\":{\"$type\":\"Shape\",\"sides\":3}}"},
        };
        for (const Case& c : cases)
        {
            Holder holder;
            // The cast is needed because m_shape isn't a pointer to const; plain and sided are
            // themselves not const.
            holder.m_shape = const_cast<Shape*>(c.shape);
            Store(holder, &defaults);
            EXPECT_EQ(c.json, Text(m_output));
        }

        // Where the default holds no object, an object with default fields is still an object: left out, the
        // field read back as the default's null pointer.
        const Holder empty;
        // The pointee is of the pointer's own class and no default object suggests another, so
        // "$type" isn't needed: plain leaves an empty object, and sided its one changed field.
        const Case againstNull[] = {
            {&plain, "{\"shape\":{}}"},
            {&sided, "{\"shape\":{\"sides\":3}}"},
        };
        for (const Case& c : againstNull)
        {
            Holder holder;
            holder.m_shape = const_cast<Shape*>(c.shape);
            EXPECT_NE(Outcomes::DefaultsUsed, Store(holder, &empty).GetOutcome()) << c.json;
            EXPECT_EQ(c.json, Text(m_output));
            Store(holder);
            EXPECT_EQ(c.json, Text(m_output)) << "against a fresh instance";
        }
    }

    TEST_F(JsonStoreTest, NullPointers)
    {
        Shape shape;
        Holder empty;
        Holder withShape;
        withShape.m_shape = &shape;
        struct Case { const Holder* defaults; const char* json; };
        // A null pointer that matches the default is left out. Against a default that holds a
        // shape it must be written as null, or reading would keep the default's shape.
        const Case cases[] = {{&empty, "{}"}, {&withShape, "{\"shape\":null}"}};
        for (const Case& c : cases)
        {
            Store(empty, c.defaults);
            EXPECT_EQ(c.json, Text(m_output));
        }
    }

    TEST_F(JsonStoreTest, Enums)
    {
        struct Case { int value; const char* json; };
        // 7 is 1 + 2 + 4: both names are written and the unnamed rest follows as the number 4. A
        // single name needs no array, and 8, where no name fits, is stored as a bare number.
        const Case cases[] = {{3, "[\"A\",\"B\"]"}, {7, "[\"A\",\"B\",4]"}, {2, "\"B\""}, {8, "8"}};
        // No case has the value zero, so none is left out as a default.
        const Flags zero = static_cast<Flags>(0);
        for (const Case& c : cases)
        {
            EXPECT_EQ(Outcomes::Success, Store(static_cast<Flags>(c.value), &zero).GetOutcome());
            EXPECT_EQ(c.json, Text(m_output));
        }
        const Flags b = Flags::B;
        EXPECT_EQ(Outcomes::DefaultsUsed, Store(b, &b).GetOutcome());
        EXPECT_TRUE(Reported("Enum value defaulted as string"));

        // The value equals its default, yet the outcome is Unknown and not DefaultsUsed: an
        // unsupported underlying type is refused even when there would be nothing to write.
        const Tiny tiny = Tiny::X;
        const ResultCode refused = Store(tiny, &tiny);
        EXPECT_EQ(Outcomes::Unknown, refused.GetOutcome());
        EXPECT_TRUE(Reported("Signed Underlying type with size=1 is not supported by Enum Serializer"));
    }

    TEST_F(JsonStoreTest, TypeNames)
    {
        VQ::JsonSerializerContext context(m_settings, m_document.GetAllocator());
        const JsonSerializer::ClassData* square = m_context.FindClassData(VQ::VqTypeInfo<Square>::Uuid());
        ASSERT_NE(nullptr, square);
        // Square is the one class of that name here, so the name is enough and no id is added.
        EXPECT_EQ("\"Square\"", Text(JsonSerializer::StoreTypeName(*square, square->m_typeId, context)));

        // Two classes under one name are told apart by their id.
        m_context.Class<One::Twin>();
        m_context.Class<Two::Twin>();
        const JsonSerializer::ClassData* twin = m_context.FindClassData(VQ::VqTypeInfo<Two::Twin>::Uuid());
        ASSERT_NE(nullptr, twin);
        EXPECT_EQ("\"{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C17} Twin\"", Text(JsonSerializer::StoreTypeName(*twin, twin->m_typeId, context)));

        // "$type" goes in front of the members that are already there; x keeps its place behind
        // it.
        rapidjson::Value output(rapidjson::kObjectType);
        output.AddMember("x", 1, m_document.GetAllocator());
        EXPECT_EQ(Outcomes::Success, JsonSerializer::InsertTypeId(output, *square, context).GetOutcome());
        EXPECT_EQ("{\"$type\":\"Square\",\"x\":1}", Text(output));

        rapidjson::Value unknown;
        EXPECT_EQ(Outcomes::Unknown, JsonSerializer::StoreTypeName(unknown, VQ::Uuid::CreateString("{00000000-0000-0000-0000-0000000000AB}"), context)
                                         .GetOutcome());
        EXPECT_TRUE(Reported("Unable to retrieve description for type {00000000-0000-0000-0000-0000000000AB}."));
    }

    // Points to its own class, so links can form a chain or a ring.
    struct Link
    {
        VQ_RTTI(Link, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C1A}")
        virtual ~Link() = default;
        int m_value = 0;
        Link* m_next = nullptr;
    };

    TEST_F(JsonStoreTest, PointersThatLeadBackAreRefusedInsteadOfFollowedForever)
    {
        m_context.Class<Link>()->Field("value", &Link::m_value)->Field("next", &Link::m_next);
        Link first;
        Link second;
        first.m_value = 1;
        second.m_value = 2;
        // first and second now form a ring of two, and self a ring of one; neither ever reaches a
        // null m_next.
        first.m_next = &second;
        second.m_next = &first;
        Link self;
        self.m_next = &self;
        for (const Link* start : { &first, &self })
        {
            // The trial run happens in a child process on a small stack, so endless recursion
            // fails this assertion and doesn't take the whole test program down. Reports made in
            // the child don't reach this process, hence the second Store below.
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { Store(*start); }), testing::ExitedWithCode(0), "")
                << "the store followed the pointers until the stack ran out";
            // Without this, the report from the first ring could satisfy the check for the second.
            m_reports.clear();
            EXPECT_EQ(Outcomes::Catastrophic, Store(*start).GetOutcome());
            EXPECT_TRUE(Reported("The value is nested more than 512 fields deep, which a JSON document can't hold"));
        }

        // A chain that ends is stored whole.
        Link last;
        // Pointing first at last breaks the ring. The chain is 1 then 3, and the null m_next of
        // last equals its default, so it leaves no "next" member.
        last.m_value = 3;
        first.m_next = &last;
        EXPECT_EQ(Processing::Completed, Store(first).GetProcessing());
        EXPECT_EQ(R"({"value":1,"next":{"value":3}})", Text(m_output));
    }

    TEST_F(JsonStoreTest, FailuresAreReported)
    {
        VQ::JsonSerializerContext context(m_settings, m_document.GetAllocator());
        rapidjson::Value output;
        EXPECT_EQ(Outcomes::Catastrophic,
                  JsonSerializer::Store(output, nullptr, nullptr, VQ::VqTypeInfo<Triple>::Uuid(), JsonSerializer::UseTypeSerializer::Yes, context)
                      .GetOutcome());
        // Gives the second call an object to point at, so that it gets past the null check and
        // fails on the unregistered id.
        int dummy = 0;
        const VQ::Uuid unknown = VQ::Uuid::CreateString("{00000000-0000-0000-0000-0000000000CD}");
        EXPECT_EQ(Outcomes::Unknown, JsonSerializer::Store(output, &dummy, nullptr, unknown, JsonSerializer::UseTypeSerializer::Yes, context).GetOutcome());
        EXPECT_TRUE(Reported("Target object for Json Serialization is pointing to nothing during storing."));
        EXPECT_TRUE(Reported("Failed to retrieve serialization information for {00000000-0000-0000-0000-0000000000CD}."));
    }

    TEST_F(JsonStoreTest, EntryPointStoreAndSettings)
    {
        const Triple object{1, 9, 3};
        const Triple defaults{1, 2, 3};
        // Turned on to show that an explicit default object overrides it: the result is {"b":9},
        // without a and c.
        m_settings.m_keepDefaults = true;
        VQ::JsonSerializerSettings copy = m_settings;
        rapidjson::Value output;
        // The cast picks the overload for const settings, which must leave the caller's
        // m_keepDefaults as it was.
        const ResultCode viaConst = VQ::JsonSerialization::Store(output, m_document.GetAllocator(), &object, &defaults,
                                                                 VQ::VqTypeInfo<Triple>::Uuid(), static_cast<const VQ::JsonSerializerSettings&>(copy));
        EXPECT_EQ("{\"b\":9}", Text(output));
        EXPECT_EQ(Outcomes::PartialDefaults, viaConst.GetOutcome());
        EXPECT_TRUE(copy.m_keepDefaults);
        // The overload for non-const settings works on the caller's own object and switches
        // m_keepDefaults off there, so settings reused after such a call no longer keep defaults.
        VQ::JsonSerialization::Store(output, m_document.GetAllocator(), &object, &defaults, VQ::VqTypeInfo<Triple>::Uuid(), copy);
        EXPECT_FALSE(copy.m_keepDefaults);

        EXPECT_EQ(Outcomes::Success,
                  VQ::JsonSerialization::StoreTypeId(output, m_document.GetAllocator(), VQ::VqTypeInfo<Square>::Uuid(), "kind", copy).GetOutcome());
        EXPECT_EQ("\"Square\"", Text(output));
        // output still holds "Square" from the call before; a failed lookup must replace it with
        // an empty object and not leave the old name standing.
        const VQ::Uuid unknown = VQ::Uuid::CreateString("{00000000-0000-0000-0000-0000000000EF}");
        EXPECT_EQ(Outcomes::Unknown, VQ::JsonSerialization::StoreTypeId(output, m_document.GetAllocator(), unknown, "kind", copy).GetOutcome());
        EXPECT_EQ("{}", Text(output));
        EXPECT_TRUE(Reported("kind: Unable to retrieve description for type {00000000-0000-0000-0000-0000000000EF}."));

        EXPECT_EQ(JsonTypeSupport::Serializer, VQ::JsonSerialization::IsTypeSerializable(VQ::VqTypeInfo<int>::Uuid(), m_settings));
        EXPECT_EQ(JsonTypeSupport::ClassData, VQ::JsonSerialization::IsTypeSerializable(VQ::VqTypeInfo<Triple>::Uuid(), m_settings));
        EXPECT_EQ(JsonTypeSupport::None, VQ::JsonSerialization::IsTypeSerializable(unknown, m_settings));
    }

    TEST_F(JsonStoreTest, EntryPointWithoutContexts)
    {
        struct Case { bool serialize; bool registration; bool callback; const char* text; };
        // Each row takes away one context, and the last one the callback as well. The callback's
        // text starts with ": " because the path in front of it is empty, where "kind" stood in
        // the test above; with no callback the message goes out as a trace warning.
        const Case cases[] = {
            {false, true, true, ": Unable to retrieve context information."},
            {true, false, true, ": Failed to retrieve json registration context for json serialization."},
            {false, true, false, "JSON Serialization: Failed to retrieve serialize context for json serialization."},
        };
        for (const Case& c : cases)
        {
            m_reports.clear();
            // Created anew for each case, so the count of one message below covers this case
            // alone.
            VqTest::RecordingTrace trace;
            VQ::JsonSerializerSettings settings = m_settings;
            settings.m_serializeContext = c.serialize ? &m_context : nullptr;
            settings.m_registrationContext = c.registration ? &m_registration : nullptr;
            if (!c.callback)
            {
                settings.m_issueCallback = nullptr;
            }
            const Triple object;
            rapidjson::Value output;
            const ResultCode code = VQ::JsonSerialization::Store(output, m_document.GetAllocator(), &object, nullptr, VQ::VqTypeInfo<Triple>::Uuid(), settings);
            EXPECT_EQ(Tasks::RetrieveInfo, code.GetTask());
            EXPECT_EQ(Processing::Halted, code.GetProcessing());
            EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome());
            // A call that lacks a context stops before it writes anything to output.
            EXPECT_TRUE(output.IsNull());
            const std::vector<std::string> seen = c.callback ? m_reports : trace.Warnings();
            ASSERT_EQ(1u, seen.size()) << c.text;
            EXPECT_EQ(c.text, seen[0]);
        }
    }
} // namespace StoreTests

/*
 * Loads short JSON texts into small reflected types and checks the outcome code, the values left
 * in the target and the reports raised on the way. The fixture registers the local types on top of
 * those its base provides, and its Load helper parses a text and hands it straight to the
 * deserializer. Reports gather in the inherited m_reports, so a check that must see one load's
 * reports alone clears that list first. Type id lookup and the public entry point are called
 * directly, without the helper.
 */
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <Tests/Common/RecordingTrace.h>
#include "Serialization/Json/JsonTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LoadTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::JsonDeserializer;

    using JsonTestTypes::Holder;
    using JsonTestTypes::IntSerializer;
    using JsonTestTypes::Shape;
    using JsonTestTypes::Square;
    using JsonTestTypes::Triple;

    //! Frees what a load created behind the holder's pointer.
    struct OwningHolder
    {
        // Loads may leave the pointer null or aimed at a created object, and delete accepts both.
        // Only the final pointer is freed here, not one that an earlier load replaced or cleared.
        ~OwningHolder() { delete m_holder.m_shape; }
        Holder m_holder;
    };

    // The values are chosen for the array cases: Red and Blue share no bit, so together they give
    // 1 | 4 = 5, while TwoTone (binary 1001) already contains Red's bit. 2 and 7 stay unnamed so
    // that plain numbers can be tried. An enum with a fixed underlying type may hold such unnamed
    // values.
    enum class Colour : int
    {
        Red = 1,
        Blue = 4,
        TwoTone = 9,
    };
    enum class Tiny : signed char
    {
        // The one-byte underlying type is the point of this enum; its value is otherwise an
        // ordinary one.
        X = 1,
    };
    namespace One
    {
        // Shares its class name with the Twin in namespace Two but has its own id and derives from
        // Shape. That base is what lets a lookup tell the two apart.
        struct Twin : Shape
        {
            VQ_RTTI(Twin, "{5D0E6A51-3C61-4B0C-8F1E-6A2B7C3D9E06}", Shape)
        };
    } // namespace One
    namespace Two
    {
        struct Twin
        {
            VQ_TYPE_INFO(Twin, "{5D0E6A51-3C61-4B0C-8F1E-6A2B7C3D9E07}")
        };
    } // namespace Two

    // These overloads must stay in the namespace of the enums: argument-dependent lookup finds
    // them through the template argument of type_identity, which brings in the namespace of Colour
    // or Tiny.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Colour>) { return VQ::Uuid::CreateString("{5D0E6A51-3C61-4B0C-8F1E-6A2B7C3D9E08}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Colour>) { return VQ::TypeNameString("Colour"); }
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Tiny>) { return VQ::Uuid::CreateString("{5D0E6A51-3C61-4B0C-8F1E-6A2B7C3D9E09}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Tiny>) { return VQ::TypeNameString("Tiny"); }

    //! A class whose event handler records how its loads are bracketed.
    struct Bracketed
    {
        VQ_TYPE_INFO(Bracketed, "{5D0E6A51-3C61-4B0C-8F1E-6A2B7C3D9E0A}")
        ~Bracketed() { delete m_shape; }
        int m_a = 1;
        // Must start as null, because the destructor deletes it even when a load halts before
        // creating a shape.
        Shape* m_shape = nullptr;
    };
    // Keeps the calls in order in one list, so a missing, repeated or swapped call changes the
    // result of a comparison.
    struct BracketRecorder : VQ::Serialize::IEventHandler
    {
        void OnWriteBegin(void*) override { m_calls.push_back("begin"); }
        void OnWriteEnd(void*) override { m_calls.push_back("end"); }
        std::vector<std::string> m_calls;
    };

    class JsonLoadTest : public JsonTestTypes::JsonContextFixture<VQ::JsonDeserializerSettings>
    {
    protected:
        void SetUp() override
        {
            // The base runs first because the registrations below go into the context it provides.
            JsonContextFixture::SetUp();
            // Naming Shape as the base is needed for a Shape pointer to accept this Twin; the
            // other Twin is registered without one.
            m_context.Class<One::Twin, Shape>();
            m_context.Class<Two::Twin>();
            // JSON text is matched against these strings, not the enumerator names. "2Tone" could
            // not be an enumerator, since it starts with a digit.
            m_context.Enum<Colour>()->Value("Red", Colour::Red)->Value("Blue", Colour::Blue)->Value("2Tone", Colour::TwoTone);
            m_context.Enum<Tiny>()->Value("X", Tiny::X);
        }

        // The object and the id both come from T, so they can't disagree. Each call parses into
        // the shared document, replacing the previous text, and builds a new context, so no state
        // of an earlier context carries over. The parse check is an EXPECT because the fatal
        // ASSERT macros only work in functions returning void.
        template<class T>
        ResultCode Load(T& object, const char* json)
        {
            m_document.Parse(json);
            EXPECT_FALSE(m_document.HasParseError()) << json;
            VQ::JsonDeserializerContext context(m_settings);
            return JsonDeserializer::Load(&object, VQ::VqTypeInfo<T>::Uuid(), m_document, false, JsonDeserializer::UseTypeDeserializer::Yes,
                                          context);
        }

        rapidjson::Document m_document;
    };

    TEST_F(JsonLoadTest, ClassFieldsLoadByNameIgnoringCase)
    {
        struct Case
        {
            const char* m_json;
            Triple m_expected;
            Outcomes m_outcome;
        };
        // Triple starts as 1, 2, 3, so an untouched field is recognisable: the first text sets a
        // through "A" and leaves b at 2. An unknown member yields PartialSkip when the other
        // fields were all loaded, but DefaultsUsed when nothing matched.
        const Case cases[] = {
            { R"({"A":5,"c":7})", Triple{ 5, 2, 7 }, Outcomes::PartialDefaults },
            { R"({"a":4,"b":5,"c":6,"extra":1})", Triple{ 4, 5, 6 }, Outcomes::PartialSkip },
            { R"({"other":9})", Triple{ 1, 2, 3 }, Outcomes::DefaultsUsed },
            { R"({})", Triple{ 1, 2, 3 }, Outcomes::DefaultsUsed },
            { R"([1,2])", Triple{ 1, 2, 3 }, Outcomes::Unsupported },
        };
        for (const Case& entry : cases)
        {
            Triple loaded;
            const ResultCode result = Load(loaded, entry.m_json);
            EXPECT_EQ(entry.m_outcome, result.GetOutcome()) << entry.m_json;
            EXPECT_EQ(entry.m_expected.m_a, loaded.m_a) << entry.m_json;
            EXPECT_EQ(entry.m_expected.m_b, loaded.m_b) << entry.m_json;
            EXPECT_EQ(entry.m_expected.m_c, loaded.m_c) << entry.m_json;
        }
        // Reports are not cleared between the cases, so both checks can look back over the whole
        // table. The second has nothing before its colon because it concerns the root value.
        EXPECT_TRUE(Reported("/extra: Skipping field as there's no matching variable in the target."));
        EXPECT_TRUE(Reported(": Value has an explicit default."));
    }

    TEST_F(JsonLoadTest, AFieldThatFailsStopsTheClassAndSaysWhere)
    {
        Triple loaded;
        const ResultCode result = Load(loaded, R"({"a":8,"b":"text","c":9})");
        EXPECT_EQ(Outcomes::Unsupported, result.GetOutcome());
        // Fields loaded before the failure keep their new values; the class is not rolled back.
        EXPECT_EQ(8, loaded.m_a);
        EXPECT_TRUE(Reported("/b: not an int"));
    }

    // A handler may hold its object from the start of a load to its end (a lock, an edit in progress); a field that
    // halts the load still ends what began, as the object stream's loads do.
    TEST_F(JsonLoadTest, AHaltedFieldStillEndsTheLoadItsHandlerBegan)
    {
        // The context is given the address of this local, so loads of Bracketed must stay within
        // this test.
        BracketRecorder recorder;
        m_context.Class<Bracketed>()->EventHandler(&recorder)->Field("a", &Bracketed::m_a)->Field("shape", &Bracketed::m_shape);
        struct Case
        {
            const char* m_json;
            Processing m_processing;
        };
        // In the second text the shape comes first and its type can't be resolved, so the load
        // halts inside a field, after the handler's begin call.
        const Case cases[] = {
            { R"({"a":5})", Processing::Completed },
            { R"({"shape":{"$type":"NoSuchType"},"a":5})", Processing::Halted },
        };
        for (const Case& entry : cases)
        {
            recorder.m_calls.clear();
            Bracketed loaded;
            EXPECT_EQ(entry.m_processing, Load(loaded, entry.m_json).GetProcessing()) << entry.m_json;
            EXPECT_EQ(recorder.m_calls, (std::vector<std::string>{ "begin", "end" })) << entry.m_json;
        }
    }

    TEST_F(JsonLoadTest, PointerFieldsResolveTheirTypeFromTypeMember)
    {
        OwningHolder owner;
        Holder& holder = owner.m_holder;
        EXPECT_EQ(Outcomes::Success, Load(holder, R"({"shape":{"$type":"Square","length":4,"sides":3}})").GetOutcome());
        auto* square = dynamic_cast<Square*>(holder.m_shape);
        // Fatal, since the next lines dereference the pointer.
        ASSERT_NE(nullptr, square);
        EXPECT_EQ(4, square->m_length);
        EXPECT_EQ(3, square->m_sides);

        // Without "$type" the existing object of the derived type is kept and loaded as what it is.
        Load(holder, R"({"shape":{"length":9}})");
        // The same address shows that the object was loaded in place rather than replaced by a new
        // one.
        ASSERT_EQ(square, holder.m_shape);
        EXPECT_EQ(9, square->m_length);

        EXPECT_EQ(Outcomes::Success, Load(holder, R"({"shape":null})").GetOutcome());
        EXPECT_EQ(nullptr, holder.m_shape);

        // A braced type id in the text wins over the name written after it.
        Load(holder, R"({"shape":{"$type":"{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C14} Whatever"}})");
        // The null load above emptied the pointer, so this Square must have been created from the
        // braced id.
        EXPECT_NE(nullptr, dynamic_cast<Square*>(holder.m_shape));
    }

    TEST_F(JsonLoadTest, UnresolvableTypesLeaveThePointerEmpty)
    {
        struct Case
        {
            const char* m_json;
            const char* m_report;
            Outcomes m_outcome;
        };
        // The four ways to fail are a registered type that isn't a Shape, a "$type" that isn't a
        // string, a name nobody registered, and a value that is no object at all.
        const Case cases[] = {
            { R"({"shape":{"$type":"Triple"}})", "Requested type can't be cast to the type of the target value.", Outcomes::TypeMismatch },
            { R"({"shape":{"$type":5}})", "Unable to resolve provided type.", Outcomes::Unknown },
            { R"({"shape":{"$type":"Nothing"}})", "Unable to resolve provided type: Nothing.", Outcomes::Unknown },
            { R"({"shape":[1]})", "Reading into targets of type 'Shape' is not supported.", Outcomes::Unsupported },
        };
        for (const Case& entry : cases)
        {
            OwningHolder owner;
            Holder& holder = owner.m_holder;
            // Without this, a report from an earlier case could satisfy the check for the current
            // one.
            m_reports.clear();
            EXPECT_EQ(entry.m_outcome, Load(holder, entry.m_json).GetOutcome()) << entry.m_json;
            EXPECT_TRUE(Reported(entry.m_report)) << entry.m_json;
            EXPECT_EQ(nullptr, holder.m_shape) << entry.m_json;
        }
    }

    TEST_F(JsonLoadTest, SharedClassNamesResolveOnlyThroughTheBaseType)
    {
        VQ::JsonDeserializerContext context(m_settings);
        rapidjson::Value name("Twin");
        VQ::Uuid id;
        const VQ::Uuid shapeId = VQ::VqTypeInfo<Shape>::Uuid();
        // Two types are called Twin, but only One::Twin can be cast to Shape, so passing the base
        // id leaves a single candidate.
        EXPECT_EQ(Outcomes::Success, JsonDeserializer::LoadTypeId(id, name, context, &shapeId).GetResultCode().GetOutcome());
        EXPECT_EQ(VQ::VqTypeInfo<One::Twin>::Uuid(), id);

        EXPECT_EQ(Outcomes::Unknown, JsonDeserializer::LoadTypeId(id, name, context).GetResultCode().GetOutcome());
        // The id still held One::Twin from the lookup above, so null here means the failed lookup
        // reset it.
        EXPECT_TRUE(id.IsNull());
        EXPECT_TRUE(Reported("The provided string points to multiple type ids. Use the uuid of the intended class instead."));

        // Starts as true so that the false checked below has to come from the call. An object
        // without "$type" falls back to the base id and is marked as not explicit.
        bool isExplicit = true;
        rapidjson::Value object(rapidjson::kObjectType);
        EXPECT_EQ(Outcomes::Success, JsonDeserializer::LoadTypeId(id, object, context, &shapeId, &isExplicit).GetResultCode().GetOutcome());
        EXPECT_EQ(shapeId, id);
        EXPECT_FALSE(isExplicit);
    }

    TEST_F(JsonLoadTest, EnumsLoadFromNamesNumbersAndArrays)
    {
        struct Case
        {
            const char* m_json;
            int m_expected;
            Outcomes m_outcome;
        };
        // Names match regardless of case, and text that is wholly a number counts as one even if
        // no option has that value. Array entries are combined by bits: Red with 2Tone is 1 | 9 =
        // 9, where adding would give 10. In the array ending in true, Red is kept as 1 although
        // the load is Unsupported.
        const Case cases[] = {
            { R"("blue")", 4, Outcomes::Success },
            { R"("4")", 4, Outcomes::Success },
            // A name that begins with digits is a name, not the number its digits make.
            { R"("2Tone")", 9, Outcomes::Success },
            { R"("2TONE")", 9, Outcomes::Success },
            { R"(["Red","2Tone"])", 9, Outcomes::Success },
            { R"("2")", 2, Outcomes::Success },
            // Neither a name nor a number: its leading digits must not pass for the value.
            { R"("4x")", 0, Outcomes::Unsupported },
            { R"("4e0")", 0, Outcomes::Unsupported },
            // A zero byte ends neither a name nor a number: what follows it is part of the text.
            { R"("Red\u0000")", 0, Outcomes::Unsupported },
            { R"("4\u0000")", 0, Outcomes::Unsupported },
            { R"(["Red","Blue"])", 5, Outcomes::Success },
            { R"(7)", 7, Outcomes::Success },
            { R"(2.5)", 0, Outcomes::Unsupported },
            { R"("Green")", 0, Outcomes::Unsupported },
            { R"("")", 0, Outcomes::DefaultsUsed },
            { R"([])", 0, Outcomes::DefaultsUsed },
            { R"(["Red",true])", 1, Outcomes::Unsupported },
            { R"(true)", 0, Outcomes::Unsupported },
        };
        for (const Case& entry : cases)
        {
            // No option has the value 0, so a 0 after the load can't come from a matched name.
            Colour loaded = static_cast<Colour>(0);
            m_reports.clear();
            EXPECT_EQ(entry.m_outcome, Load(loaded, entry.m_json).GetOutcome()) << entry.m_json;
            EXPECT_EQ(entry.m_expected, static_cast<int>(loaded)) << entry.m_json;
        }
        Colour loaded{};
        m_reports.clear();
        Load(loaded, R"("4")");
        // A number written as a string loads silently. This has to be checked before the failing
        // loads below add their reports.
        EXPECT_TRUE(m_reports.empty());
        Load(loaded, R"("Green")");
        EXPECT_TRUE(Reported("Unsupported value for string. Enum value could not read. Available options are: \"Red\" (1), \"Blue\" (4), \"2Tone\" (9)"));
        Load(loaded, R"(["Red",true])");
        EXPECT_TRUE(Reported("/1: Unsupported type. Enum values within an array must either be a string or a number."));

        // The target already equals the value being loaded, so only the outcome and the report
        // show that one-byte enums are refused.
        Tiny tiny = Tiny::X;
        EXPECT_EQ(Outcomes::Unknown, Load(tiny, "1").GetOutcome());
        EXPECT_TRUE(Reported("Signed Underlying type with size=1 is not supported by Enum Serializer"));
    }

    TEST_F(JsonLoadTest, TheEntryPointNeedsContexts)
    {
        VQ::JsonDeserializerSettings settings;
        std::vector<std::string> messages;
        // Returning the code unchanged lets the load's own result reach the caller.
        settings.m_issueCallback = [&messages](VQStd::string_view message, ResultCode code, VQStd::string_view)
        {
            messages.emplace_back(message);
            return code;
        };
        Triple loaded;
        rapidjson::Document document;
        document.Parse(R"({"a":3})");
        const ResultCode missing = VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), document, settings);
        EXPECT_EQ(Outcomes::Catastrophic, missing.GetOutcome());
        // Comparing the whole list also proves that nothing else was reported.
        EXPECT_EQ(std::vector<std::string>{ "Unable to retrieve context information." }, messages);

        // The same document loads once the fixture's settings are used; b and c are absent from
        // it, hence PartialDefaults.
        EXPECT_EQ(Outcomes::PartialDefaults, VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), document, m_settings).GetOutcome());
        EXPECT_EQ(3, loaded.m_a);
    }
} // namespace LoadTests

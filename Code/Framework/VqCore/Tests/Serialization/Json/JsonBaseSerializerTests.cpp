/*
 * Runs the JSON serializers and the shared reporting machinery of the core library against small
 * in-memory documents and checks results, reports and what is left in memory. The fixture
 * registers one plain class; tests build load or store contexts from its settings, call a
 * serializer or helper directly, then read back the result code, the recorded reports and the
 * recorded asserts. A table of scalar serializers drives two tests of refusal, one with an object
 * of the wrong type and one with no object. Cases that could run away or overflow the stack are
 * run in a child process, so that a crash shows as an exit code.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <Tests/Common/SmallStack.h>
#include <Tests/Serialization/CrossedBases.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/JsonEntitySerializer.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/ColorJsonSerializer.h>
#include <VqCore/Math/MathMatrixJsonSerializer.h>
#include <VqCore/Math/MathVectorJsonSerializer.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/UuidJsonSerializer.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Script/ScriptPropertySerializer.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Json/BoolSerializer.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/EnumConstantJsonSerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>
#include <VqCore/Serialization/Json/NameJsonSerializer.h>
#include <VqCore/Serialization/Json/PointerJsonSerializer.h>
#include <VqCore/Serialization/PointerObject.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace BaseSerializerTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::BaseJsonSerializer;
    using JsonTestTypes::Triple;

    //! Keeps the base's load and store, which go through the class data.
    class ThroughClassData : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(ThroughClassData, "{3D9A6B21-7C4E-4F05-A8B1-2E6F9C0D4A57}", BaseJsonSerializer)
    };

    // Adds Triple, with its fields a, b and c, to the context of the shared fixture. The tests
    // look it up by type id, through the serializers or with FindClassData.
    class JsonBaseSerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        void SetUp() override
        {
            // The shared set-up runs first, and the class is then registered on top of what it
            // prepared.
            JsonSystemFixture::SetUp();
            m_context.Class<Triple>()->Field("a", &Triple::m_a)->Field("b", &Triple::m_b)->Field("c", &Triple::m_c);
        }
    };

    // Covers the two static helpers that load and store a single named member of a JSON object,
    // with the outcomes for a missing member, for a default value and for a value that is no
    // object.
    TEST_F(JsonBaseSerializerTest, ObjectMemberHelpersLoadAndStoreOneMember)
    {
        VQ::JsonDeserializerContext loading(m_load);
        // Starts at 4 so that the cases can be told apart: a missing member must leave the 4, and
        // loading b must turn it into 2.
        int value = 4;
        // An array has no named members to look in, so the helper answers Unsupported and reports
        // it, unlike an object that merely lacks the member.
        m_document.Parse("[1]");
        EXPECT_EQ(Outcomes::Unsupported,
                  BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("a"), loading)
                      .GetOutcome());
        EXPECT_TRUE(Reported("Value is not an object"));

        // Drops the report of the array case; otherwise the check below that a missing member is
        // passed over silently would fail.
        m_reports.clear();
        m_document.Parse(R"({"b":2})");
        EXPECT_EQ(Outcomes::DefaultsUsed,
                  BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("a"), loading)
                      .GetOutcome());
        EXPECT_TRUE(m_reports.empty());
        EXPECT_EQ(4, value);
        // The same document does hold b, so the 4 that survived the missing member is now
        // overwritten.
        BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("b"), loading);
        EXPECT_EQ(2, value);

        // A new document is JSON null. The first store turns it into an object even though it adds
        // no member, which is why the text is {} and not null.
        rapidjson::Document output;
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        const int zero = 0;
        // The value and its default are the same 0, so the member is left out.
        BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("a"), &zero, &zero, VQ::VqTypeInfo<int>::Uuid(), storing);
        EXPECT_EQ("{}", JsonTestTypes::ToText(output));
        // The value is 2 by now, loaded above, and differs from the default 0, so this time the
        // member is written.
        BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("b"), &value, &zero, VQ::VqTypeInfo<int>::Uuid(), storing);
        EXPECT_EQ(R"({"b":2})", JsonTestTypes::ToText(output));
        // A number can't take members. The helper turns a null into an object but refuses this
        // with Unsupported.
        output.SetInt(1);
        EXPECT_EQ(Outcomes::Unsupported,
                  BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("b"), &value, nullptr, VQ::VqTypeInfo<int>::Uuid(), storing)
                      .GetOutcome());
    }

    // A scoped reporter is asked for as long as it lives; after that the callback from the
    // settings answers again.
    TEST_F(JsonBaseSerializerTest, AScopedReporterDecidesWhileItIsOnTop)
    {
        VQ::JsonDeserializerContext loading(m_load);
        {
            // Answers Catastrophic whatever it is given, so a Success that comes back changed
            // proves that this reporter was asked. The enclosing braces end its life before the
            // second report.
            const VQ::ScopedContextReporter strict(loading, [](VQStd::string_view, ResultCode, VQStd::string_view)
                                                   { return ResultCode(Tasks::ReadField, Outcomes::Catastrophic); });
            // Report hands back the reporter's answer, not the result passed in: Success goes in
            // and Catastrophic comes out.
            EXPECT_EQ(Outcomes::Catastrophic, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
        }
        // With the scoped reporter gone, the same report comes back as Success and is found among
        // the fixture's reports.
        EXPECT_EQ(Outcomes::Success, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
        EXPECT_TRUE(Reported(": fine"));
    }

    // What an issue callback may do to the reporter stack from inside a report: pop itself, push
    // others, ask for the one on top. The report ends with the callback's captures and its answer.
    TEST_F(JsonBaseSerializerTest, AReporterChangingTheReporterStackFromInsideFinishesWithItsCaptures)
    {
        using Action = void (*)(VQ::JsonBaseContext&);
        // Lambdas without captures convert to the plain function pointer type, so the actions fit
        // in one table and are given the context when they run. All of them run from inside a
        // callback that is itself still on the reporter stack.
        const std::pair<const char*, Action> cases[] = {
            { "pops itself", [](VQ::JsonBaseContext& context) { context.PopReporter(); } },
            { "pushes others", [](VQ::JsonBaseContext& context)
                {
                    // So many pushes make it likely that the storage of the stack has to grow and
                    // move while the callback stored in it is still running.
                    for (int index = 0; index < 64; ++index)
                    {
                        context.PushReporter([](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; });
                    }
                } },
            { "asks for the one on top", [](VQ::JsonBaseContext& context) { static_cast<void>(context.GetReporter()); } },
            { "reports below a long member", [](VQ::JsonBaseContext& context)
                {
                    // A member name of 300 characters makes the path text grow while the outer
                    // callback still holds a view of the path. The scope takes the member off
                    // again before the outer callback reads its view.
                    const VQ::ScopedContextPath member(context, std::string(300, 'm'));
                    // The nested report goes to this reporter, which is on top. Without it the
                    // report would go to the callback that is already running, and that would run
                    // the action again without end.
                    context.PushReporter([](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; });
                    context.Report(Tasks::ReadField, Outcomes::Success, "nested");
                    context.PopReporter();
                } },
        };
        for (const auto& [name, action] : cases)
        {
            // Puts the name of the case into any failure message, since all the cases share the
            // same checks.
            SCOPED_TRACE(name);
            // A fresh context for the case, so that reporters an earlier action left on the stack
            // don't carry over.
            VQ::JsonDeserializerContext loading(m_load);
            // The callback takes a shared reference to this string. The weak pointer next to it
            // can then tell whether the callback's captures still exist, without keeping them
            // alive.
            auto token = std::make_shared<std::string>("captured");
            const std::weak_ptr<std::string> watch = token;
            bool alive = false;
            // Long enough to live outside the path text's own small buffer.
            const VQ::ScopedContextPath member(loading, "a-member-whose-name-is-not-short");
            std::string pathAfter;
            // The token is captured by value, which makes the callback an owner of the string; the
            // results are captured by reference so that the test can read them after the report.
            loading.PushReporter([token, &alive, &watch, &loading, &pathAfter, action = action](VQStd::string_view, ResultCode, VQStd::string_view path)
                {
                    // The action comes before the checks, so that they see the captures and the
                    // path as the action left them.
                    action(loading);
                    // The weak pointer is asked first, so the string is read only if it still
                    // lives.
                    alive = !watch.expired() && *token == "captured";
                    pathAfter = path;
                    return ResultCode(Tasks::ReadField, Outcomes::Catastrophic);
                });
            // Gives up the test's own reference, leaving the callback's captures as the owner.
            // With this reference kept, the weak pointer would not expire and the check would pass
            // whatever happened.
            token.reset();
            // The answer of the callback must get through even in the case where it has popped
            // itself off the stack by the time it returns.
            EXPECT_EQ(Outcomes::Catastrophic, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
            EXPECT_TRUE(alive) << "the callback's captures were freed while it ran";
            EXPECT_EQ(pathAfter, "/a-member-whose-name-is-not-short") << "the path given to the callback changed under it";
        }
    }

    // An issue callback that removes the class whose fields are being loaded or stored would free
    // the fields the walk goes on with: the removal is refused and reported until the walk ends.
    TEST_F(JsonBaseSerializerTest, AReporterRemovingTheClassBeingWalkedIsRefusedUntilTheWalkEnds)
    {
        // With removal switched on, naming a class takes its registration out of the context
        // instead of adding one. Removal is switched off again so that later registrations add as
        // usual.
        const auto removeTriple = [this]
        {
            m_context.EnableRemoveReflection();
            m_context.Class<Triple>();
            m_context.DisableRemoveReflection();
        };
        // A copy of the fixture's callback, taken before it is replaced, so that the new one can
        // pass its reports on.
        const JsonIssueCallback reporting = m_load.m_issueCallback;
        bool removeFromInside = true;
        // Tries the removal on each report while the flag is set, then forwards the report and
        // returns the forwarded answer, so the walk goes on as it would without the attempt.
        m_load.m_issueCallback = [&](VQStd::string_view message, ResultCode code, VQStd::string_view path)
        {
            if (removeFromInside)
            {
                removeTriple();
            }
            return reporting(message, code, path);
        };
        // The store gets a copy of the same callback. Both copies hold the flag by reference, so
        // clearing it once stops the attempts from either.
        m_store.m_issueCallback = m_load.m_issueCallback;

        Triple loaded;
        // The unknown member stands between a and c, so a report is made in the middle of the
        // walk. That c still loads as 7 shows the field data was usable after the attempted
        // removal.
        Load(loaded, R"({"a":5,"unknown":0,"c":7})");
        EXPECT_EQ(loaded.m_a, 5);
        EXPECT_EQ(loaded.m_c, 7);
        // Remembered because the asserts keep adding up: the store has to raise the count above
        // this number for its own refusal to be proven.
        const std::size_t refusedInLoad = m_trace.Asserts().size();
        EXPECT_GT(refusedInLoad, 0u) << "the removal from inside the load was not refused";

        Triple stored;
        stored.m_a = 9;
        stored.m_c = 8;
        // The member b is still at its default and is left out; a and c are written although
        // removal was tried during the store.
        EXPECT_EQ(Store(stored), R"({"a":9,"c":8})");
        EXPECT_GT(m_trace.Asserts().size(), refusedInLoad) << "the removal from inside the store was not refused";

        // The refused attempts must have left the class in place, otherwise the removal below
        // would show nothing.
        ASSERT_NE(m_context.FindClassData(VQ::VqTypeInfo<Triple>::Uuid()), nullptr);
        // From here the removal is called directly, with no load or store under way, and is
        // expected to work.
        removeFromInside = false;
        removeTriple();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Triple>::Uuid()), nullptr) << "outside a walk the class is removed";
    }

    // Calls the inherited Load and Store directly on the serializer object, with a type registered
    // in the context, and expects the registered fields to be handled one by one.
    TEST_F(JsonBaseSerializerTest, TheBaseLoadAndStoreGoThroughTheClassData)
    {
        ThroughClassData serializer;
        Triple triple;
        m_document.Parse(R"({"a":7})");
        VQ::JsonDeserializerContext loading(m_load);
        serializer.Load(&triple, VQ::VqTypeInfo<Triple>::Uuid(), m_document, loading);
        EXPECT_EQ(7, triple.m_a);
        EXPECT_TRUE(Reported("Ignoring custom serialization during load"));

        rapidjson::Document output;
        // The store is given an object to add its members to, rather than the null of a new
        // document.
        output.SetObject();
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        // Differs from the loaded object in a alone, 7 against the default, so that is the one
        // member written.
        const Triple defaults;
        serializer.Store(output, &triple, &defaults, VQ::VqTypeInfo<Triple>::Uuid(), storing);
        EXPECT_EQ(R"({"a":7})", JsonTestTypes::ToText(output));
    }

    // Without a serialize context the lookup fails for good: the callback is told once, but its
    // answer can't soften the result.
    TEST_F(JsonBaseSerializerTest, MissingContextsAreCatastrophicAndReportedOnce)
    {
        VQ::JsonDeserializerSettings settings;
        int calls = 0;
        std::string message;
        // Answers Success on purpose. The result is still Catastrophic, so the lookup doesn't take
        // its outcome from the callback.
        settings.m_issueCallback = [&](VQStd::string_view text, ResultCode, VQStd::string_view path)
        {
            // Counts the calls, so that a failure reported twice would be noticed.
            ++calls;
            // Joins message and path with an @; the expected text ends in the @, which shows that
            // the path is empty.
            message = std::string(text) + "@" + std::string(path);
            return ResultCode(Tasks::RetrieveInfo, Outcomes::Success);
        };
        // Starts at a real context, so that the null found afterwards proves the failed lookup
        // cleared it.
        VQ::SerializeContext* found = &m_context;
        // The settings hold no serialize context at this point; it is set further down for the
        // successful lookup.
        const ResultCode result = VQ::JsonSerializationInternal::GetContext(settings, found);
        EXPECT_EQ(Outcomes::Catastrophic, result.GetOutcome());
        EXPECT_EQ(Processing::Halted, result.GetProcessing());
        EXPECT_EQ(nullptr, found);
        EXPECT_EQ(1, calls);
        EXPECT_EQ("Unable to retrieve context information.@", message);

        settings.m_serializeContext = &m_context;
        EXPECT_EQ(Outcomes::Success, VQ::JsonSerializationInternal::GetContext(settings, found).GetOutcome());
        EXPECT_EQ(&m_context, found);
    }

    //! The scalar serializers, each with its own type and a JSON value it loads.
    struct ScalarRow
    {
        // Printed with a failure, to tell which row it came from.
        const char* m_name;
        // Makes a new serializer on each call, so the tests that share the table share no
        // serializer object.
        std::function<std::unique_ptr<BaseJsonSerializer>()> m_make;
        // The type the serializer is meant for. The wrong-type test passes a different id in its
        // place, and the missing-object test passes this one.
        VQ::Uuid m_type;
        // Valid input for the serializer, so that a refusal comes from the object or the type id
        // and not from the JSON.
        std::string m_json;
    };

    // Builds the table anew on each call and returns it by value, which lets a test append rows of
    // its own.
    std::vector<ScalarRow> ScalarRows()
    {
        using VQ::VqTypeInfo;
        // Turns a serializer value into a factory. The inner lambda keeps a copy and copies that
        // onto the heap on each call; decltype gives the concrete class, so the whole serializer
        // is copied although the result is held as a pointer to the base.
        const auto make = [](auto serializer) { return [serializer] { return std::unique_ptr<BaseJsonSerializer>(new decltype(serializer)(serializer)); }; };
        // Sixteen numbers with a one at positions 0, 5, 10 and 15, the diagonal of a four by four
        // matrix.
        const std::string identity4x4 = "[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]";
        // Names the type of the held value by its id, followed by the value 3, so that the loader
        // can know what to create.
        const std::string heldInt = R"({"$type": ")" + VqTypeInfo<int>::Uuid().ToString<std::string>() + R"(", "value": 3})";
        return {
            { "char", make(VQ::JsonCharSerializer{}), VqTypeInfo<char>::Uuid(), "7" },
            { "int", make(VQ::JsonIntSerializer{}), VqTypeInfo<int>::Uuid(), "-7" },
            { "unsigned long long", make(VQ::JsonUnsignedLongLongSerializer{}), VqTypeInfo<unsigned long long>::Uuid(), "18446744073709551615" },
            { "bool", make(VQ::JsonBoolSerializer{}), VqTypeInfo<bool>::Uuid(), "true" },
            { "float", make(VQ::JsonFloatSerializer{}), VqTypeInfo<float>::Uuid(), "1.5" },
            { "double", make(VQ::JsonDoubleSerializer{}), VqTypeInfo<double>::Uuid(), "1.5" },
            { "name", make(VQ::NameJsonSerializer{}), VqTypeInfo<VQ::Name>::Uuid(), R"("a name")" },
            { "uuid", make(VQ::JsonUuidSerializer{}), VqTypeInfo<VQ::Uuid>::Uuid(), R"("{0C7F1A2B-3D4E-4F50-8617-28394A5B6C7D}")" },
            { "color", make(VQ::JsonColorSerializer{}), VqTypeInfo<VQ::Color>::Uuid(), "[0.5, 0.25, 0.125, 1.0]" },
            { "vector2", make(VQ::JsonVector2Serializer{}), VqTypeInfo<VQ::Vector2>::Uuid(), "[1.0, 2.0]" },
            { "vector3", make(VQ::JsonVector3Serializer{}), VqTypeInfo<VQ::Vector3>::Uuid(), "[1.0, 2.0, 3.0]" },
            { "vector4", make(VQ::JsonVector4Serializer{}), VqTypeInfo<VQ::Vector4>::Uuid(), "[1.0, 2.0, 3.0, 4.0]" },
            { "quaternion", make(VQ::JsonQuaternionSerializer{}), VqTypeInfo<VQ::Quaternion>::Uuid(), "[0.0, 0.0, 0.0, 1.0]" },
            { "quaternion from angles", make(VQ::JsonQuaternionSerializer{}), VqTypeInfo<VQ::Quaternion>::Uuid(), R"({"yaw": 90.0})" },
            { "matrix3x3", make(VQ::JsonMatrix3x3Serializer{}), VqTypeInfo<VQ::Matrix3x3>::Uuid(), "[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]" },
            { "matrix3x4", make(VQ::JsonMatrix3x4Serializer{}), VqTypeInfo<VQ::Matrix3x4>::Uuid(),
              "[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0]" },
            { "matrix4x4", make(VQ::JsonMatrix4x4Serializer{}), VqTypeInfo<VQ::Matrix4x4>::Uuid(), identity4x4 },
            { "entity id", make(VQ::JsonEntityIdSerializer{}), VqTypeInfo<VQ::EntityId>::Uuid(), R"({"id": 5})" },
            { "entity", make(VQ::JsonEntitySerializer{}), VqTypeInfo<VQ::Entity>::Uuid(), R"({"Id": {"id": 5}, "Name": "an entity"})" },
            { "script property", make(VQ::ScriptPropertySerializer{}), VqTypeInfo<VQ::DynamicSerializableField>::Uuid(), heldInt },
            { "pointer", make(VQ::PointerJsonSerializer{}), VqTypeInfo<VQ::PointerObject>::Uuid(),
              R"({"$address": 4096, "$type": "{0C7F1A2B-3D4E-4F50-8617-28394A5B6C7D}"})" },
        };
    }

    // A serializer handed another type's object (a wrong registration, a caller passing the wrong type id)
    // says so and stops: a load writes nothing into the object, a store reads nothing from it.
    TEST_F(JsonBaseSerializerTest, SerializersTouchNoObjectOfAnotherType)
    {
        // An id derived from a text, meant to match none of the types in the table.
        const VQ::Uuid otherType = VQ::Uuid::CreateName("an object of another type");
        for (const ScalarRow& row : ScalarRows())
        {
            SCOPED_TRACE(row.m_name);
            const std::unique_ptr<BaseJsonSerializer> serializer = row.m_make();
            // The address is valid and just the type id is wrong, so the id is what must stop the
            // serializer. The bytes start at zero, so a nonzero byte written by mistake is
            // noticed, and the alignment of 64 suits types with strict needs.
            alignas(64) std::array<unsigned char, 512> other{};
            const auto untouched = [&other] { return std::all_of(other.begin(), other.end(), [](unsigned char byte) { return byte == 0; }); };

            rapidjson::Document input;
            input.Parse(row.m_json.c_str());
            // Stops the test if the sample JSON itself is malformed, since a refusal would then
            // say nothing about the type check.
            ASSERT_FALSE(input.HasParseError());
            VQ::JsonDeserializerContext loading(m_load);
            // Halted is the required answer: a load that merely skipped the value would look to
            // the caller as if it could go on.
            EXPECT_EQ(Processing::Halted, serializer->Load(other.data(), otherType, input, loading).GetResultCode().GetProcessing());
            EXPECT_TRUE(untouched()) << "the other object was written";

            rapidjson::Document output;
            VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
            EXPECT_EQ(Processing::Halted, serializer->Store(output, other.data(), nullptr, otherType, storing).GetResultCode().GetProcessing());
            // A new document is null, and it must still be null here; anything else means that the
            // foreign bytes were read and written out as a value.
            EXPECT_TRUE(output.IsNull()) << "the other object was read as one: " << JsonTestTypes::ToText(output);
            EXPECT_TRUE(untouched());
            EXPECT_FALSE(m_trace.Asserts().empty()) << "the mismatch went unreported";
            // Empties the record for the next row; otherwise one reported mismatch would satisfy
            // the check for all the rows after it.
            m_trace.Clear();
        }
    }

    // With no object, a load or a store says so and stops; it neither crashes nor answers success.
    TEST_F(JsonBaseSerializerTest, SerializersRefuseAMissingObject)
    {
        std::vector<ScalarRow> rows = ScalarRows();
        // Registered for the generic type of every enum constant, so it has no one type to check.
        rows.push_back({ "enum constant", [] { return std::make_unique<VQ::EnumConstantJsonSerializer>(); },
                         VQ::Uuid::CreateString("{4CDFEE70-7271-4B27-833B-F8F72AA64C40}"), R"({"value": 3, "description": "three"})" });
        for (const ScalarRow& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const std::unique_ptr<BaseJsonSerializer> serializer = row.m_make();
            rapidjson::Document input;
            input.Parse(row.m_json.c_str());
            ASSERT_FALSE(input.HasParseError());
            VQ::JsonDeserializerContext loading(m_load);
            // The type id is the right one here, so the missing object is the one thing left to
            // refuse.
            EXPECT_EQ(Processing::Halted, serializer->Load(nullptr, row.m_type, input, loading).GetResultCode().GetProcessing());

            rapidjson::Document output;
            VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
            // Neither an object nor a default is given, and the output must stay null as it was
            // created.
            EXPECT_EQ(Processing::Halted, serializer->Store(output, nullptr, nullptr, row.m_type, storing).GetResultCode().GetProcessing());
            EXPECT_TRUE(output.IsNull()) << JsonTestTypes::ToText(output);
            m_trace.Clear();
        }
    }

    TEST_F(JsonBaseSerializerTest, StoresAndLoadsEndWhereTheBasesLoop)
    {
        // Bases found by type id lead round when ids are declared crosswise: the store goes up the bases of the object,
        // the load looks through them for a field and counts their fields, and each must end (on a small stack, within
        // the runner's deadline) with the loop reported or the lookup failing, never as a clean success.
        m_context.Class<CrossedBases::CrossedClassA, CrossedBases::CrossedBaseA>();
        // Both classes are registered before the first walk, because the loop runs through the two
        // of them.
        m_context.Class<CrossedBases::CrossedClassB, CrossedBases::CrossedBaseB>();
        CrossedBases::CrossedClassA object;
        const struct
        {
            const char* m_name;
            // Runs one walk and returns true if it ended with the expected outcome and report. It
            // runs in the child process, so it answers with a value that can become an exit code.
            std::function<bool()> m_soundAnswer;
        } walks[] = {
            { "store",
                [&]
                {
                    // Store returns the text, so the outcome is read from m_lastStore. The text
                    // itself doesn't matter here.
                    Store(object, true);
                    return m_lastStore.GetOutcome() == Outcomes::Invalid && Reported("is already on the way from the object to this base");
                } },
            { "load of a field no class on the way has",
                [&]
                {
                    const ResultCode result = Load(object, R"({"missing": 1})");
                    return result.GetOutcome() == Outcomes::Skipped && Reported("no matching variable");
                } },
            { "load counting the fields of the bases",
                [&]
                {
                    // No field to load (the type member is passed over): only the count of the fields the object has
                    // (none, but looked for through the bases) is taken.
                    const ResultCode result = Load(object, R"({"$type": "CrossedClassA"})");
                    // No field was loaded, so the outcome is DefaultsUsed, and the load must not
                    // have halted on the way.
                    return result.GetOutcome() == Outcomes::DefaultsUsed && result.GetProcessing() != Processing::Halted;
                } },
        };
        for (const auto& walk : walks)
        {
            SCOPED_TRACE(walk.m_name);
            // The walk runs in a child process, so an overflowing stack ends the child and not the
            // test run. The answer comes back as the exit code, 0 for a sound one and 1 otherwise,
            // and _Exit leaves at once without running destructors.
            EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { std::_Exit(walk.m_soundAnswer() ? 0 : 1); }), testing::ExitedWithCode(0), "");
        }
    }
} // namespace BaseSerializerTests

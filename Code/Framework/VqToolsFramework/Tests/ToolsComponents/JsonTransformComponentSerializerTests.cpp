/*
 * Round-trips a transform component through its JSON serializer and feeds the serializer wrong
 * types, wrong shapes and numbers at their limits. The fixture reflects the component into a
 * serialize context and a registration context, points the store and load settings at both, and
 * collects reported messages in one list. Tests go through the fixture's Store and Load helpers,
 * apart from the foreign-type test, which calls the serializer directly because the helpers fix
 * the type id. A subclass of the component exposes the recorded world placement, so a test can
 * show that it is not carried by the JSON.
 */
#include <VqToolsFramework/ToolsComponents/JsonTransformComponentSerializer.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VqToolsFramework::Components::EditorTransform;
    using VqToolsFramework::Components::JsonTransformComponentSerializer;
    using VqToolsFramework::Components::TransformComponent;

    // The text is copied into the returned string before the local buffer goes away. It serves
    // failure messages and also the input of the round trip.
    std::string Write(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    // Names come back in the order they stand in the object, so comparing the result with a list
    // checks order as well as presence. The value must be a JSON object, since member iteration is
    // not defined for other kinds.
    std::vector<std::string> Keys(const rapidjson::Value& object)
    {
        std::vector<std::string> keys;
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            keys.emplace_back(member->name.GetString());
        }
        return keys;
    }

    //! A transform whose own load can be seen: the component id and the fields the JSON form carries.
    class TransformWithSetters : public TransformComponent
    {
    public:
        // Gives the fields values that differ from a fresh component, so a member lost on the way
        // shows up after loading.
        void Fill()
        {
            SetId(77);
            SetParent(VQ::EntityId(12)); // not started: stored as it is
            EditorTransform data;
            data.m_translate = VQ::Vector3(1.0f, 2.0f, 3.0f);
            data.m_rotate = VQ::Vector3(0.0f, 45.0f, 0.0f);
            data.m_uniformScale = 2.0f;
            data.m_locked = true;
            SetLocalEditorTransform(data);
            SetIsStaticTransform(true);
            m_interpolatePosition = VQ::InterpolationMode::LinearInterpolation;
            // The recorded world placement is set to (9, 9, 9), far from identity, so that a leak
            // into the JSON would be visible in the loaded component.
            m_cachedWorldTransform = VQ::Transform::CreateTranslation(VQ::Vector3(9.0f, 9.0f, 9.0f));
            m_cachedWorldTransformParent = VQ::EntityId(12);
        }
        const VQ::Transform& CachedWorld() const { return m_cachedWorldTransform; }
        VQ::EntityId CachedParent() const { return m_cachedWorldTransformParent; }
        VQ::InterpolationMode Position() const { return m_interpolatePosition; }
    };

    class JsonTransformTest : public ::testing::Test
    {
    protected:
        // The component is reflected twice: once to describe its fields, once to register its JSON
        // serializer. The settings hold plain pointers to both contexts, which m_app owns.
        JsonTransformTest()
        {
            VQ::Entity::Reflect(&m_app.Serialize());
            VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
            TransformComponent::Reflect(&m_app.Serialize());
            TransformComponent::Reflect(&m_app.Registration());
            m_store.m_serializeContext = &m_app.Serialize();
            m_store.m_registrationContext = &m_app.Registration();
            // With defaults kept, members that Fill leaves alone, such as "InterpolateRotation",
            // are written too, and the key list in the round trip can be complete.
            m_store.m_keepDefaults = true;
            m_load.m_serializeContext = &m_app.Serialize();
            m_load.m_registrationContext = &m_app.Registration();
            // Returning the code unchanged makes the callback a pure observer. The message is
            // copied with its length because a string view need not end in a null character.
            m_load.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view)
            {
                m_messages.emplace_back(message.data(), message.size());
                return code;
            };
            m_store.m_issueCallback = m_load.m_issueCallback;
        }
        ~JsonTransformTest() override
        {
            // The registration is undone by running the same Reflect in removal mode. This happens
            // in the destructor body, while m_app still exists.
            m_app.Registration().EnableRemoveReflection();
            TransformComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
        }

        rapidjson::Document Store(const TransformComponent& component)
        {
            rapidjson::Document document;
            // EXPECT is used because the ASSERT macros return without a value and cannot stand in
            // a function that returns a document.
            EXPECT_NE(VQ::JsonSerialization::Store(document, document.GetAllocator(), &component, nullptr, TransformComponent::RTTI_Type(), m_store)
                          .GetProcessing(),
                Processing::Halted);
            return document;
        }

        // The text has to be well-formed JSON; whether its content suits a transform is left to
        // the caller, who judges the returned code and m_messages.
        ResultCode Load(TransformComponent& component, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            return VQ::JsonSerialization::Load(&component, TransformComponent::RTTI_Type(), document, m_load);
        }

        // Declared first and so destroyed last: the settings below point into its contexts.
        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        VQ::JsonSerializerSettings m_store;
        VQ::JsonDeserializerSettings m_load;
        std::vector<std::string> m_messages;
    };

    TEST_F(JsonTransformTest, TheSevenMembersRoundTripAndTheRecordedWorldPlacementStaysOut)
    {
        TransformWithSetters original;
        original.Fill();
        rapidjson::Document document = Store(original);
        // Neither the world transform nor its parent appears here, though Fill set both.
        EXPECT_EQ(Keys(document), (std::vector<std::string>{ "Id", "Parent Entity", "Transform Data", "Parent Activation Transform Mode", "IsStatic",
                                      "InterpolatePosition", "InterpolateRotation" }))
            << Write(document);
        EXPECT_EQ(Keys(document["Transform Data"]), (std::vector<std::string>{ "Translate", "Rotate", "Scale", "Locked", "UniformScale" }));

        TransformWithSetters loaded;
        // Loading from the written text rather than from the document itself also covers the step
        // through number formatting and parsing.
        const std::string text = Write(document);
        EXPECT_NE(Load(loaded, text.c_str()).GetProcessing(), Processing::Halted);
        EXPECT_EQ(loaded.GetId(), 77u);
        EXPECT_EQ(loaded.GetParentId(), VQ::EntityId(12));
        EXPECT_TRUE(loaded.GetLocalEditorTransform().m_translate.IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));
        EXPECT_TRUE(loaded.GetLocalEditorTransform().m_rotate.IsClose(VQ::Vector3(0.0f, 45.0f, 0.0f)));
        // Exact comparison is fine for 2.0, which a float holds without rounding.
        EXPECT_EQ(loaded.GetLocalEditorTransform().m_uniformScale, 2.0f);
        EXPECT_TRUE(loaded.IsTransformLocked());
        EXPECT_TRUE(loaded.IsStaticTransform());
        EXPECT_EQ(loaded.Position(), VQ::InterpolationMode::LinearInterpolation);
        // Identity and an invalid parent are what a fresh component has; the original held (9, 9,
        // 9) and entity 12.
        EXPECT_TRUE(loaded.CachedWorld().IsClose(VQ::Transform::Identity()));
        EXPECT_FALSE(loaded.CachedParent().IsValid());
        // The store reported into the same list, so the load's closing message is looked for at
        // the end.
        EXPECT_EQ(m_messages.back(), "Successfully loaded TransformComponent information.");
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(JsonTransformTest, AFailedMemberDoesNotStopTheOthers)
    {
        TransformWithSetters loaded;
        // The bad parent stands first in the text, with good members after it, so stopping at the
        // first failure would leave IsStatic and Translate unset.
        const ResultCode result = Load(loaded, R"({"Parent Entity": "not an id", "IsStatic": true,
            "Transform Data": {"Translate": [4.0, 5.0, 6.0]}, "InterpolateRotation": "LinearInterpolation"})");
        EXPECT_FALSE(loaded.GetParentId().IsValid());
        EXPECT_TRUE(loaded.IsStaticTransform());
        EXPECT_TRUE(loaded.GetLocalEditorTransform().m_translate.IsClose(VQ::Vector3(4.0f, 5.0f, 6.0f)));
        ASSERT_FALSE(m_messages.empty());
        // The closing message must agree with the returned processing value, whichever of the two
        // it is.
        EXPECT_EQ(m_messages.back(), result.GetProcessing() == Processing::Halted ? "Failed to load TransformComponent information."
                                                                                  : "Successfully loaded TransformComponent information.");
        // The failed parent has to remain visible in the combined outcome even though the other
        // members loaded.
        EXPECT_NE(result.GetOutcome(), Outcomes::Success);
    }

    TEST_F(JsonTransformTest, BadInputOfAnyShapeIsReportedWithoutACrash)
    {
        // The first three inputs have a root that is no object; the others are objects with one
        // member of the wrong kind or range.
        const char* kInputs[] = { "[]", "42", "null", R"({"Id": -3})", R"({"Transform Data": [1, 2]})", R"({"Transform Data": {"Rotate": "x"}})",
            R"({"Parent Activation Transform Mode": 99})", R"({"IsStatic": {}})" };
        for (const char* input : kInputs)
        {
            SCOPED_TRACE(input);
            TransformComponent loaded;
            // Cleared for each input, otherwise a message from an earlier one would satisfy the
            // check below.
            m_messages.clear();
            Load(loaded, input);
            EXPECT_FALSE(m_messages.empty());
            EXPECT_TRUE(loaded.GetLocalEditorTransform().m_translate.IsClose(VQ::Vector3::CreateZero()));
        }
    }

    TEST_F(JsonTransformTest, AForeignTypeIdAssertsOnceAndIsRefusedWithoutTouchingTheObject)
    {
        const VQ::Uuid foreign = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        // Called directly so that the type id can disagree with the object passed in.
        JsonTransformComponentSerializer serializer;

        TransformComponent loaded;
        rapidjson::Document input;
        input.Parse(R"({"IsStatic": true})");
        VQ::JsonDeserializerContext loadContext(m_load);
        const Result load = serializer.Load(&loaded, foreign, input, loadContext);
        EXPECT_EQ(load.GetResultCode().GetOutcome(), Outcomes::Catastrophic);
        EXPECT_FALSE(loaded.IsStaticTransform()) << "an object of another type is not written as a transform";

        loaded.SetIsStaticTransform(true);
        rapidjson::Document output;
        // Made an empty object beforehand, because Keys needs an object; no keys afterwards means
        // the refused store added nothing.
        output.SetObject();
        VQ::JsonSerializerContext storeContext(m_store, output.GetAllocator());
        const Result store = serializer.Store(output, &loaded, nullptr, foreign, storeContext);
        EXPECT_EQ(store.GetResultCode().GetOutcome(), Outcomes::Catastrophic);
        EXPECT_TRUE(Keys(output).empty()) << Write(output);

        // One assert from the load and one from the store, in call order.
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "Unable to deserialize TransformComponent from json because the provided type is " + foreign.ToString<std::string>() + ".",
                "Unable to Serialize TransformComponent because the provided type is " + foreign.ToString<std::string>() + "." }));
    }
} // namespace

namespace
{
    TEST_F(JsonTransformTest, NumbersAtTheirLimitsAndASecondLoadLeaveAFiniteComponent)
    {
        struct Case
        {
            const char* m_json;
            VQ::u64 m_id;     //!< the id the component ends with
            float m_uniform;  //!< the uniform scale it ends with
        };
        // 18446744073709551615 is the largest 64-bit unsigned value and is kept; one more, or a
        // fraction, leaves the id at 0. 1e39 lies above the float maximum of about 3.4e38, so the
        // scale stays 1. -1e-46 is too small for a float and ends as zero.
        const Case cases[] = {
            { R"({"Id": 18446744073709551615})", 18446744073709551615ull, 1.0f },
            { R"({"Id": 18446744073709551616})", 0, 1.0f },
            { R"({"Id": 1.5})", 0, 1.0f },
            { R"({"Transform Data": {"UniformScale": 1e39}})", 0, 1.0f },
            { R"({"Transform Data": {"UniformScale": -1e-46, "Translate": [1e39, 0, 0]}})", 0, -0.0f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            TransformWithSetters loaded;
            // Sets a known starting id, so a rejected "Id" shows up as 0.
            loaded.SetId(0);
            m_messages.clear();
            Load(loaded, c.m_json);
            EXPECT_FALSE(m_messages.empty());
            EXPECT_EQ(loaded.GetId(), c.m_id);
            const VqToolsFramework::Components::EditorTransform& data = loaded.GetLocalEditorTransform();
            // Negative and positive zero compare equal here, so the last case accepts either sign.
            EXPECT_EQ(data.m_uniformScale, c.m_uniform);
            // X is the component that the last case sets to 1e39, which would become infinity if
            // it were simply narrowed to float.
            EXPECT_TRUE(std::isfinite(data.m_translate.GetX())) << data.m_translate.GetX();
        }

        // A second load over a loaded component changes what it names and keeps the rest.
        TransformWithSetters twice;
        Load(twice, R"({"Id": 5, "IsStatic": true, "Transform Data": {"Translate": [1, 2, 3]}})");
        // Names neither the id nor the static flag, so the values 5 and true checked next can come
        // only from the first load.
        Load(twice, R"({"Transform Data": {"Rotate": [0, 90, 0]}})");
        EXPECT_EQ(twice.GetId(), 5u);
        EXPECT_TRUE(twice.IsStaticTransform());
        EXPECT_TRUE(twice.GetLocalEditorTransform().m_rotate.IsClose(VQ::Vector3(0.0f, 90.0f, 0.0f)));
    }
} // namespace

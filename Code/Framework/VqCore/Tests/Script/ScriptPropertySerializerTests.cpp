/*
 * Drives a serializer that turns a type-erased field into JSON and back, and checks both the
 * outcome code and what is left in the field or document. The fixture keeps one output document
 * and three fields: a store reads m_field, may compare it with m_default and writes to m_document,
 * while a load parses text into m_loaded. Each field holds a heap-made Gauge that must be released
 * through the serialize context. The tests cover a full round trip, the comparison with a default,
 * and inputs that must leave the loaded field alone.
 */
#include "ScriptApplicationFixture.h"

#include <VqCore/Script/ScriptPropertySerializer.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace
{
    using VqScriptTest::Gauge;
    using Outcomes = VQ::JsonSerializationResult::Outcomes;

    class ScriptPropertySerializerTest : public VqScriptTest::ScriptApplicationTest
    {
    protected:
        // Runs before the base class is torn down, so the serialize context needed to free the
        // held objects still exists. A test may leave a field empty, and DestroyData is called on
        // it all the same.
        ~ScriptPropertySerializerTest() override
        {
            for (VQ::DynamicSerializableField* field : { &m_field, &m_default, &m_loaded })
            {
                field->DestroyData(m_application.GetSerializeContext());
            }
        }

        // Hands each result code back unchanged, so the outcomes compared in the tests are the
        // ones the serializer gave.
        static VQ::JsonSerializationResult::ResultCode PassResult(VQStd::string_view, VQ::JsonSerializationResult::ResultCode result,
                                                                  VQStd::string_view)
        {
            return result;
        }

        // Gives the field a Gauge made with new, which DestroyData later frees. A field that
        // already holds one is emptied first, as the default is between its two stores below.
        static void Hold(VQ::DynamicSerializableField& field, float level)
        {
            auto* gauge = new Gauge();
            gauge->m_level = level;
            field.Set(gauge);
        }

        // A null `defaultField` means there is nothing to compare with, so the field is written
        // out. The context takes the allocator of m_document because the values written must live
        // as long as that document.
        VQ::JsonSerializationResult::Result Store(const VQ::DynamicSerializableField* defaultField)
        {
            VQ::JsonSerializerSettings settings;
            settings.m_issueCallback = PassResult;
            settings.m_serializeContext = m_application.GetSerializeContext();
            settings.m_registrationContext = m_application.GetJsonRegistrationContext();
            VQ::JsonSerializerContext context(settings, m_document.GetAllocator());
            return m_serializer.Store(m_document, &m_field, defaultField, VQ::VqTypeInfo<VQ::DynamicSerializableField>::Uuid(), context);
        }

        // m_loaded is not reset between calls, which lets a test see whether a refused load
        // changed it. The type id passed is that of the field, not of the object inside; the
        // latter has to come from the JSON.
        VQ::JsonSerializationResult::Result Load(const char* json)
        {
            rapidjson::Document input;
            input.Parse(json);
            VQ::JsonDeserializerSettings settings;
            settings.m_issueCallback = PassResult;
            settings.m_serializeContext = m_application.GetSerializeContext();
            settings.m_registrationContext = m_application.GetJsonRegistrationContext();
            VQ::JsonDeserializerContext context(settings);
            return m_serializer.Load(&m_loaded, VQ::VqTypeInfo<VQ::DynamicSerializableField>::Uuid(), input, context);
        }

        // The writer adds no spaces, so a search such as "level":1.0 must be spelt without any.
        std::string Written() const
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            m_document.Accept(writer);
            return buffer.GetString();
        }

        VQ::ScriptPropertySerializer m_serializer;
        rapidjson::Document m_document;
        VQ::DynamicSerializableField m_field;
        VQ::DynamicSerializableField m_default;
        VQ::DynamicSerializableField m_loaded;
    };
} // namespace

TEST_F(ScriptPropertySerializerTest, StoresTheTypeBeforeTheObjectAndLoadsItBack)
{
    Hold(m_field, 2.5f);
    const auto stored = Store(nullptr);
    EXPECT_EQ(stored.GetResultCode().GetOutcome(), Outcomes::Success);
    ASSERT_TRUE(m_document.IsObject());
    ASSERT_EQ(m_document.MemberCount(), 2u);
    // Members are checked by position because a lookup by name would pass in either order.
    EXPECT_STREQ(m_document.MemberBegin()->name.GetString(), "$type");
    EXPECT_STREQ((m_document.MemberBegin() + 1)->name.GetString(), "value");

    const std::string json = Written();
    const auto loaded = Load(json.c_str());
    EXPECT_NE(loaded.GetResultCode().GetProcessing(), VQ::JsonSerializationResult::Processing::Halted) << json;
    ASSERT_NE(m_loaded.Get<Gauge>(), nullptr) << json;
    EXPECT_FLOAT_EQ(m_loaded.Get<Gauge>()->m_level, 2.5f);
    // The two fields hold separate Gauge objects, so this compares contents and not pointers.
    EXPECT_TRUE(m_loaded.IsEqualTo(m_field, m_application.GetSerializeContext()));
}

TEST_F(ScriptPropertySerializerTest, AFieldEqualToItsDefaultWritesNothing)
{
    Hold(m_field, 1.0f);
    Hold(m_default, 1.0f);
    const auto stored = Store(&m_default);
    EXPECT_EQ(stored.GetResultCode().GetOutcome(), Outcomes::DefaultsUsed);
    // A new rapidjson document is null, so null here shows that not even an empty object was
    // written.
    EXPECT_TRUE(m_document.IsNull()) << "the output is left as it was";

    m_default.DestroyData(m_application.GetSerializeContext());
    // Now 1.0 is compared with 4.0, so the same level that was left out before has to appear.
    Hold(m_default, 4.0f);
    Store(&m_default);
    EXPECT_NE(Written().find("\"level\":1.0"), std::string::npos) << Written();
}

TEST_F(ScriptPropertySerializerTest, LoadingNeedsAReadableTypeAndDefaultsAMissingValue)
{
    // None of the inputs below contains 9, so finding it afterwards proves that the old object was
    // neither edited nor replaced.
    Hold(m_loaded, 9.0f);
    const struct
    {
        const char* m_json;
        Outcomes m_outcome;
    } refused[] = {
        { R"({ "value": { "level": 1.0 } })", Outcomes::Missing },
        { R"([ 1, 2 ])", Outcomes::Missing },
        { R"({ "$type": 5, "value": {} })", Outcomes::Catastrophic },
        // A type id well formed but of no class here: nothing can be made for it.
        { R"({ "$type": "{0C7F1A2B-3D4E-4F50-8617-28394A5B6C7D}", "value": { "level": 1.0 } })", Outcomes::Unsupported },
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ(Load(c.m_json).GetResultCode().GetOutcome(), c.m_outcome) << c.m_json;
        ASSERT_NE(m_loaded.Get<Gauge>(), nullptr) << c.m_json;
        EXPECT_FLOAT_EQ(m_loaded.Get<Gauge>()->m_level, 9.0f) << "the field is untouched: " << c.m_json;
    }

    // Only the type is given. The result is 0 and not the earlier 9, so the load makes a new
    // object instead of keeping the one held.
    const std::string typed = std::string(R"({ "$type": ")") + Gauge::TYPEINFO_Uuid().ToFixedString().c_str() + R"(" })";
    Load(typed.c_str());
    ASSERT_NE(m_loaded.Get<Gauge>(), nullptr) << typed;
    EXPECT_FLOAT_EQ(m_loaded.Get<Gauge>()->m_level, 0.0f) << "a missing value leaves a default-constructed object";
}

TEST_F(ScriptPropertySerializerTest, ATypeWhoseFactoryHandsOutALiveObjectIsRefused)
{
    // The application's start-up settings are reflected with a factory that gives out the application's own
    // record: a field loaded with that type would hold, and the document would overwrite, the live settings.
    Hold(m_loaded, 9.0f);
    const VQ::ComponentApplication::Descriptor& live = m_application.GetDescriptor();
    // Copied before the load: `live` is a reference and would show any change, leaving nothing to
    // compare with.
    const VQ::u64 blockSize = live.m_blockSize;
    const std::string json = std::string(R"({ "$type": ")") +
        VQ::VqTypeInfo<VQ::ComponentApplication::Descriptor>::Uuid().ToFixedString().c_str() +
        R"(", "value": { "blockSize": 4096, "modules": [ { "dynamicLibraryPath": "libHostile.so" } ] } })";

    EXPECT_EQ(Load(json.c_str()).GetResultCode().GetOutcome(), Outcomes::Unsupported);
    EXPECT_EQ(live.m_blockSize, blockSize) << "the application's settings are untouched";
    // The JSON lists one module, so a load that reached the live record would leave this list with
    // an entry.
    EXPECT_TRUE(live.m_modules.empty());
    ASSERT_NE(m_loaded.Get<Gauge>(), nullptr);
    EXPECT_FLOAT_EQ(m_loaded.Get<Gauge>()->m_level, 9.0f) << "the field is untouched";
}

/*
 * Stores entities and entity ids as JSON text, loads them back and compares values, result codes
 * and reported messages. NamedComponent is the component the entities carry, and NumberMapper
 * replaces the default id format in the last test. The fixture registers the entity types before
 * each test and removes them afterwards. Its Store and Load helpers run on the shared m_store and
 * m_load settings, and m_lastStore keeps the result code of the latest store.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/JsonEntitySerializer.h>
#include <VqCore/Serialization/EditContext.h>

namespace JsonEntityTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::EntityId;

    // A component whose identifier can be chosen freely, so tests can give two components the same
    // one or leave it empty. The identifier becomes the component's key inside "Components", while
    // m_value shows which instance was stored or loaded.
    class NamedComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(NamedComponent, "{6F1D2C84-3A9B-4E57-8C0D-1B2E3F4A5D96}", VQ::Component)

        explicit NamedComponent(VQ::ComponentId id = 0, VQStd::string identifier = {}, int value = 0)
            : m_identifier(std::move(identifier))
            , m_value(value)
        {
            // m_id is inherited, so it cannot go in the initializer list and is assigned here.
            m_id = id;
        }
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for a context of another kind, and then nothing is registered.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Only m_value is registered as a field. The identifier is left out because it
                // travels as the key of the component's JSON object, not as a member within it.
                serialize->Class<NamedComponent, VQ::Component>()->Field("value", &NamedComponent::m_value);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // Loading hands the JSON key back through this setter, so a component stored without an
        // identifier returns with the key that was generated for it.
        void SetSerializedIdentifier(VQStd::string identifier) override { m_identifier = std::move(identifier); }
        VQStd::string GetSerializedIdentifier() const override { return m_identifier; }

        VQStd::string m_identifier;
        int m_value = 0;
    };

    //! Writes ids as bare numbers and records which of them it saw as an entity's own id.
    class NumberMapper : public VQ::JsonEntityIdSerializer::JsonEntityIdMapper
    {
    public:
        Result MapJsonToId(EntityId& output, const rapidjson::Value& input, VQ::JsonDeserializerContext& context) override
        {
            // GetUint64 requires an unsigned integer, so documents read through this mapper must
            // give ids as bare numbers such as 77, not as {"id":77}.
            output = EntityId(input.GetUint64());
            // The flag is stored negated: true stands for an entity's own id, false for a
            // reference to an entity.
            m_ownIds.push_back(!m_isEntityReference);
            return context.Report(Tasks::ReadField, Outcomes::Success, "mapped");
        }
        Result MapIdToJson(rapidjson::Value& output, const EntityId& input, VQ::JsonSerializerContext& context) override
        {
            output.SetUint64(static_cast<VQ::u64>(input));
            m_ownIds.push_back(!m_isEntityReference);
            return context.Report(Tasks::WriteValue, Outcomes::Success, "mapped");
        }
        // One entry per mapped id, in call order, with loads and stores in the same list.
        std::vector<bool> m_ownIds;
    };

    class JsonEntitySerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        void SetUp() override
        {
            JsonSystemFixture::SetUp();
            // The entity is reflected twice because the two contexts hold different things:
            // m_context takes the class data, m_registration the JSON serializers. NamedComponent
            // needs only the class data.
            VQ::Entity::Reflect(&m_context);
            VQ::Entity::Reflect(&m_registration);
            NamedComponent::Reflect(&m_context);
        }
        void TearDown() override
        {
            // While removal is enabled, the same Reflect call takes registrations out instead of
            // adding them. This has to happen before the base TearDown, while the fixture's
            // contexts are still usable.
            m_registration.EnableRemoveReflection();
            VQ::Entity::Reflect(&m_registration);
            m_registration.DisableRemoveReflection();
            JsonSystemFixture::TearDown();
        }
    };

    TEST_F(JsonEntitySerializerTest, EntityIdsAreAnObjectWithTheirValue)
    {
        struct Case
        {
            const char* m_json;
            VQ::u64 m_expected;
            Outcomes m_outcome;
        };
        // An empty object and a bare number both leave the id as it was and count as defaults
        // used. Without a mapper, 42 on its own is not accepted as an id.
        const Case cases[] = {
            { R"({"id":42})", 42, Outcomes::Success },
            { "{}", 9, Outcomes::DefaultsUsed },
            { "42", 9, Outcomes::DefaultsUsed },
        };
        for (const Case& c : cases)
        {
            // Starting from 9, a value found in none of the documents, shows whether the load
            // wrote to the id.
            EntityId id(9);
            VQ::JsonDeserializerContext context(m_load);
            m_document.Parse(c.m_json);
            const ResultCode result = VQ::JsonEntityIdSerializer().Load(&id, VQ::VqTypeInfo<EntityId>::Uuid(), m_document, context);
            EXPECT_EQ(c.m_outcome, result.GetOutcome()) << c.m_json;
            EXPECT_EQ(c.m_expected, static_cast<VQ::u64>(id)) << c.m_json;
            EXPECT_TRUE(Reported("Succesfully loaded Entity Id information.")) << c.m_json;
        }
        EXPECT_EQ(R"({"id":42})", Store(EntityId(42)));
    }

    TEST_F(JsonEntitySerializerTest, EntitiesRoundTripWithTheirComponentsKeyedByIdentifier)
    {
        // 0x100000001 is 4294967297, one more than 32 bits can hold plus one, so a cut to 32 bits
        // would come back as 1.
        VQ::Entity entity(EntityId(0x100000001ull), "Robot");
        // The empty identifier makes the store generate the key "Component_[7]" from the component
        // id.
        entity.AddComponent(new NamedComponent(7, "", 3));
        entity.AddComponent(new NamedComponent(8, "Arm", 4));
        // This repeats the key "Arm". Component 8 was added first and keeps the key, so component
        // 9 with value 5 is left out.
        entity.AddComponent(new NamedComponent(9, "Arm", 5));
        entity.SetRuntimeActiveByDefault(false);
        const std::string text = Store(entity);
        // "Arm" comes before "Component_[7]" although component 7 was added first, so the expected
        // text does not follow the order of adding.
        EXPECT_EQ(R"({"Id":{"id":4294967297},"Name":"Robot","Components":{"Arm":{"$type":"NamedComponent","Id":8,"value":4},)"
                  R"("Component_[7]":{"$type":"NamedComponent","Id":7,"value":3}},"IsRuntimeActive":false})",
                  text);
        // The second "Arm" is not in the document: that is said, not passed over as a full store.
        EXPECT_EQ(Outcomes::PartialSkip, m_lastStore.GetOutcome());
        EXPECT_EQ(Processing::Completed, m_lastStore.GetProcessing());
        EXPECT_TRUE(Reported("1 component(s) not stored: another component has the same serialized identifier."));

        // The id 5 differs from the stored one, so the later check proves that the load replaced
        // it.
        VQ::Entity loaded(EntityId(5));
        EXPECT_EQ(Processing::Completed, Load(loaded, text.c_str()).GetProcessing());
        EXPECT_TRUE(Reported("Successfully loaded entity information."));
        EXPECT_EQ(EntityId(0x100000001ull), loaded.GetId());
        EXPECT_EQ("Robot", loaded.GetName());
        EXPECT_FALSE(loaded.IsRuntimeActiveByDefault());
        ASSERT_EQ(2u, loaded.GetComponents().size());
        for (VQ::Component* component : loaded.GetComponents())
        {
            auto* named = static_cast<NamedComponent*>(component);
            // Component 7 started with an empty identifier and now carries its generated key.
            EXPECT_EQ(named->GetId() == 7 ? "Component_[7]" : "Arm", named->m_identifier);
            EXPECT_EQ(named->GetId() == 7 ? 3 : 4, named->m_value);
        }
        // The loaded entity has just two components with different keys, so nothing is skipped
        // this time.
        Store(loaded);
        EXPECT_EQ(Outcomes::Success, m_lastStore.GetOutcome()) << "every component has its own key";
    }

    TEST_F(JsonEntitySerializerTest, ClearingContainersReplacesTheComponentsOfAConstructedEntity)
    {
        const char* text = R"({"Id":{"id":12},"Name":"Robot","Components":{"Arm":{"$type":"NamedComponent","Id":8,"value":4}}})";
        const struct
        {
            bool m_clear;
            std::size_t m_components;
        } cases[] = { { true, 1 }, { false, 2 } };
        // The entity starts with one component of value 1 and the document brings one of value 4.
        // Clearing leaves only the loaded one; otherwise it is appended, giving two, and back() is
        // the loaded one in both cases.
        for (const auto& c : cases)
        {
            VQ::Entity loaded(EntityId(5));
            loaded.AddComponent(new NamedComponent(8, "Arm", 1));
            EXPECT_EQ(Processing::Completed, Load(loaded, text, c.m_clear).GetProcessing()) << c.m_clear;
            ASSERT_EQ(c.m_components, loaded.GetComponents().size()) << "clear containers: " << c.m_clear;
            EXPECT_EQ(4, static_cast<NamedComponent*>(loaded.GetComponents().back())->m_value) << c.m_clear;
            // Clearing applies only when the document has a "Components" member. Without one the
            // count stays at 1 or 2 even with clearing on.
            Load(loaded, R"({"Id":{"id":12},"Name":"Renamed"})", c.m_clear);
            EXPECT_EQ(c.m_components, loaded.GetComponents().size()) << "a document without components keeps them: " << c.m_clear;
        }
        // Components that cannot be read give nothing in place of the entity's own: it keeps them, as a
        // container keeps its elements when the value cannot be read as one.
        for (const char* json : { R"({"Id":{"id":12},"Components":5})", R"({"Id":{"id":12},"Components":"Arm"})", R"({"Id":{"id":12},"Components":null})" })
        {
            VQ::Entity loaded(EntityId(5));
            loaded.AddComponent(new NamedComponent(8, "Arm", 1));
            // Clearing is requested here, yet the old component must survive; its value of 1
            // identifies it.
            EXPECT_NE(Processing::Completed, Load(loaded, json, true).GetProcessing()) << json;
            ASSERT_EQ(1u, loaded.GetComponents().size()) << json;
            EXPECT_EQ(1, static_cast<NamedComponent*>(loaded.GetComponents().front())->m_value) << json;
        }
    }

    TEST_F(JsonEntitySerializerTest, AnInvalidIdRefusesTheWholeEntity)
    {
        for (const char* json : { R"({"Name":"Other"})", R"({"Id":{"id":4294967295},"Name":"Other"})" })
        {
            // The entity begins with the invalid id, so a document without "Id" leaves it with no
            // valid id at all. 4294967295 is refused in the same way when given explicitly.
            VQ::Entity entity(EntityId(VQ::InvalidEntityId), "Kept");
            EXPECT_EQ(Outcomes::Invalid, Load(entity, json).GetOutcome()) << json;
            // The document's name must not be applied when the id is refused.
            EXPECT_EQ("Kept", entity.GetName()) << json;
            EXPECT_TRUE(Reported("Invalid or missing entity ID")) << json;
        }
        // Refused as a whole also when the entity had a valid id: the id it is known by stays, where the refused
        // load had left it without one.
        {
            VQ::Entity entity(EntityId(12), "Kept");
            EXPECT_EQ(Outcomes::Invalid, Load(entity, R"({"Id":{"id":4294967295},"Name":"Other"})").GetOutcome());
            EXPECT_EQ(EntityId(12), entity.GetId());
            EXPECT_EQ("Kept", entity.GetName());
        }
        // A valid id stays when "Id" is absent, and a mistyped flag does not make the load partial.
        VQ::Entity entity(EntityId(12), "Kept");
        Load(entity, R"({"Name":"New","IsRuntimeActive":"yes"})");
        EXPECT_EQ(EntityId(12), entity.GetId());
        EXPECT_EQ("New", entity.GetName());
        EXPECT_TRUE(Reported("Successfully loaded entity information."));
    }

    TEST_F(JsonEntitySerializerTest, AMapperSeesEveryIdAndKnowsTheEntitysOwn)
    {
        NumberMapper mapper;
        // The same mapper goes into the store and the load settings, so its list covers both
        // directions. It is registered by address and must outlive every Store and Load below.
        ASSERT_TRUE(VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Add(m_store.m_metadata, &mapper));
        ASSERT_TRUE(VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Add(m_load.m_metadata, &mapper));
        const VQ::Entity entity(EntityId(77), "Mapped");
        const std::string text = Store(entity);
        // The id is a bare number here, and an entity without components writes no "Components"
        // member.
        EXPECT_EQ(R"({"Id":77,"Name":"Mapped","IsRuntimeActive":true})", text);
        EXPECT_EQ(std::vector<bool>{ true }, mapper.m_ownIds);

        VQ::Entity loaded(EntityId(1));
        Load(loaded, text.c_str());
        EXPECT_EQ(EntityId(77), loaded.GetId());
        EntityId reference;
        // An id loaded on its own, outside an entity, counts as a reference and adds the false
        // entry.
        Load(reference, "78");
        EXPECT_EQ(EntityId(78), reference);
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<bool>{ true, true, false }), mapper.m_ownIds);
    }
} // namespace JsonEntityTests

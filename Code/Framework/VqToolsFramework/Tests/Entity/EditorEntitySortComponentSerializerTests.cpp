// The child order's JSON form in prefab documents: the live order written as
// "Child Entity Order", read back, the stored entry form as the fallback, and
// damaged input reported without a crash.

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

namespace VqTest
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorEntitySortComponent;
    using VqToolsFramework::EntityOrderArray;

    // Stores and loads an EditorEntitySortComponent as JSON with a stub application and no entity
    // behind it. SetUp registers the same types with two contexts and points the load and store
    // settings at both, so each test can go straight to Load or Store. The results are judged by
    // three things that must agree: the live order, the id-to-index lookup and the entry array.
    class EditorEntitySortComponentSerializerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The same Reflect functions run once with the serialize context and once with the
            // JSON registration context. The casts give both pointers one type, which the braced
            // list needs.
            for (VQ::ReflectContext* context : { static_cast<VQ::ReflectContext*>(&m_app.Serialize()),
                     static_cast<VQ::ReflectContext*>(&m_app.Registration()) })
            {
                VQ::Entity::Reflect(context);
                EditorComponentBase::Reflect(context);
                EditorEntitySortComponent::Reflect(context);
            }
            m_load.m_serializeContext = &m_app.Serialize();
            m_load.m_registrationContext = &m_app.Registration();
            m_store.m_serializeContext = &m_app.Serialize();
            m_store.m_registrationContext = &m_app.Registration();
        }

        VQ::JsonSerializationResult::ResultCode Load(EditorEntitySortComponent& component, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            // A text that doesn't parse fails the test here, so "damaged" input in this fixture
            // means well-formed JSON with the wrong shape or types. The result code is returned,
            // but the tests judge the loaded component instead.
            EXPECT_FALSE(document.HasParseError()) << json;
            return VQ::JsonSerialization::Load(&component, EditorEntitySortComponent::RTTI_Type(), document, m_load);
        }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
    };

    TEST_F(EditorEntitySortComponentSerializerTest, TheLiveOrderIsWrittenAsPlainIdsAndReadBack)
    {
        EditorEntitySortComponent component;
        component.SetId(5);
        // 11 stands before 10, so an order sorted by id on the way out or in would be noticed.
        component.SetLoadedChildEntityOrder(EntityOrderArray{ VQ::EntityId(11), VQ::EntityId(10) });

        rapidjson::Document document;
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &component, nullptr, EditorEntitySortComponent::RTTI_Type(), m_store);
        ASSERT_TRUE(document.IsObject());
        ASSERT_TRUE(document.HasMember("Child Entity Order"));
        EXPECT_EQ(document["Child Entity Order"].Size(), 2u);
        EXPECT_FALSE(document.HasMember("ChildEntityOrderEntryArray"));

        // The document is written to text and parsed again in Load, so the second half reads what
        // a file would hold and not the values still in memory.
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        document.Accept(writer);

        EditorEntitySortComponent loaded;
        Load(loaded, text.GetString());
        EXPECT_EQ(loaded.GetId(), 5u);
        EXPECT_EQ(loaded.GetChildEntityOrderArray(), (EntityOrderArray{ VQ::EntityId(11), VQ::EntityId(10) }));
        EXPECT_EQ(loaded.GetChildEntityIndex(VQ::EntityId(11)), 0u);
        // The order came straight from "Child Entity Order"; loading it leaves the entry array
        // empty.
        EXPECT_TRUE(loaded.GetChildEntityOrderEntryArray().empty());
    }

    TEST_F(EditorEntitySortComponentSerializerTest, TheEntryFormIsTheFallback)
    {
        // A fragment without its braces, so that an order field can be put in front. The entries
        // stand in id order 10, 11, 12 with sort indices 2, 0, 1; the expected 11, 12, 10 can
        // therefore only come from sorting by SortIndex.
        const char* entries = R"("ChildEntityOrderEntryArray":[{"EntityId":{"id":10},"SortIndex":2},{"EntityId":{"id":11},"SortIndex":0},
            {"EntityId":{"id":12},"SortIndex":1}])";
        // The order field is absent, empty or of the wrong type; in all three cases the entries
        // must decide. The non-empty fragments end in a comma because the entries follow them.
        for (const std::string& order : { std::string(), std::string(R"("Child Entity Order":[],)"), std::string(R"("Child Entity Order":"bad",)") })
        {
            SCOPED_TRACE(order);
            EditorEntitySortComponent component;
            Load(component, ("{" + order + entries + "}").c_str());
            EXPECT_EQ(component.GetChildEntityOrderArray(), (EntityOrderArray{ VQ::EntityId(11), VQ::EntityId(12), VQ::EntityId(10) }));
            EXPECT_EQ(component.GetChildEntityIndex(VQ::EntityId(10)), 2u);
        }
    }

    TEST_F(EditorEntitySortComponentSerializerTest, DamagedInputLoadsWhatItCanWithoutCrashing)
    {
        for (const char* json : { "{}", "[]", "5", "null", R"({"Id":"five"})", R"({"Child Entity Order":[1,"x",{}]})",
                 R"({"Child Entity Order":{"a":1}})", R"({"ChildEntityOrderEntryArray":[{"EntityId":"x","SortIndex":-1},7]})",
                 R"({"Id":-3,"Child Entity Order":null})" })
        {
            SCOPED_TRACE(json);
            EditorEntitySortComponent component;
            Load(component, json);
            const EntityOrderArray order = component.GetChildEntityOrderArray();
            // Every loaded id is found where the order holds it (a repeated one at its first place).
            for (const VQ::EntityId& id : order)
            {
                const VQ::u64 index = component.GetChildEntityIndex(id);
                // An id that isn't found gets an index with all bits set, so this check must stop
                // the test before the index is used on the array.
                ASSERT_LT(index, order.size());
                EXPECT_EQ(order[index], id);
            }
        }
        // Checked after the loop, so it covers all the inputs together.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace VqTest

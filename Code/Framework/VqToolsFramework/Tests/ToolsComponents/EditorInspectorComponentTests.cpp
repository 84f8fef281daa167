/*
 * Drives the inspector component's kept component order through requests addressed to its entity
 * and checks what is kept, what is announced and which saved forms load. The fixture builds one
 * active entity with two shown components beside the inspector component, and records dirty
 * reports, order notifications and trace errors. The order test works on that entity. The loading
 * tests use only the fixture's reflection and recorders: they fill separate component objects from
 * JSON or XML and question them directly, without a bus.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorInspectorComponent;

    //! A component the inspector shows.
    class Shown : public EditorComponentBase
    {
    public:
        // Reflect stays empty because the fixture's constructor registers the class and its edit
        // data itself.
        VQ_EDITOR_COMPONENT(Shown, "{5C0B8E7A-1D42-4F6B-A3E9-2B7D4C6F0001}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };

    // Connected from construction to destruction, so the count also covers anything announced
    // while the fixture initializes and activates its entity.
    class Notices : public EditorInspectorComponentNotificationBus::Handler
    {
    public:
        explicit Notices(VQ::EntityId id) { BusConnect(id); }
        ~Notices() override { BusDisconnect(); }
        void OnComponentOrderChanged() override { ++m_count; }
        int m_count = 0;
    };

    class EditorInspectorComponentTest : public ::testing::Test
    {
    protected:
        EditorInspectorComponentTest()
        {
            // The pointer from GetEditContext() is used below without a check, so the context has
            // to be created first. The base classes are reflected before the classes that name
            // them as their base.
            m_app.Serialize().CreateEditContext();
            VQ::Component::ReflectComponent(&m_app.Serialize());
            EditorComponentBase::Reflect(&m_app.Serialize());
            EditorInspectorComponent::Reflect(&m_app.Serialize());
            m_app.Serialize().Class<Shown, EditorComponentBase>();
            m_app.Serialize().GetEditContext()->Class<Shown>("Shown", "");

            m_first = m_entity.CreateComponent<Shown>();
            m_second = m_entity.CreateComponent<Shown>();
            m_inspector = m_entity.CreateComponent<EditorInspectorComponent>();
            // Fixed ids let the tests write orders as literals. The first component is created
            // before the second, which makes {100, 200} the default order.
            m_first->SetId(100);
            m_second->SetId(200);
            m_entity.Init();
            m_entity.Activate();
        }
        ~EditorInspectorComponentTest() override
        {
            m_entity.Deactivate();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        void Set(const ComponentOrderArray& order)
        {
            EditorInspectorComponentRequestBus::Event(m_entity.GetId(), &EditorInspectorComponentRequests::SetComponentOrderArray, order);
        }
        ComponentOrderArray Get()
        {
            // The result starts with an id no test uses. A request that nobody answers leaves it
            // as it is, so a missing handler shows up as {12345} and cannot pass for an empty
            // order.
            ComponentOrderArray order{12345};
            EditorInspectorComponentRequestBus::EventResult(order, m_entity.GetId(), &EditorInspectorComponentRequests::GetComponentOrderArray);
            return order;
        }

        // Members are built in this order: the recorders and descriptors exist before the entity
        // and before the constructor body creates components, and the recorders are destroyed
        // after the entity.
        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        VqTest::RecordingToolsApplication m_host;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{Shown::CreateDescriptor(), EditorInspectorComponent::CreateDescriptor()};
        VQ::Entity m_entity{VQ::EntityId(31)};
        Notices m_notices{VQ::EntityId(31)};
        Shown* m_first = nullptr;
        Shown* m_second = nullptr;
        EditorInspectorComponent* m_inspector = nullptr;
    };

    // An empty kept order stands for the default one, so asking for the default stores nothing,
    // and asking for it later removes what was stored.
    TEST_F(EditorInspectorComponentTest, TheDefaultOrderIsNotKeptAndACustomOneIsKeptOnce)
    {
        EXPECT_EQ(Get(), ComponentOrderArray{});
        Set({100, 200});
        EXPECT_EQ(m_notices.m_count, 0) << "the default order on an empty order changes nothing";
        EXPECT_TRUE(m_host.m_log.empty());

        Set({200, 100});
        Set({200, 100});
        EXPECT_EQ(m_notices.m_count, 1) << "the same order twice notifies once";
        EXPECT_EQ(Get(), (ComponentOrderArray{200, 100}));
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{"dirty 31"});
        // Each position in the order becomes the entry's sort index: {200, 100} is kept as (200,
        // 0) and (100, 1).
        ASSERT_EQ(m_inspector->GetComponentOrderEntries().size(), 2u);
        EXPECT_EQ(m_inspector->GetComponentOrderEntries()[0].m_componentId, 200u);
        EXPECT_EQ(m_inspector->GetComponentOrderEntries()[1].m_sortIndex, 1u);

        // Clearing counts as a change too, so it brings a second notification and a second dirty
        // report.
        Set({100, 200});
        EXPECT_EQ(m_notices.m_count, 2) << "back to the default order clears the kept one";
        EXPECT_EQ(Get(), ComponentOrderArray{});
        EXPECT_TRUE(m_inspector->GetComponentOrderEntries().empty());
        EXPECT_EQ(m_host.m_log.size(), 2u);

        Set({999, 100});
        EXPECT_EQ(Get(), (ComponentOrderArray{999, 100})) << "ids the entity no longer has are kept";
    }

    // Sort indexes may have gaps and repeat. Here 3 (index 2) comes before 7 (index 5), and 1 and
    // 8 share index 9, so the smaller id goes first: {3, 7, 1, 8}.
    TEST_F(EditorInspectorComponentTest, SavedEntriesLoadBySortIndexThenComponentId)
    {
        rapidjson::Document document;
        document.Parse(R"({"ComponentOrderEntryArray": [{"ComponentId": 7, "SortIndex": 5}, {"ComponentId": 3, "SortIndex": 2},
                                                        {"ComponentId": 8, "SortIndex": 9}, {"ComponentId": 1, "SortIndex": 9}]})");
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_app.Serialize();
        settings.m_registrationContext = &m_app.Registration();
        EditorInspectorComponent loaded;
        VQ::JsonSerialization::Load(&loaded, EditorInspectorComponent::RTTI_Type(), document, settings);
        EXPECT_EQ(loaded.GetComponentOrderArray(), (ComponentOrderArray{3, 7, 1, 8}));
    }

    TEST_F(EditorInspectorComponentTest, AnOlderIdListConvertsToEntriesInItsOrder)
    {
        // Type ids are taken from the running type information, so the text matches what the
        // serialize context knows.
        auto element = [](VQ::u64 id) {
            return "<Class name=\"AZ::u64\" field=\"element\" value=\"" + std::to_string(id) + "\" type=\"" +
                   VQ::VqTypeInfo<VQ::u64>::Uuid().ToString<std::string>() + "\"/>";
        };
        // Version 1 makes the loader run the version converter, which replaces the plain id list
        // with entries.
        const std::string xml = "<ObjectStream version=\"3\">\n<Class name=\"EditorInspectorComponent\" version=\"1\" type=\"" +
                                EditorInspectorComponent::RTTI_Type().ToString<std::string>() +
                                "\">\n<Class name=\"AZStd::vector\" field=\"ComponentOrderArray\" type=\"" +
                                VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::u64>>::GetClassTypeId().ToString<std::string>() + "\">" +
                                element(7) + element(3) + element(5) + "</Class>\n</Class>\n</ObjectStream>\n";
        VQ::IO::MemoryStream stream(xml.data(), xml.size());
        std::unique_ptr<EditorInspectorComponent> loaded(VQ::Utils::LoadObjectFromStream<EditorInspectorComponent>(stream, &m_app.Serialize()));
        ASSERT_NE(loaded, nullptr);
        const auto& entries = loaded->GetComponentOrderEntries();
        ASSERT_EQ(entries.size(), 3u);
        // Pairs of id and sort index. The ids are not in ascending order, so the test can tell
        // list position from sorting by id.
        const VQ::u64 expected[][2] = {{7, 0}, {3, 1}, {5, 2}};
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].m_componentId, expected[i][0]);
            EXPECT_EQ(entries[i].m_sortIndex, expected[i][1]);
        }
        EXPECT_EQ(loaded->GetComponentOrderArray(), (ComponentOrderArray{7, 3, 5}));
    }

    // A missing list is not read as an empty order: the converter fails, the load returns null and
    // exactly one error is traced.
    TEST_F(EditorInspectorComponentTest, AnOlderRecordWithoutTheIdListDoesNotLoad)
    {
        const std::string xml = "<ObjectStream version=\"3\">\n<Class name=\"EditorInspectorComponent\" version=\"1\" type=\"" +
                                EditorInspectorComponent::RTTI_Type().ToString<std::string>() + "\">\n</Class>\n</ObjectStream>\n";
        VQ::IO::MemoryStream stream(xml.data(), xml.size());
        std::unique_ptr<EditorInspectorComponent> loaded(VQ::Utils::LoadObjectFromStream<EditorInspectorComponent>(stream, &m_app.Serialize()));
        EXPECT_EQ(loaded, nullptr);
        // Stops the test here if nothing was recorded, since the next line reads the first error.
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("Version converter failed for element 'EditorInspectorComponent'"), std::string::npos);
    }
} // namespace

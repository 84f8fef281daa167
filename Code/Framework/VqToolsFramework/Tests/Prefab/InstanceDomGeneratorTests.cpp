/*
 * Checks which template an instance's or entity's DOM is read from, depending on which instance
 * has the focus. The fixture supplies a street that holds a car that holds a lamp; the tests set
 * m_focus.m_focused, ask the generator for a DOM and compare it with template text. Entities come
 * from the focused template where one applies, while a container comes from the highest ancestor
 * that holds it. Names that differ between templates, such as "Spare" and "Wheel", show which
 * source was used. Messages are caught in m_trace, and the last test restarts the system component
 * to check that its services stay registered.
 */
#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/Instance/InstanceDomGenerator.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;

    class InstanceDomGeneratorTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            // The base SetUp has to run first, because the generator is looked up straight after
            // it. The cast below is unchecked and relies on the registered implementation being an
            // InstanceDomGenerator.
            PrefabHierarchyFixture::SetUp();
            m_generator = static_cast<InstanceDomGenerator*>(VQ::Interface<InstanceDomGeneratorInterface>::Get());
            ASSERT_NE(m_generator, nullptr);
        }
        // Each call starts from a new document, because the generator expects an empty output.
        std::string InstanceDom(const Instance& instance) const
        {
            PrefabDom dom;
            m_generator->GetInstanceDomFromTemplate(dom, instance);
            return dom.IsNull() ? std::string("null") : WriteJson(dom);
        }
        // Gives the JSON text at a pointer, so strings keep their quotes, as in R"("Wheel")". A
        // path that leads nowhere gives "<missing>", which is not valid JSON and so cannot be
        // mistaken for a value.
        std::string Text(const std::string& json, const char* pointer) const
        {
            PrefabDom dom;
            dom.Parse(json.c_str());
            const rapidjson::Value* value = rapidjson::Pointer(pointer).Get(dom);
            return value ? WriteJson(*value) : std::string("<missing>");
        }

        InstanceDomGenerator* m_generator = nullptr;
    };

    TEST_F(InstanceDomGeneratorTest, WithTheRootFocusedANestedInstanceIsReadFromTheRootTemplate)
    {
        EXPECT_EQ(InstanceDom(*m_car), TemplateText("Street.prefab", "/Instances/Instance_[7]"));
        EXPECT_EQ(Text(InstanceDom(*m_car), "/ContainerEntity/Name"), R"("Parked car")");
        EXPECT_EQ(InstanceDom(*m_street), TemplateText("Street.prefab", ""));
    }

    TEST_F(InstanceDomGeneratorTest, WithANestedInstanceFocusedItsOwnTemplateShowsThroughEverywhere)
    {
        m_focus.m_focused = m_car;
        // The car itself: its own template, under the container its highest ancestor holds.
        const std::string car = InstanceDom(*m_car);
        // Read from Car.prefab this entity is "Wheel"; the street's template calls it "Spare", so
        // the name shows which template was used.
        EXPECT_EQ(Text(car, "/Entities/Entity_[2]/Name"), R"("Wheel")");
        EXPECT_EQ(Text(car, "/ContainerEntity/Name"), R"("Parked car")");
        EXPECT_EQ(Text(car, "/Instances/Instance_[3]/ContainerEntity/Name"), R"("Headlight")");

        // The root: its template with the focused car's template put in at the car's place.
        const std::string street = InstanceDom(*m_street);
        EXPECT_EQ(Text(street, "/ContainerEntity/Name"), R"("Street")");
        EXPECT_EQ(Text(street, "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Wheel")");
        EXPECT_EQ(Text(street, "/Instances/Instance_[7]/ContainerEntity/Name"), R"("Parked car")");

        // Below the focus: the focused template at the lamp's place.
        EXPECT_EQ(InstanceDom(*m_lamp), TemplateText("Car.prefab", "/Instances/Instance_[3]"));
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(InstanceDomGeneratorTest, ContainerEntitiesComeFromTheHighestAncestorThatHoldsOne)
    {
        struct Case
        {
            Instance* instance;
            const char* name;
        };
        // The street has no ancestor and answers for itself; "Parked car" is the name the street's
        // template gives the car.
        for (const Case& c : { Case{ m_street.get(), R"("Street")" }, Case{ m_car, R"("Parked car")" }, Case{ m_lamp, R"("Headlight")" } })
        {
            PrefabDom container;
            m_generator->GenerateContainerEntityDomFromHighestAncestorOrSelf(container, *c.instance);
            ASSERT_TRUE(container.IsObject());
            EXPECT_EQ(WriteJson(container["Name"]), c.name);
        }
    }

    TEST_F(InstanceDomGeneratorTest, EntityDomsFollowTheFocusAndAMissingAliasLeavesNull)
    {
        PrefabDom wheel;
        m_generator->GetEntityDomFromTemplate(wheel, m_car->GetEntity("Entity_[2]")->get());
        ASSERT_TRUE(wheel.IsObject());
        EXPECT_EQ(WriteJson(wheel["Name"]), R"("Spare")");

        m_focus.m_focused = m_car;
        PrefabDom focusedWheel;
        m_generator->GetEntityDomFromTemplate(focusedWheel, m_car->GetEntity("Entity_[2]")->get());
        EXPECT_EQ(WriteJson(focusedWheel["Name"]), R"("Wheel")");
        PrefabDom focusedContainer;
        // The container is the exception: the car is focused, yet its name still comes from the
        // street's template.
        m_generator->GetEntityDomFromTemplate(focusedContainer, m_car->GetContainerEntity()->get());
        EXPECT_EQ(WriteJson(focusedContainer["Name"]), R"("Parked car")");

        // An entity added live and never stored is in no template.
        auto added = std::make_unique<VQ::Entity>("Added");
        // Taken before the move, since the pointer is handed to the car; the lookup below needs
        // the live object.
        VQ::Entity& addedRef = *added;
        ASSERT_TRUE(m_car->AddEntity(std::move(added), "Entity_[8]"));
        m_trace.Clear();
        PrefabDom missing;
        m_generator->GetEntityDomFromTemplate(missing, addedRef);
        EXPECT_TRUE(missing.IsNull());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: InstanceDomGenerator::GetEntityDomFromTemplate - The entity DOM cannot "
                                                                "be found in the template DOM. Output DOM will be null." });
    }

    TEST_F(InstanceDomGeneratorTest, AFilledOutputIsReportedAndStillReplaced)
    {
        PrefabDom dom;
        // An object without members is still not null, which is enough to raise the assert.
        dom.SetObject();
        m_generator->GetInstanceDomFromTemplate(dom, *m_lamp);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "GetInstanceDomFromTemplate must be called with an empty instance to generate into." });
        EXPECT_EQ(WriteJson(dom), TemplateText("Street.prefab", "/Instances/Instance_[7]/Instances/Instance_[3]"));

        // Without any focus the output stays null and one assert is raised, even though the lamp
        // is in the street's template.
        m_focus.m_focused = nullptr;
        m_trace.Clear();
        PrefabDom unfocused;
        m_generator->GetInstanceDomFromTemplate(unfocused, *m_lamp);
        EXPECT_TRUE(unfocused.IsNull());
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    //! Names the editor's entity context, as the editor entity context component does.
    class EditorContextName : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        EditorContextName() { BusConnect(); }
        ~EditorContextName() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextId; }

        VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateString("{6B1A37F2-9C0D-4E8B-A4D5-2F7E91C3B860}");
    };

    // A second prefab system component deactivated while the first is active, whether it never was activated or
    // its activation was refused, leaves the first one's services as they were: its DOM generator still asks the
    // focus of the editor's entity context.
    TEST_F(InstanceDomGeneratorTest, ASecondSystemComponentStoppedLeavesTheActiveOnesGeneratorAlone)
    {
        EditorContextName context;
        // Restarted so that activation happens with the context name already available; the
        // generator is fetched again because the restart may replace it.
        m_system.Deactivate();
        m_system.Activate();
        m_generator = static_cast<InstanceDomGenerator*>(VQ::Interface<InstanceDomGeneratorInterface>::Get());
        ASSERT_NE(m_generator, nullptr);
        for (const bool activated : { false, true })
        {
            SCOPED_TRACE(activated ? "its activation refused" : "never activated");
            {
                // Destroyed at the end of this scope, so the checks run after both its Deactivate
                // and its destructor.
                PrefabSystemComponent second;
                if (activated)
                {
                    second.Activate();
                }
                second.Deactivate();
            }
            EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), &m_system);
            EXPECT_EQ(VQ::Interface<InstanceDomGeneratorInterface>::Get(), m_generator);
            // Emptied so that the list holds just the question asked by the InstanceDom call
            // below.
            m_focus.m_askedContexts.clear();
            EXPECT_EQ(InstanceDom(*m_car), TemplateText("Street.prefab", "/Instances/Instance_[7]"));
            EXPECT_EQ(m_focus.m_askedContexts, std::vector<VQ::Uuid>{ context.m_contextId });
        }
    }
} // namespace

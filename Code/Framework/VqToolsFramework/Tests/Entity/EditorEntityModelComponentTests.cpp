// The editor entity model component: the model lives exactly while the
// component is active, one component excludes a second, and scripts reach the
// entries through the two reflected buses and the start-status constants.

#include "EditorEntityModelTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityModelComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

#include <Common/NameDictionaryScope.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <algorithm>

namespace VqTest
{
    using VqToolsFramework::Components::EditorEntityModelComponent;

    //! The world without a model of its own: the component makes it.
    class EditorEntityModelComponentTest : public EditorEntityModelTestWorld
    {
    protected:
        void SetUp() override
        {
            EditorEntityModelTestWorld::SetUp();
            m_model.reset();
        }
        void TearDown() override
        {
            m_component.Deactivate();
            EditorEntityModelTestWorld::TearDown();
        }
        bool RootAnswers()
        {
            return VqToolsFramework::EditorEntityInfoRequestBus::HasHandlers(VQ::EntityId());
        }

        EditorEntityModelComponent m_component;
    };

    TEST_F(EditorEntityModelComponentTest, TheModelExistsExactlyWhileTheComponentIsActive)
    {
        EXPECT_EQ(m_component.GetModel(), nullptr);
        EXPECT_FALSE(RootAnswers());
        m_component.Activate();
        ASSERT_NE(m_component.GetModel(), nullptr);
        EXPECT_TRUE(RootAnswers());

        AddAll({ { 1, 0 } });
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 }));
        m_component.Deactivate();
        EXPECT_EQ(m_component.GetModel(), nullptr);
        EXPECT_FALSE(RootAnswers());
        EXPECT_EQ(ChildrenOf(1), Ids({})) << "no entry answers once the model is gone";

        m_component.Activate();
        EXPECT_TRUE(ChildrenOf(VQ::EntityId()).empty()) << "a new model starts empty";
    }

    TEST_F(EditorEntityModelComponentTest, ActivationsInEveryOrderKeepTheEntitiesOfAnActiveModel)
    {
        struct Case
        {
            const char* m_name;
            std::vector<const char*> m_calls; // after two entities joined the model
            bool m_kept;
        };
        const Case cases[] = {
            { "activate again", { "activate" }, true },
            { "activate three times", { "activate", "activate" }, true },
            { "deactivate, activate", { "deactivate", "activate" }, false },
            { "deactivate twice, activate", { "deactivate", "deactivate", "activate" }, false },
        };
        VQ::u64 parent = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_component.Deactivate(); // a deactivation without an activation is harmless; later ones start a new model
            m_component.Activate();
            parent += 10;
            AddAll({ { parent, 0 }, { parent + 1, parent } });
            const auto* model = m_component.GetModel();
            for (const char* call : c.m_calls)
            {
                std::string(call) == "activate" ? m_component.Activate() : m_component.Deactivate();
            }
            ASSERT_NE(m_component.GetModel(), nullptr);
            EXPECT_TRUE(RootAnswers());
            EXPECT_EQ(ChildrenOf(VQ::EntityId()), c.m_kept ? Ids({ parent }) : Ids({}));
            EXPECT_EQ(ChildrenOf(parent), c.m_kept ? Ids({ parent + 1 }) : Ids({}));
            if (c.m_kept)
            {
                EXPECT_EQ(m_component.GetModel(), model);
            }
        }
    }

    TEST(EditorEntityModelComponentServices, OneComponentExcludesASecondAndNeedsTheEditorEntityContext)
    {
        std::unique_ptr<VQ::ComponentDescriptor, void (*)(VQ::ComponentDescriptor*)> descriptor(
            EditorEntityModelComponent::CreateDescriptor(), [](VQ::ComponentDescriptor* d) { d->ReleaseDescriptor(); });
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, required;
        descriptor->GetProvidedServices(provided, nullptr);
        descriptor->GetIncompatibleServices(incompatible, nullptr);
        descriptor->GetRequiredServices(required, nullptr);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32("EditorEntityModelService") }));
        EXPECT_EQ(incompatible, provided);
        EXPECT_EQ(required, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32("EditorEntityContextService") }));
    }

    TEST(EditorEntityModelComponentReflection, ScriptsSeeTheTwoBusesAndTheStartStatusConstantsInEditorScope)
    {
        NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        EditorEntityModelComponent::Reflect(&behavior);
        struct Case
        {
            const char* bus;
            std::vector<std::string> events;
        };
        const Case cases[] = {
            { "EditorEntityInfoRequestBus",
                { "GetParent", "GetChildren", "GetChild", "GetChildCount", "GetChildIndex", "GetName", "IsLocked", "IsVisible", "IsHidden",
                    "GetStartStatus" } },
            { "EditorEntityAPIBus", { "SetName", "SetParent", "SetLockState", "SetVisibilityState", "SetStartStatus" } },
        };
        for (const Case& c : cases)
        {
            VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(c.bus);
            ASSERT_NE(bus, nullptr) << c.bus;
            std::vector<std::string> events;
            for (const auto& [name, sender] : bus->m_events)
            {
                events.push_back(name.c_str());
            }
            std::vector<std::string> expected = c.events;
            std::sort(events.begin(), events.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(events, expected) << c.bus;
            EXPECT_FALSE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher)) << c.bus;
            EXPECT_TRUE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation)) << c.bus;
        }
        struct Constant
        {
            const char* name;
            int value;
        };
        for (const Constant& c : { Constant{ "EditorEntityStartStatus_StartActive", 0 }, Constant{ "EditorEntityStartStatus_StartInactive", 1 },
                 Constant{ "EditorEntityStartStatus_EditorOnly", 2 } })
        {
            VQ::BehaviorProperty* property = behavior.FindPropertyByReflectedName(c.name);
            ASSERT_NE(property, nullptr) << c.name;
            EXPECT_EQ(property->m_setter, nullptr) << c.name;
            ASSERT_NE(property->m_getter, nullptr) << c.name;
            int value = -1;
            VQ::BehaviorArgument result;
            result.Set(VQ::Internal::DescribeBehaviorParameter<int>());
            result.m_value = &value;
            ASSERT_TRUE(property->m_getter->Call(VQStd::span<VQ::BehaviorArgument>(), &result)) << c.name;
            EXPECT_EQ(value, c.value) << c.name;
            EXPECT_FALSE(VQ::Internal::IsInScope(property->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher)) << c.name;
        }
    }

    TEST_F(EditorEntityModelComponentTest, AScriptThatSetsTheEditorOnlyStatusMakesTheEntityEditorOnly)
    {
        struct EditorOnlyFlag : VqToolsFramework::EditorOnlyEntityComponentRequestBus::Handler
        {
            bool IsEditorOnlyEntity() override { return m_editorOnly; }
            void SetIsEditorOnlyEntity(bool editorOnly) override { m_editorOnly = editorOnly; }
            bool m_editorOnly = false;
        } flag;
        flag.BusConnect(VQ::EntityId(1));
        m_component.Activate();
        AddAll({ { 1, 0 } });

        NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        EditorEntityModelComponent::Reflect(&behavior);
        int editorOnly = -1;
        {
            VQ::BehaviorArgument result;
            result.Set(VQ::Internal::DescribeBehaviorParameter<int>());
            result.m_value = &editorOnly;
            ASSERT_TRUE(behavior.FindPropertyByReflectedName("EditorEntityStartStatus_EditorOnly")->m_getter->Call(
                VQStd::span<VQ::BehaviorArgument>(), &result));
        }
        VQ::EntityId id(1);
        VQ::BehaviorArgument arguments[2];
        arguments[0].Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
        arguments[0].m_value = &id;
        arguments[1].Set(VQ::Internal::DescribeBehaviorParameter<int>());
        arguments[1].m_value = &editorOnly;
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("EditorEntityAPIBus");
        ASSERT_NE(bus, nullptr);
        ASSERT_TRUE(bus->m_events.at("SetStartStatus").m_event->Call(VQStd::span<VQ::BehaviorArgument>(arguments, 2), nullptr));
        EXPECT_TRUE(flag.m_editorOnly);
        flag.BusDisconnect();
    }
} // namespace VqTest

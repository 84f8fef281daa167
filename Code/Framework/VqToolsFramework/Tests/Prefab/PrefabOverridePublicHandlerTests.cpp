/*
 * Checks that overrides on entities of nested prefabs are found, reverted and applied relative to
 * the prefab that has the focus. The fixture puts patches into the link between the street and the
 * car, and the handler turns an entity or component into a link id and a path below that link.
 * Reverting drops patches from the link, while applying moves them one level down, into the car's
 * template or into the car's link to the lamp. Tests move the focus through m_focus.m_focused and
 * read results from template text, the undo host and the recorded warnings.
 */
#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicHandler.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <Editor/UndoTestHost.h>

#include <VqCore/RTTI/BehaviorContext.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // The nesting behind the paths: the car is Instance_[7] of the street, the lamp is
    // Instance_[3] of the car, the wheel is Entity_[2] of the car and the bulb is Entity_[1] of
    // the lamp.
    class PrefabOverridePublicHandlerTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_handler = std::make_unique<PrefabOverridePublicHandler>();
            // The street's link: an edit of the wheel's name and of its reference component.
            m_system.FindLink(m_car->GetLinkId())->get().SetLinkPatches(VqTest::ParsePrefabDom(R"([
                {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"},
                {"op":"replace","path":"/Entities/Entity_[2]/Components/Reference/Value","value":5},
                {"op":"add","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Components/Reference","value":{}}])"));
            // The patches above change only the link's data. A component id is resolved through
            // the live entity, so the wheel and the bulb each need a real component as well.
            auto* wheelReference = new VqTest::ReferenceComponent();
            m_car->GetEntity("Entity_[2]")->get().AddComponent(wheelReference);
            m_wheelReference = VQ::EntityComponentIdPair(Wheel(), wheelReference->GetId());
            auto* bulbReference = new VqTest::ReferenceComponent();
            m_lamp->GetEntity("Entity_[1]")->get().AddComponent(bulbReference);
            m_bulbReference = VQ::EntityComponentIdPair(Bulb(), bulbReference->GetId());
            // Drops anything logged during set-up, so that tests can compare the list of warnings
            // exactly.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The handler goes first, while the instances and links it works on still exist.
            m_handler.reset();
            PrefabHierarchyFixture::TearDown();
        }
        VQ::EntityId Bulb() const { return m_lamp->GetEntityId("Entity_[1]"); }
        VQ::EntityId Wheel() const { return m_car->GetEntityId("Entity_[2]"); }

        //! The wheel and the bulb take a reference component in their prefabs, and the street's
        //! link edits its value on both, so that the overrides can be written anywhere.
        void OverrideBothReferenceValues()
        {
            // Gives each owning template the value 1. The link patches below are replace
            // operations, which need an existing value to act on.
            rapidjson::Pointer("/Entities/Entity_[2]/Components").Set(m_system.FindTemplateDom(TemplateOf("Car.prefab")),
                VqTest::ParsePrefabDom(R"({"Reference":{"Value":1}})"));
            rapidjson::Pointer("/Entities/Entity_[1]/Components").Set(m_system.FindTemplateDom(TemplateOf("Lamp.prefab")),
                VqTest::ParsePrefabDom(R"({"Reference":{"Value":1}})"));
            // The lamp's link must be updated before the car's: it brings the bulb's component
            // into the car's template, from which the street is then built. In the other order the
            // replace at /Instances/Instance_[3] would find no value in the car.
            m_system.FindLink(m_lamp->GetLinkId())->get().UpdateTarget();
            Link& carLink = m_system.FindLink(m_car->GetLinkId())->get();
            carLink.SetLinkPatches(VqTest::ParsePrefabDom(R"([
                {"op":"replace","path":"/Entities/Entity_[2]/Components/Reference/Value","value":5},
                {"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Components/Reference/Value","value":7}])"));
            // The street now shows 5 on the wheel and 7 on the bulb, while the car and lamp
            // templates still hold 1.
            carLink.UpdateTarget();
        }

        VqTest::UndoTestHost m_host;
        std::unique_ptr<PrefabOverridePublicHandler> m_handler;
        VQ::EntityComponentIdPair m_wheelReference;
        VQ::EntityComponentIdPair m_bulbReference;
    };

    TEST_F(PrefabOverridePublicHandlerTest, OverridesLiveInTheLinkRightBelowTheFocus)
    {
        // The bulb is two levels below the street, yet the link is the car's: the path starts at
        // the car and goes through Instance_[3] to reach the lamp.
        const auto bulb = m_handler->GetEntityPathAndLinkIdFromFocusedPrefab(Bulb());
        EXPECT_EQ(bulb.first.ToString(), "/Instances/Instance_[3]/Entities/Entity_[1]");
        EXPECT_EQ(bulb.second, m_car->GetLinkId());
        const auto component = m_handler->GetComponentPathAndLinkIdFromFocusedPrefab(m_wheelReference);
        EXPECT_EQ(component.first.ToString(), "/Entities/Entity_[2]/Components/Reference");

        EXPECT_EQ(m_handler->GetEntityOverrideType(Wheel()), OverrideType::EditEntity);
        EXPECT_TRUE(m_handler->AreOverridesPresent(Wheel()));
        // The extra path is relative to the entity: /Name below /Entities/Entity_[2] is exactly
        // where the first patch sits, and no patch sits at /Other.
        EXPECT_TRUE(m_handler->AreOverridesPresent(Wheel(), "/Name"));
        EXPECT_FALSE(m_handler->AreOverridesPresent(Wheel(), "/Other"));
        // The patch decides the type. The wheel has a replace below its component, at
        // Reference/Value, so the component counts as edited; the bulb has an add at Reference
        // itself, so the component counts as added.
        EXPECT_EQ(m_handler->GetComponentOverrideType(m_wheelReference), OverrideType::EditComponent);
        EXPECT_EQ(m_handler->GetComponentOverrideType(m_bulbReference), OverrideType::AddComponent);
        EXPECT_TRUE(m_handler->AreComponentOverridesPresent(m_bulbReference));
        EXPECT_EQ(m_handler->GetEntityOverrideType(Bulb()), OverrideType::EditEntity) << "an override below the entity edits it";
    }

    TEST_F(PrefabOverridePublicHandlerTest, EntitiesOfTheFocusedPrefabCarryNoOverrides)
    {
        EXPECT_FALSE(m_handler->AreOverridesPresent(m_street->GetContainerEntityId()));
        // With the focus on the car, the wheel belongs to the focused prefab itself. The street's
        // patches still exist but lie above the focus, so they no longer count and the link id is
        // invalid.
        m_focus.m_focused = m_car;
        EXPECT_FALSE(m_handler->AreOverridesPresent(Wheel()));
        EXPECT_FALSE(m_handler->GetEntityOverrideType(Wheel()).has_value());
        EXPECT_FALSE(m_handler->AreComponentOverridesPresent(m_wheelReference));
        EXPECT_EQ(m_handler->GetEntityPathAndLinkIdFromFocusedPrefab(Wheel()).second, InvalidLinkId);
        // The lamp, now right below the focus, answers from its own link, which edits only its container.
        EXPECT_FALSE(m_handler->AreOverridesPresent(Bulb()));
        EXPECT_TRUE(m_handler->AreOverridesPresent(m_lamp->GetContainerEntityId()));

        // Without a focused prefab there is no link to start from, and the answer has to be a
        // plain no.
        m_focus.m_focused = nullptr;
        EXPECT_FALSE(m_handler->AreOverridesPresent(Bulb()));
    }

    TEST_F(PrefabOverridePublicHandlerTest, UnknownEntitiesAndComponentsAreReported)
    {
        // A known entity with a component id it does not have, then an entity id that was never
        // registered. Each call must log exactly one warning, in this order.
        EXPECT_FALSE(m_handler->GetComponentOverrideType(VQ::EntityComponentIdPair(Wheel(), 987654)).has_value());
        EXPECT_FALSE(m_handler->AreComponentOverridesPresent(VQ::EntityComponentIdPair(VQ::Entity::MakeId(), 1)));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
            "PrefabOverridePublicHandler: FindComponent failed - could not find component pointer from componentId provided.",
            "PrefabOverridePublicHandler: FindEntity failed - could not find entity pointer from entityId provided." }));
        // Reachable through the bus as well.
        bool present = false;
        // Default arguments do not apply through a member function pointer, so the empty path is
        // passed explicitly. The result starts as false, so it can turn true only if a handler
        // answers.
        PrefabOverridePublicRequestBus::BroadcastResult(present, &PrefabOverridePublicInterface::AreOverridesPresent, Wheel(), "");
        EXPECT_TRUE(present);
    }
    TEST_F(PrefabOverridePublicHandlerTest, APendingComponentIsFoundAndLocatedToo)
    {
        // Created first and released last, so that the descriptor outlives the component it
        // describes.
        VQ::ComponentDescriptor* descriptor = VqToolsFramework::Components::EditorPendingCompositionComponent::CreateDescriptor();
        VQ::Entity& bulb = m_lamp->GetEntity("Entity_[1]")->get();
        // Held the way the editor holds a component it cannot add yet; the entity's start hands it the entity.
        auto* held = new VqToolsFramework::Components::TransformComponent();
        // This identifier becomes the last element of the component's path, as the
        // /Components/Held expected below shows.
        held->SetSerializedIdentifier("Held");
        auto* pending = new VqToolsFramework::Components::EditorPendingCompositionComponent();
        // The held component never joins the bulb directly, so a search of the entity's own
        // components alone would miss it.
        pending->AddPendingComponent(held);
        ASSERT_TRUE(bulb.AddComponent(pending));
        // Has to run before the held component's id is used; the assertion that follows makes sure
        // the id is valid by then.
        pending->Init();
        ASSERT_NE(held->GetId(), VQ::InvalidComponentId);

        const auto location = m_handler->GetComponentPathAndLinkIdFromFocusedPrefab(VQ::EntityComponentIdPair(bulb.GetId(), held->GetId()));
        EXPECT_EQ(location.first.ToString(), "/Instances/Instance_[3]/Entities/Entity_[1]/Components/Held");
        EXPECT_EQ(location.second, m_car->GetLinkId());
        EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
        ASSERT_TRUE(bulb.RemoveComponent(pending));
        // Taking the component off the entity hands ownership back to the test, which must then
        // delete it.
        delete pending;
        descriptor->ReleaseDescriptor();
    }

    TEST_F(PrefabOverridePublicHandlerTest, RevertingAPathOrAComponentThrowsAwayOnlyThoseOverrides)
    {
        // The wheel starts with two patches, on its name and on its component's value. This
        // removes the first and the component revert below removes the second, after which a
        // repeated revert returns false.
        EXPECT_TRUE(m_handler->RevertOverrides(Wheel(), "/Name"));
        EXPECT_FALSE(m_handler->AreOverridesPresent(Wheel(), "/Name"));
        EXPECT_TRUE(m_handler->AreOverridesPresent(Wheel())) << "the component's override stays";
        EXPECT_TRUE(m_handler->RevertComponentOverrides(m_wheelReference));
        EXPECT_FALSE(m_handler->AreOverridesPresent(Wheel()));
        EXPECT_FALSE(m_handler->RevertComponentOverrides(m_wheelReference));

        // An empty path reverts the whole entity.
        EXPECT_TRUE(m_handler->RevertOverrides(Bulb()));
        EXPECT_FALSE(m_handler->AreOverridesPresent(Bulb()));

        // Cleared so that the check below sees only the warnings of the next call.
        m_trace.Clear();
        EXPECT_FALSE(m_handler->RevertOverrides(m_street->GetContainerEntityId()));
        EXPECT_TRUE(m_trace.Warnings().empty()) << "an entity of the focused prefab is not looked up in any link";
        // The three are the wheel's name, the wheel's component and the bulb. The two calls that
        // returned false must not leave an empty undo step behind.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 3u) << "one undo step per revert that did something";
    }

    TEST_F(PrefabOverridePublicHandlerTest, ApplyingPushesComponentOverridesOneLevelTowardsTheOwningPrefab)
    {
        OverrideBothReferenceValues();
        ASSERT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Components/Reference/Value"), "5");

        // The wheel's prefab sits right below the focus: the value goes into it.
        ASSERT_TRUE(m_handler->ApplyComponentOverrides(m_wheelReference));
        // The car's value goes from 1 to 5 and the link's patch disappears. The street still reads
        // 5, now inherited from the car instead of overridden.
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Components/Reference/Value"), "5");
        EXPECT_FALSE(m_handler->AreComponentOverridesPresent(m_wheelReference));
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Components/Reference/Value"), "5");

        // The bulb is two levels down: its override moves into the car's link to the lamp.
        ASSERT_TRUE(m_handler->ApplyComponentOverrides(m_bulbReference));
        EXPECT_FALSE(m_handler->AreComponentOverridesPresent(m_bulbReference));
        EXPECT_TRUE(m_system.FindLink(m_lamp->GetLinkId())->get().GetOverridePatchAtExactPath(
            VQ::Dom::Path("/Entities/Entity_[1]/Components/Reference/Value")).has_value());
        // The car's composed text reads 7 because its link to the lamp now carries the patch,
        // while the lamp's own template keeps 1, so other users of the lamp are not affected.
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Components/Reference/Value"), "7");
        EXPECT_EQ(TemplateText("Lamp.prefab", "/Entities/Entity_[1]/Components/Reference/Value"), "1");

        // Takes back only the last apply, the bulb's: the car reads 1 again and the street's
        // override returns. The wheel's apply stands, which is why applying it again finds
        // nothing.
        m_host.Undo();
        EXPECT_TRUE(m_handler->AreComponentOverridesPresent(m_bulbReference));
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Components/Reference/Value"), "1");

        EXPECT_FALSE(m_handler->ApplyComponentOverrides(m_wheelReference)) << "nothing left to apply";
        m_focus.m_focused = m_car;
        EXPECT_FALSE(m_handler->ApplyComponentOverrides(m_wheelReference)) << "the owning prefab is the focused one";
        EXPECT_FALSE(m_handler->ApplyComponentOverrides(VQ::EntityComponentIdPair(Wheel(), 987654)));
    }

    TEST_F(PrefabOverridePublicHandlerTest, ScriptsCanAskAndRevertButNotApply)
    {
        VQ::BehaviorContext behavior;
        PrefabOverridePublicHandler::Reflect(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("PrefabOverridePublicRequestBus");
        ASSERT_NE(bus, nullptr);
        for (const char* event : { "AreOverridesPresent", "AreComponentOverridesPresent", "RevertOverrides" })
        {
            EXPECT_EQ(bus->m_events.count(event), 1u) << event;
        }
        // Together with the three names found above, the exact count proves that no other event,
        // such as one that applies overrides, is exposed to scripts.
        EXPECT_EQ(bus->m_events.size(), 3u);

        bool reverted = false;
        // The empty path covers the whole wheel, so the name patch and the component patch both go
        // in one call.
        PrefabOverridePublicRequestBus::BroadcastResult(reverted, &PrefabOverridePublicInterface::RevertOverrides, Wheel(), "");
        EXPECT_TRUE(reverted);
        EXPECT_FALSE(m_handler->AreOverridesPresent(Wheel()));
    }
} // namespace

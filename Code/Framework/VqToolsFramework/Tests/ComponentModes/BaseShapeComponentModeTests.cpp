/*
 * Tests the shape component mode and the viewport edits it switches between: first the ways to
 * change the sub mode (cluster button, wheel, key override, registered action), then the edits'
 * fallbacks, installed functions and undo batches. RecordingEdit and the overlay recorder write
 * into logs, so a test compares whole sequences such as teardown, setup, add. Fixture tests make a
 * BoxMode through Mode, which starts them with an empty edit log; the later tests use a
 * RecordingEdit without a mode. Tests that trigger actions create the managers before registering
 * the actions, and ActiveModes says which pairs are in force.
 */
#include "ComponentMode/ViewportUiRecorder.h"
#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/ComponentModes/BaseShapeComponentMode.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Interface/Interface.h>

#include <QAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using SubMode = ShapeComponentModeRequests::SubMode;
    using ViewportInteraction::MouseEvent;

    // Used both by BoxMode and by ActiveModes, so the enumerated pairs carry the component type of
    // the mode under test.
    const VQ::Uuid BoxType = VQ::Uuid::CreateString("{B0C50000-0000-4000-8000-000000000001}");

    //! Writes what is asked of it into a shared log, with its name.
    class RecordingEdit : public BaseShapeViewportEdit
    {
    public:
        // The log is held by reference and must outlive the edit: a mode being destroyed still
        // writes a teardown line into it.
        RecordingEdit(std::string name, std::vector<std::string>& log)
            : m_name(std::move(name))
            , m_log(log)
        {
        }
        void Setup(const ManipulatorManagerId&) override { m_log.push_back("setup " + m_name); }
        void Teardown() override { m_log.push_back("teardown " + m_name); }
        void UpdateManipulators() override { m_log.push_back("update " + m_name); }
        // Reached through the base's ResetValues, which puts the begin and end editing functions
        // around it.
        void ResetValuesImpl() override { m_log.push_back("reset " + m_name); }
        void AddEntityComponentIdPairImpl(const VQ::EntityComponentIdPair&) override { m_log.push_back("add " + m_name); }

        std::string m_name;
        std::vector<std::string>& m_log;
    };

    //! A concrete shape mode as a shape component would make it.
    class BoxMode : public BaseShapeComponentMode
    {
    public:
        VQ_RTTI(BoxMode, "{B0C50000-0000-4000-8000-0000000000AA}", BaseShapeComponentMode)
        BoxMode(const VQ::EntityComponentIdPair& pair, bool allowTranslationOffset, std::vector<std::string>& log)
            : BaseShapeComponentMode(pair, BoxType, allowTranslationOffset)
        {
            // The slots match the cluster's buttons: slot 0 is the dimensions edit, slot 1 the
            // offset edit, and pressing m_buttonIds[1] selects slot 1.
            m_subModes[0] = std::make_unique<RecordingEdit>("dimensions", log);
            m_subModes[1] = std::make_unique<RecordingEdit>("offset", log);
            // From here on, requests on the shape mode bus that are addressed to this pair reach
            // this mode.
            ShapeComponentModeRequestBus::Handler::BusConnect(pair);
            // Only a mode that allows the offset has a second sub mode to switch to, so only it
            // gets a cluster.
            if (allowTranslationOffset)
            {
                SetupCluster();
            }
            // The starting edit is set up first and given its pair afterwards, the same order that
            // a later switch logs as "setup offset", "add offset".
            m_subModes[0]->Setup(GetMainManipulatorManagerId());
            m_subModes[0]->AddEntityComponentIdPair(pair);
            // Drops the setup and add lines just written. As modes of one test share the log,
            // making a second mode also wipes what the first has written.
            log.clear();
        }
        VQStd::string GetComponentModeName() const override { return "Box Edit Mode"; }
        VQ::Uuid GetComponentModeType() const override { return RTTI_Type(); }
        using BaseShapeComponentMode::m_buttonIds;
        using BaseShapeComponentMode::PopulateActionsImpl;
    };

    // Modes refer to m_log and call the overlay when they are destroyed. Tests keep them as locals
    // of the test body, which are gone before these members are.
    class ShapeModeTest : public VqTest::EditorTest
    {
    protected:
        // The component id is fixed at 11, so modes differ by entity alone, and a pair listed in
        // ActiveModes needs the same 11 to match.
        std::unique_ptr<BoxMode> Mode(bool allowTranslationOffset, VQ::u64 entity = 1)
        {
            return std::make_unique<BoxMode>(VQ::EntityComponentIdPair(VQ::EntityId(entity), 11), allowTranslationOffset, m_log);
        }
        static ViewportInteraction::MouseInteractionEvent Mouse(MouseEvent event, bool ctrl)
        {
            ViewportInteraction::MouseInteractionEvent interaction;
            interaction.m_mouseEvent = event;
            // Sets the modifier bits for a held Ctrl key, or none.
            interaction.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = ctrl ? 4u : 0u;
            // Only a wheel event carries a turn; other events keep a delta of zero.
            interaction.m_wheelDelta = event == MouseEvent::Wheel ? -120.0f : 0.0f;
            return interaction;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ViewportUiRecorder m_overlay;
        std::vector<std::string> m_log;
    };

    TEST_F(ShapeModeTest, TheClusterButtonsSwitchSubModesAndTheClusterGoesWithTheMode)
    {
        auto mode = Mode(true);
        // The cluster itself took id 1 from the recorder, so its buttons are 2 and 3.
        EXPECT_EQ(m_overlay.m_clusterLog, (std::vector<std::string>{ "button 2 :/stylesheet/img/UI20/toolbar/Scale.svg",
                                              "tooltip 2 Switch to dimensions mode (1)", "button 3 :/stylesheet/img/UI20/toolbar/Move.svg",
                                              "tooltip 3 Switch to translation offset mode (2)" }));
        m_overlay.m_clusterLog.clear();

        m_overlay.m_clusterPressed.Signal(mode->m_buttonIds[1]);
        EXPECT_EQ(mode->GetShapeSubMode(), SubMode::TranslationOffset);
        // The old edit is torn down before the new one is set up, so the two are not in force at
        // the same time.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "teardown dimensions", "setup offset", "add offset" }));
        // The overlay first clears the highlight of cluster 1 and then marks button 3, the offset
        // button.
        EXPECT_EQ(m_overlay.m_clusterLog, (std::vector<std::string>{ "clear 1", "active 1 3" }));
        m_overlay.m_clusterPressed.Signal(ViewportUi::ButtonId(99));
        EXPECT_EQ(mode->GetShapeSubMode(), SubMode::TranslationOffset) << "another button is ignored";

        m_log.clear();
        m_overlay.m_clusterLog.clear();
        mode.reset();
        // Only the edit in force is torn down; the dimensions edit already was when the sub mode
        // changed.
        EXPECT_EQ(m_log, std::vector<std::string>{ "teardown offset" });
        EXPECT_EQ(m_overlay.m_clusterLog, std::vector<std::string>{ "remove 1" });
    }

    TEST_F(ShapeModeTest, CtrlAndTheWheelToggleTheSubModeOnlyWhenTheOffsetIsAllowed)
    {
        struct Case
        {
            bool allow;
            MouseEvent event;
            bool ctrl;
            bool consumed;
        };
        // The first case meets all three conditions: offset allowed, wheel event, Ctrl held. The
        // other three each break exactly one, and the event must then be left unconsumed.
        const Case cases[] = {
            { true, MouseEvent::Wheel, true, true },
            { true, MouseEvent::Wheel, false, false },
            { true, MouseEvent::Down, true, false },
            { false, MouseEvent::Wheel, true, false },
        };
        for (const Case& c : cases)
        {
            // Every case gets a new mode, which starts in Dimensions, so an ignored event has to
            // leave it there.
            auto mode = Mode(c.allow);
            EXPECT_EQ(mode->HandleMouseInteraction(Mouse(c.event, c.ctrl)), c.consumed) << c.allow << c.ctrl;
            EXPECT_EQ(mode->GetShapeSubMode(), c.consumed ? SubMode::TranslationOffset : SubMode::Dimensions);
        }
        auto mode = Mode(true);
        // Both turns go in the same direction, so the way back shows a toggle and not a choice
        // made by wheel direction.
        mode->HandleMouseInteraction(Mouse(MouseEvent::Wheel, true));
        EXPECT_TRUE(mode->HandleMouseInteraction(Mouse(MouseEvent::Wheel, true)));
        EXPECT_EQ(mode->GetShapeSubMode(), SubMode::Dimensions) << "and back again";
    }

    TEST_F(ShapeModeTest, KeyOverridesSwitchAndResetOnlyWhenTheOffsetIsAllowed)
    {
        EXPECT_TRUE(Mode(false)->PopulateActionsImpl().empty());
        m_overlay.m_clusterLog.clear();
        // Made and destroyed at once: with the offset not allowed no cluster was set up, so the
        // destructor must not ask for one to be removed.
        Mode(false).reset();
        EXPECT_TRUE(m_overlay.m_clusterLog.empty()) << "no cluster to remove";

        auto mode = Mode(true);
        const VQStd::vector<ActionOverride> actions = mode->PopulateActionsImpl();
        // The overrides are picked by index below: 1 switches to the offset and 2 resets, so their
        // order is part of what is checked.
        ASSERT_EQ(actions.size(), 3u);
        EXPECT_EQ(actions[0].m_uri, VQ::Crc32(0xB425EF09));
        EXPECT_EQ(actions[1].m_keySequence, QKeySequence(Qt::Key_2));
        EXPECT_EQ(actions[2].m_title, "Reset Current Mode");
        EXPECT_EQ(actions[2].m_entityComponentIdPair, VQ::EntityComponentIdPair(VQ::EntityId(1), 11));
        actions[1].m_callback();
        EXPECT_EQ(mode->GetShapeSubMode(), SubMode::TranslationOffset);
        m_log.clear();
        actions[2].m_callback();
        // The reset goes to the edit in force, the offset one here, and its manipulators are
        // updated afterwards, when the reset values are in place.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "reset offset", "update offset" }));

        // 7 names no sub mode: the request asserts with that number and the current sub mode stays
        // as it was.
        mode->SetShapeSubMode(static_cast<SubMode>(7));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Submode not found:7" });
        EXPECT_EQ(mode->GetShapeSubMode(), SubMode::TranslationOffset);
    }

    //! Answers which pairs are in component mode.
    class ActiveModes : public ComponentModeCollectionInterface
    {
    public:
        // Registered for as long as it lives, so code that asks the interface for active
        // components is answered from m_pairs.
        ActiveModes() { VQ::Interface<ComponentModeCollectionInterface>::Register(this); }
        ~ActiveModes() override { VQ::Interface<ComponentModeCollectionInterface>::Unregister(this); }
        VQStd::vector<VQ::Uuid> GetComponentTypes() const override { return {}; }
        void EnumerateActiveComponents(const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& callback) const override
        {
            // Reports each listed pair whether or not a mode exists for it, which lets a test name
            // a pair that nobody answers for.
            for (const VQ::EntityComponentIdPair& pair : m_pairs)
            {
                callback(pair, BoxType);
            }
        }
        std::vector<VQ::EntityComponentIdPair> m_pairs;
    };

    TEST_F(ShapeModeTest, TheRegisteredActionsReachEveryShapeModeInForce)
    {
        // The managers come before RegisterActions, which looks the action manager up and
        // registers nothing when there is none.
        ActionManager actions;
        HotKeyManager hotKeys;
        ASSERT_TRUE(actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main Window" }).IsSuccess());
        // The short name goes into both the identifiers and the visible text: "box" gives
        // "zeno.action.boxComponentMode" and, capitalized, the category "Box Component Mode".
        BaseShapeComponentMode::RegisterActions("box");
        const char* offsetAction = "zeno.action.boxComponentMode.setTranslationOffsetSubMode";
        EXPECT_EQ(actions.GetActionCategory("zeno.action.boxComponentMode.resetCurrentMode").GetValue(), "Box Component Mode");
        EXPECT_EQ(actions.GetActionName(offsetAction).GetValue(), "Set Translation Offset Mode");
        EXPECT_EQ(VQ::Interface<ActionManagerInternalInterface>::Get()->GetAction(offsetAction)->shortcut(), QKeySequence("2"));

        auto first = Mode(true, 1);
        auto second = Mode(true, 2);
        ActiveModes active;
        // Entities 1 and 2 have modes and entity 3 has none. One trigger must switch both modes
        // and get past the third pair without an assert.
        active.m_pairs = { VQ::EntityComponentIdPair(VQ::EntityId(1), 11), VQ::EntityComponentIdPair(VQ::EntityId(2), 11),
                           VQ::EntityComponentIdPair(VQ::EntityId(3), 11) };
        EXPECT_TRUE(actions.TriggerAction(offsetAction).IsSuccess());
        EXPECT_EQ(first->GetShapeSubMode(), SubMode::TranslationOffset);
        EXPECT_EQ(second->GetShapeSubMode(), SubMode::TranslationOffset);
        EXPECT_TRUE(m_trace.Asserts().empty()) << "a pair without a shape mode is passed over";
    }

    TEST_F(ShapeModeTest, AModeWithoutTheOffsetNeverEntersTheOffsetSubMode)
    {
        ActionManager actions;
        HotKeyManager hotKeys;
        ASSERT_TRUE(actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main Window" }).IsSuccess());
        BaseShapeComponentMode::RegisterActions("box");
        ActiveModes active;
        active.m_pairs = { VQ::EntityComponentIdPair(VQ::EntityId(1), 11), VQ::EntityComponentIdPair(VQ::EntityId(2), 11) };
        // The two modes differ only in whether the offset is allowed, and both are listed as
        // active, so the action is offered to each.
        auto fixed = Mode(false, 1);
        auto movable = Mode(true, 2);
        m_log.clear();
        m_overlay.m_clusterLog.clear();

        // The hot key reaches every box mode in force, also the one that offers no offset.
        EXPECT_TRUE(actions.TriggerAction("zeno.action.boxComponentMode.setTranslationOffsetSubMode").IsSuccess());
        EXPECT_EQ(movable->GetShapeSubMode(), SubMode::TranslationOffset);
        EXPECT_EQ(fixed->GetShapeSubMode(), SubMode::Dimensions);
        // Both modes write to the same log, so a switch in the fixed mode would show up as further
        // lines.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "teardown dimensions", "setup offset", "add offset" })) << "only the movable mode switched";

        m_log.clear();
        // Asking the mode directly is refused as well, so the refusal does not depend on the way
        // the request arrives. Unlike an unknown sub mode, it leaves no edit touched and the mode
        // in Dimensions.
        fixed->SetShapeSubMode(SubMode::TranslationOffset);
        EXPECT_EQ(fixed->GetShapeSubMode(), SubMode::Dimensions);
        EXPECT_TRUE(m_log.empty());
        // Had the refused switch changed the stored sub mode, destruction would tear down the
        // offset edit, which was never set up, and leave the dimensions edit standing.
        fixed.reset();
        EXPECT_EQ(m_log, std::vector<std::string>{ "teardown dimensions" }) << "the edit that was set up is the one torn down";
    }

    TEST_F(ShapeModeTest, TheActionsBelongToTheModesContextModeAndSitInTheEditMenu)
    {
        ActionManager actions;
        HotKeyManager hotKeys;
        MenuManager menus(nullptr);
        const char* context = "zeno.context.editor.mainwindow";
        ASSERT_TRUE(actions.RegisterActionContext(context, { "Main Window" }).IsSuccess());
        // The context mode's identifier is the prefix followed by the name that BindActionsToModes
        // receives, here "BoxMode". It is registered before the binding refers to it.
        ASSERT_TRUE(actions.RegisterActionContextMode(context, "zeno.context.mode.BoxMode").IsSuccess());
        MenuProperties editMenu;
        editMenu.m_name = "Edit";
        ASSERT_TRUE(menus.RegisterMenu("zeno.menu.editor.edit", editMenu).IsSuccess());

        // The actions are registered first, because binding them to a mode and placing them in the
        // menu both refer to them by identifier.
        BaseShapeComponentMode::RegisterActions("box");
        BaseShapeComponentMode::BindActionsToModes("box", "BoxMode");
        BaseShapeComponentMode::BindActionsToMenus("box");

        const std::vector<std::string> ids{ "zeno.action.boxComponentMode.setDimensionsSubMode",
            "zeno.action.boxComponentMode.setTranslationOffsetSubMode", "zeno.action.boxComponentMode.resetCurrentMode" };
        // Answers false both for an inactive action and for a failed query. The final loop expects
        // true, which also proves that the queries for these identifiers succeed.
        const auto active = [&actions](const std::string& id)
        {
            const auto result = actions.IsActionActiveInCurrentMode(id.c_str());
            return result.IsSuccess() && result.GetValue();
        };
        // The keys run on from 6000 in the order of ids: 6000 for dimensions, 6001 for the offset
        // and 6002 for the reset.
        int sortKey = 6000;
        for (const std::string& id : ids)
        {
            EXPECT_FALSE(active(id)) << id << " outside the box mode";
            const auto key = menus.GetSortKeyOfActionInMenu("zeno.menu.editor.edit", id.c_str());
            ASSERT_TRUE(key.IsSuccess()) << id;
            EXPECT_EQ(key.GetValue(), sortKey++);
        }
        // Only the active context mode changes here, so it alone makes the three actions active.
        ASSERT_TRUE(actions.SetActiveActionContextMode(context, "zeno.context.mode.BoxMode").IsSuccess());
        for (const std::string& id : ids)
        {
            EXPECT_TRUE(active(id)) << id;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // No manager is created in this test, so each call asserts once, naming the interface it could
    // not get, and returns without registering or placing anything.
    TEST(BaseShapeComponentMode, WithoutManagersTheBindingsAreReportedAndSkipped)
    {
        VqTest::RecordingTrace trace;
        BaseShapeComponentMode::RegisterActions("box");
        BaseShapeComponentMode::BindActionsToMenus("box");
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "BaseShapeComponentMode - could not get ActionManagerInterface on RegisterActions.",
                                       "BaseShapeComponentMode - could not get MenuManagerInterface on BindActionsToMenus." }));
    }

    TEST(BaseShapeViewportEdit, FunctionsNotInstalledAnswerNeutrallyAndScalesStayPositive)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::string> log;
        RecordingEdit edit("edit", log);
        EXPECT_EQ(edit.GetLocalTransform(), VQ::Transform::CreateIdentity());
        EXPECT_EQ(edit.GetNonUniformScale(), VQ::Vector3::CreateOne());
        // Asked a second time on purpose: with two calls made, the count of one below shows that
        // the error is not repeated.
        EXPECT_EQ(edit.GetNonUniformScale(), VQ::Vector3::CreateOne());
        const auto errors = trace.Errors();
        // As the report comes once per process, a test that asked an edit without this function
        // earlier in the same run would use it up, and the count here would be 0.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "BaseShapeViewportEdit: No implementation provided for GetNonUniformScale"), 1)
            << "once per process";

        edit.InstallGetNonUniformScale([]() { return VQ::Vector3(0.0f, 2.0f, -3.0f); });
        // Each component is raised to at least 0.0001: 0 and -3 both become 0.0001, while 2 passes
        // unchanged.
        EXPECT_EQ(edit.GetNonUniformScale(), VQ::Vector3(0.0001f, 2.0f, 0.0001f));
    }

    //! A shape that answers for one pair.
    class ShapeStandIn
        : public ShapeManipulatorRequestBus::Handler
        , public VQ::NonUniformScaleRequestBus::Handler
    {
    public:
        explicit ShapeStandIn(const VQ::EntityComponentIdPair& pair)
        {
            // The two buses have different addresses: shape requests go to the entity and
            // component pair, scale requests to the entity alone. The calls are qualified because
            // both bases bring a BusConnect of their own.
            ShapeManipulatorRequestBus::Handler::BusConnect(pair);
            VQ::NonUniformScaleRequestBus::Handler::BusConnect(pair.GetEntityId());
        }
        ~ShapeStandIn() override
        {
            ShapeManipulatorRequestBus::Handler::BusDisconnect();
            VQ::NonUniformScaleRequestBus::Handler::BusDisconnect();
        }
        VQ::Vector3 GetTranslationOffset() const override { return m_offset; }
        void SetTranslationOffset(const VQ::Vector3& offset) override { m_offset = offset; }
        // Each getter answers with a value unlike the fallback, so a test can tell an answer from
        // the shape from a default.
        VQ::Transform GetManipulatorSpace() const override { return VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 0.0f, 5.0f)); }
        VQ::Quaternion GetRotationOffset() const override { return VQ::Quaternion::CreateRotationZ(1.0f); }
        VQ::Vector3 GetScale() const override { return VQ::Vector3(2.0f); }
        void SetScale(const VQ::Vector3&) override {}
        void RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>&) override {}
        VQ::Vector3 m_offset = VQ::Vector3(1.0f, 0.0f, 0.0f);
    };

    TEST(BaseShapeViewportEdit, InstalledShapeFunctionsReadAndWriteThePairsShape)
    {
        const VQ::EntityComponentIdPair pair(VQ::EntityId(4), 44);
        std::vector<std::string> log;
        RecordingEdit edit("edit", log);
        // Installed before a shape exists. The same edit later reads the shape's values, so the
        // functions ask the bus on each call and do not keep an early answer.
        InstallBaseShapeViewportEditFunctions(&edit, pair);
        EXPECT_EQ(edit.GetTranslationOffset(), VQ::Vector3::CreateZero()) << "nobody answers yet";
        // With the function installed but nobody on the bus, the scale is still one, so a caller
        // can multiply or divide by it.
        EXPECT_EQ(edit.GetNonUniformScale(), VQ::Vector3::CreateOne());

        ShapeStandIn shape(pair);
        EXPECT_EQ(edit.GetManipulatorSpace().GetTranslation(), VQ::Vector3(0.0f, 0.0f, 5.0f));
        EXPECT_EQ(edit.GetNonUniformScale(), VQ::Vector3(2.0f));
        // The write goes through to the shape, which the next check reads directly and not through
        // the edit.
        edit.SetTranslationOffset(VQ::Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(shape.m_offset, VQ::Vector3(0.0f, 3.0f, 0.0f));
        // The local transform is put together from the shape's rotation offset and the translation
        // that was just written.
        EXPECT_EQ(edit.GetLocalTransform(),
            VQ::Transform::CreateFromQuaternionAndTranslation(VQ::Quaternion::CreateRotationZ(1.0f), VQ::Vector3(0.0f, 3.0f, 0.0f)));
    }

    TEST(BaseShapeViewportEdit, AResetIsOneUndoStepOnlyWhenEntitiesAreEdited)
    {
        VqTest::UndoTestHost host;
        std::vector<std::string> log;
        RecordingEdit edit("edit", log);
        edit.InstallBeginEditing([&log]() { log.push_back("begin"); });
        edit.InstallEndEditing([&log]() { log.push_back("end"); });
        // No pair has been added yet: the begin and end functions still run around the reset, but
        // the undo stack stays empty.
        edit.ResetValues();
        EXPECT_EQ(log, (std::vector<std::string>{ "begin", "reset edit", "end" }));
        EXPECT_EQ(host.m_stack.GetTop(), nullptr) << "no entity, no undo step";

        // One pair is enough for the next reset to become an undo step.
        edit.AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(9), 1));
        edit.ResetValues();
        ASSERT_NE(host.m_stack.GetTop(), nullptr);
        EXPECT_EQ(host.m_stack.GetTop()->GetName(), "ViewportEdit Reset");
    }

    // A concrete edit opens a batch for the length of a drag; a reset (R) during the drag, or the mode ending before
    // the drag does, must still leave the host with no batch open, or every later edit lands in the stale one.
    TEST(BaseShapeViewportEdit, EveryUndoBatchItOpensIsClosed)
    {
        struct Case
        {
            const char* name;
            // Takes the owning pointer by reference, so that a case can destroy the edit itself as
            // one of its steps.
            std::function<void(std::unique_ptr<RecordingEdit>&)> steps;
        };
        const Case cases[] = {
            { "reset during a drag",
                [](std::unique_ptr<RecordingEdit>& edit)
                {
                    edit->BeginUndoBatch("Drag");
                    // The reset runs while the Drag batch is open, so the step must end up named
                    // "Drag" and no separate "ViewportEdit Reset" may lie on top of it.
                    edit->ResetValues();
                    edit->EndUndoBatch();
                } },
            { "destroyed during a drag",
                [](std::unique_ptr<RecordingEdit>& edit)
                {
                    edit->BeginUndoBatch("Drag");
                    // Nobody calls EndUndoBatch here, so the edit's destruction has to close the
                    // batch.
                    edit.reset();
                } },
            { "ended twice",
                [](std::unique_ptr<RecordingEdit>& edit)
                {
                    edit->BeginUndoBatch("Drag");
                    edit->EndUndoBatch();
                    // The first call has closed the batch, so this one finds nothing of its own
                    // and must change nothing.
                    edit->EndUndoBatch();
                } },
        };
        for (const Case& c : cases)
        {
            // A new host for each case, so that neither an open batch nor a finished step carries
            // over from the one before.
            VqTest::UndoTestHost host;
            std::vector<std::string> log;
            auto edit = std::make_unique<RecordingEdit>("edit", log);
            // A reset without an edited entity makes no undo step, so the edit gets a pair before
            // the steps run.
            edit->AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(9), 1));
            c.steps(edit);
            EXPECT_EQ(host.GetCurrentUndoBatch(), nullptr) << c.name;
            // The top is null when no step was made; the comparison then shows "no step" and does
            // not dereference it.
            const auto* top = host.m_stack.GetTop();
            EXPECT_EQ(top ? std::string(top->GetName().c_str()) : std::string("no step"), "Drag") << c.name << ": one step, the drag's";
        }
    }

    // Another caller may end the edit's batch itself and open one of its own before the edit ends: the edit then has
    // nothing left to close, and the other caller's batch stays open for it to close.
    TEST(BaseShapeViewportEdit, ABatchAnotherCallerEndedIsNotEndedAgain)
    {
        struct Case
        {
            const char* name;
            std::function<void(std::unique_ptr<RecordingEdit>&)> end;
        };
        const Case cases[] = {
            { "the edit ends its batch", [](std::unique_ptr<RecordingEdit>& edit) { edit->EndUndoBatch(); } },
            { "the edit is destroyed", [](std::unique_ptr<RecordingEdit>& edit) { edit.reset(); } },
        };
        for (const Case& c : cases)
        {
            VqTest::UndoTestHost host;
            std::vector<std::string> log;
            auto edit = std::make_unique<RecordingEdit>("edit", log);
            edit->AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(9), 1));
            edit->BeginUndoBatch("Drag");
            // Ends the edit's batch through the host, without the edit being told. The edit must
            // therefore find out for itself, when it ends, that its batch is no longer the open
            // one.
            ASSERT_TRUE(host.EndUndoBatch());
            // The pointer is kept to compare identity: a check for just some open batch would not
            // show that it is still this one.
            UndoSystem::URSequencePoint* other = host.BeginUndoBatch("Other");
            // Either way of ending takes the same path for this purpose: an explicit EndUndoBatch
            // and destruction must both leave the other batch alone.
            c.end(edit);
            EXPECT_EQ(host.GetCurrentUndoBatch(), other) << c.name << ": the other caller's batch is still open";
            // Succeeds only because the edit left the batch open. Closing it here puts it on the
            // stack, which is why the top step is "Other" and not "Drag".
            EXPECT_TRUE(host.EndUndoBatch()) << c.name;
            const auto* top = host.m_stack.GetTop();
            EXPECT_EQ(top ? std::string(top->GetName().c_str()) : std::string("no step"), "Other") << c.name;
        }
    }
} // namespace

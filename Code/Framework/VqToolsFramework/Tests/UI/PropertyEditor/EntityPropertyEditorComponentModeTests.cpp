/*
 * Clicks a component's Edit and Done buttons in the entity inspector and checks that each click is
 * one undo step which undo and redo can reverse and repeat. The fence component connects its
 * delegate to FenceMode on activation, and the fixture reflects both, selects an entity holding
 * the fence and runs the viewport's default selection to answer component mode requests. The test
 * then reads the mode through the request bus and the steps through the undo stack. The same
 * sequence runs under both inspector settings, with the panel closed between the rounds.
 */
#include "InspectorTestWorld.h"
#include "../../ViewportSelection/ViewportSelectionTestWorld.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>
#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>
#include <VqToolsFramework/ViewportSelection/EditorDefaultSelection.h>


#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EntityPropertyEditorComponentModeTests
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;

    //! The mode a fence is edited in; it draws and handles nothing.
    class FenceMode : public ComponentMode
    {
    public:
        FenceMode(const VQ::EntityComponentIdPair& pair, const VQ::Uuid& componentType)
            : m_pair(pair)
            , m_componentType(componentType)
        {
        }
        VQ::Uuid GetComponentType() const override { return m_componentType; }
        VQ::Uuid GetComponentModeType() const override { return VQ::Uuid::CreateString("{3F1B6C2D-8E4A-4B7C-9D0E-5A6B7C8D9E0F}"); }
        VQ::ComponentId GetComponentId() const override { return m_pair.GetComponentId(); }
        void Refresh() override {}
        VQStd::vector<ActionOverride> PopulateActions() override { return {}; }
        VQStd::vector<ViewportUi::ClusterId> PopulateViewportUi() override { return {}; }
        VQStd::string GetComponentModeName() const override { return "Fence"; }

    private:
        VQ::EntityComponentIdPair m_pair;
        VQ::Uuid m_componentType;
    };

    //! An editor component with a component mode, entered and left from its inspector buttons.
    class FenceComponent : public Components::EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(FenceComponent, "{9C4D2B1A-6E5F-4A3B-8C7D-1E2F3A4B5C6D}", Components::EditorComponentBase);
        static void Reflect(VQ::ReflectContext*) {}
        // The base is activated before the delegate connects, and Deactivate undoes the two in
        // reverse order, so the delegate is connected only while the base is active.
        void Activate() override
        {
            EditorComponentBase::Activate();
            // The pair of entity id and component id identifies this fence; FenceModeInstantiated
            // later asks about the mode with the same pair.
            m_componentModeDelegate.ConnectWithSingleComponentMode<FenceMode>(VQ::EntityComponentIdPair(GetEntityId(), GetId()), RTTI_Type(), nullptr);
        }
        void Deactivate() override
        {
            m_componentModeDelegate.Disconnect();
            EditorComponentBase::Deactivate();
        }

        float m_height = 1.0f;
        ComponentModeDelegate m_componentModeDelegate;
    };

    bool InComponentMode()
    {
        // A broadcast without a handler leaves the result untouched, so false is also the answer
        // when no component mode system is connected.
        bool inMode = false;
        ComponentModeSystemRequestBus::BroadcastResult(inMode, &ComponentModeSystemRequests::InComponentMode);
        return inMode;
    }

    class EntityPropertyEditorComponentModeTest : public VqTest::DocumentInspectorTest
    {
    protected:
        EntityPropertyEditorComponentModeTest()
        {
            m_console->PerformCommand("ed_enableInspectorOverrideManagement false");
            VQ::SerializeContext& serialize = m_app.Serialize();
            // The edit context has to exist before GetEditContext is used below to describe the
            // fence.
            serialize.CreateEditContext();
            // The delegate is reflected ahead of the fence, which has a field of that type.
            ComponentModeDelegate::Reflect(&serialize);
            serialize.Class<FenceComponent, Components::EditorComponentBase>()
                ->Field("height", &FenceComponent::m_height)
                ->Field("ComponentMode", &FenceComponent::m_componentModeDelegate);
            // The last attribute gives rows to the delegate's children and none to the delegate
            // itself, which is how its buttons appear directly among the fence's properties.
            serialize.GetEditContext()
                ->Class<FenceComponent>("Fence", "")
                ->DataElement(0, &FenceComponent::m_height, "Height", "")
                ->DataElement(0, &FenceComponent::m_componentModeDelegate, "Component Mode", "")
                ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_ShowChildrenOnly"));
            m_descriptor.reset(FenceComponent::CreateDescriptor());

            m_fence = new FenceComponent();
            // The fence is handed over to the entity; the raw pointer is kept to ask for its id,
            // and the fixture never deletes it.
            m_app.AddActiveEntity(1, "Garden", { m_fence });
            // The selection is filled in before the entity is told that it was selected, so both
            // agree when its handlers run.
            m_tools.m_selection = { VQ::EntityId(1) };
            // As the editor's selection does: a selected entity's delegates listen for mode requests.
            EntitySelectionEventsBus::Event(VQ::EntityId(1), &EntitySelectionEvents::OnSelected);
            // The default selection misses the action manager of a full editor; only what the panel reports counts.
            m_trace.Clear();
        }
        ~EntityPropertyEditorComponentModeTest() override
        {
            // A failed assertion can end the test while the mode is still on. It is ended here, in
            // the destructor's body, because the selection system, the tracker and the entity are
            // members or inherited state and still exist at this point.
            if (InComponentMode())
            {
                ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode);
            }
            ClosePanel();
        }

        //! The shown button of the fence's editor with the text, once the panel has caught up.
        QPushButton* Button(const QString& text) const
        {
            // Polls for up to five seconds and returns null if the button never appears, so
            // callers have to check the result. The outcome of the wait itself is dropped, since
            // null already tells of the timeout.
            QPushButton* found = nullptr;
            (void)QTest::qWaitFor(
                [this, &text, &found]()
                {
                    // Cleared on each poll, so that a button found earlier and since destroyed by
                    // a refresh is never returned.
                    found = nullptr;
                    // With a refresh still pending, the present buttons may be about to be
                    // replaced, and a click could go to one that does not last.
                    if (m_panel->IsRefreshPending())
                    {
                        return false;
                    }
                    for (QPushButton* button : m_panel->findChildren<QPushButton*>())
                    {
                        // Buttons that are hidden or disabled are passed over, as a click would
                        // not work on them. If several match, the last one wins.
                        if (button->text() == text && button->isVisible() && button->isEnabled())
                        {
                            found = button;
                        }
                    }
                    return found != nullptr;
                },
                5000);
            return found;
        }

        //! How many steps the undo stack holds, and the newest one applied: its name and those of its direct children.
        std::string Steps()
        {
            // One root step with one child reads "1, top Editing Component / Editing Component":
            // the count, the step's name, then each child's name after a slash. Without a top step
            // the text is the count alone.
            std::string steps = std::to_string(m_tools.m_stack.GetRootCount());
            if (const UndoSystem::URSequencePoint* top = m_tools.m_stack.GetTop())
            {
                steps += std::string(", top ") + top->GetName().c_str();
                for (const UndoSystem::URSequencePoint* child : top->GetChildren())
                {
                    steps += std::string(" / ") + child->GetName().c_str();
                }
            }
            return steps;
        }

        bool FenceModeInstantiated() const
        {
            // Being in component mode does not tell whose mode it is, so this asks for the fence
            // on entity 1 in particular. It stays false if nobody answers.
            bool instantiated = false;
            ComponentModeSystemRequestBus::BroadcastResult(instantiated, &ComponentModeSystemRequests::ComponentModeInstantiated,
                VQ::EntityComponentIdPair(VQ::EntityId(1), m_fence->GetId()));
            return instantiated;
        }

        std::unique_ptr<VQ::ComponentDescriptor> m_descriptor;
        //! Visible and unlocked, so that the entity may enter component mode.
        ViewportSelectionTest::Entity m_entityInfo{ 1 };
        // Declared ahead of the selection, which is given its address; the tracker is thus built
        // first and destroyed last.
        ViewportEditorModeTracker m_tracker;
        //! The editor's component-mode system, as the viewport's default selection runs it.
        EditorDefaultSelection m_selection{ nullptr, &m_tracker };
        FenceComponent* m_fence = nullptr;
    };

    TEST_F(EntityPropertyEditorComponentModeTest, TheEditAndDoneButtonsAreEachOneUndoStepWhoseUndoAndRedoSwitchTheModeBack)
    {
        for (const char* inspector : { "ed_enableDPEInspector true", "ed_enableDPEInspector false" })
        {
            SCOPED_TRACE(inspector);
            // The setting is changed while no panel is open, so each round works with a panel
            // opened under its own setting.
            m_console->PerformCommand(inspector);
            ShowPanel();
            // Drops steps left from the setup or the previous round, so the counts below start
            // from zero.
            m_tools.m_stack.Reset();

            QPushButton* edit = Button(QStringLiteral("Edit"));
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit, Qt::LeftButton);
            // Ends the test here on failure, since without the mode neither the undo nor the Done
            // button below would mean anything.
            ASSERT_TRUE(InComponentMode());
            EXPECT_TRUE(FenceModeInstantiated());
            EXPECT_EQ(Steps(), "1, top Editing Component / Editing Component");

            // Undo and redo must switch the mode itself and not just move through the stack. The
            // count stays at 1 afterwards, so entering again by redo records no further step.
            m_tools.Undo();
            EXPECT_FALSE(InComponentMode()) << "undoing the step leaves component mode";
            m_tools.Redo();
            EXPECT_TRUE(InComponentMode()) << "redoing it enters again";
            EXPECT_TRUE(FenceModeInstantiated()) << "with the fence's mode, from the builders the step copied";
            EXPECT_EQ(Steps(), "1, top Editing Component / Editing Component") << "undo and redo record no steps";

            // Looked up only now, because entering, leaving and entering again may have rebuilt
            // the buttons.
            QPushButton* done = Button(QStringLiteral("Done"));
            ASSERT_NE(done, nullptr);
            QTest::mouseClick(done, Qt::LeftButton);
            EXPECT_FALSE(InComponentMode());
            EXPECT_EQ(Steps(), "2, top Stopped Editing Component / Stopped Editing Component");
            // This undoes the second step only: it returns to the state after Edit, so the mode is
            // on again. The redo then leaves it, and the round ends outside component mode, as the
            // next one needs.
            m_tools.Undo();
            EXPECT_TRUE(InComponentMode()) << "undoing the leave enters again";
            EXPECT_TRUE(FenceModeInstantiated());
            m_tools.Redo();
            EXPECT_FALSE(InComponentMode());
            EXPECT_EQ(Steps(), "2, top Stopped Editing Component / Stopped Editing Component");
            ClosePanel();
        }
        // Checked once after both rounds; the fixture cleared the trace at the end of its setup,
        // so only asserts raised since then count.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }
} // namespace EntityPropertyEditorComponentModeTests

/*
 * Exercises the selection and editing of an entity's vertices from mouse events down to the vertex
 * container, and the editor actions that work on such a selection. The fixture owns the viewport,
 * the manipulator manager and the action manager; a test adds a container and a selection, calls
 * Create and then clicks, drags or triggers actions. Results are read from three places that must
 * agree: the gizmo's list of vertices, the selected and registered flags of the handles, and the
 * container. Hover is worked out while drawing, so a draw comes before a click. Small handlers
 * count refreshes, hold modifier keys or log events for the code under test.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Manipulators/EditorVertexSelectionActionManagement.h>
#include <VqToolsFramework/Manipulators/EditorVertexSelectionVariable.h>
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/Manipulators/SurfaceManipulator.h>

#include "Manipulators/ManipulatorTestViewport.h"
#include "Manipulators/TestVertexContainer.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingDebugDisplay.h>
#include <Common/RecordingTrace.h>
#include <Component/TransformStandIn.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Interface/Interface.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace EditorVertexSelectionTests
{
    using namespace VqToolsFramework;
    using UnitTest::ManipulatorTestViewport;
    using UnitTest::TestVertexContainer;
    using Indices = std::vector<size_t>;

    // The selection is created for Pair and the containers for Entity, so both speak about the
    // same entity.
    const VQ::EntityId Entity(5150);
    const VQ::EntityComponentIdPair Pair(Entity, 3);
    // The fixture's manager and the selections are created with the same id. That is how the
    // handles end up in the manager the clicks go through.
    const ManipulatorManagerId TestManagerId(77);
    // Modifier bits as they appear in the key mask. They can be combined: the snapping gestures
    // use Ctrl | 2, where 2 is Shift.
    constexpr VQ::u32 Ctrl = 4;
    constexpr VQ::u32 Alt = 1;
    const char* const Updater = "zeno.updater.onVertexSelectionChanged";

    //! Vertex i at (3 i, 0, 0): the gizmo's arrows, 2 long, never cover a neighbour.
    std::vector<VQ::Vector3> Row(size_t count)
    {
        std::vector<VQ::Vector3> vertices;
        for (size_t i = 0; i < count; ++i)
        {
            vertices.push_back(VQ::Vector3(3.0f * static_cast<float>(i), 0.0f, 0.0f));
        }
        return vertices;
    }

    //! Counts the component mode's action refreshes.
    struct ActionRefreshCounter : ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
        // Connected for exactly as long as the object lives, so a fixture member hears the
        // refreshes of the whole test.
        ActionRefreshCounter() { BusConnect(); }
        ~ActionRefreshCounter() override { BusDisconnect(); }
        void RefreshActions() override { ++m_refreshes; }
        int m_refreshes = 0;
    };

    //! One active component mode: the pairs given.
    struct OneComponentMode : ComponentModeCollectionInterface
    {
        explicit OneComponentMode(std::vector<VQ::EntityComponentIdPair> pairs)
            : m_pairs(std::move(pairs))
        {
            // The object is the registered collection from its construction to its destruction, so
            // two of them must not be alive at the same time.
            VQ::Interface<ComponentModeCollectionInterface>::Register(this);
        }
        ~OneComponentMode() override { VQ::Interface<ComponentModeCollectionInterface>::Unregister(this); }
        VQStd::vector<VQ::Uuid> GetComponentTypes() const override { return {}; }
        void EnumerateActiveComponents(const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& fn) const override
        {
            for (const auto& pair : m_pairs)
            {
                fn(pair, VQ::Uuid());
            }
        }
        std::vector<VQ::EntityComponentIdPair> m_pairs;
    };

    //! The active component modes as the collection keeps them: one list, walked in place, that a component mode
    //! ending or starting changes. It notes a change made while a walk is under way.
    struct LiveComponentModes : OneComponentMode
    {
        using OneComponentMode::OneComponentMode;
        void EnumerateActiveComponents(const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& fn) const override
        {
            // The flag is raised round the whole walk, so any Change made from inside fn is
            // noticed. It is mutable because the walk itself is a const method.
            m_walking = true;
            OneComponentMode::EnumerateActiveComponents(fn);
            m_walking = false;
        }
        void Change(const std::vector<VQ::EntityComponentIdPair>& pairs)
        {
            // Kept once set: a later change outside a walk does not hide an earlier one inside it.
            // Replacing the list while the base class loops over it would leave that loop with
            // dead iterators.
            m_changedDuringWalk = m_changedDuringWalk || m_walking;
            m_pairs = pairs;
        }
        mutable bool m_walking = false;
        bool m_changedDuringWalk = false;
    };

    //! A variable vertex selection as the vertex actions reach it: one selected vertex, and a log of the events.
    struct VertexActionReceiver : EditorVertexSelectionVariableRequestBus::Handler
    {
        VertexActionReceiver(const VQ::EntityComponentIdPair& pair, std::vector<std::string>& log, std::function<void()> onEvent = {})
            : m_name(std::to_string(VQ::u64(pair.GetEntityId())))
            , m_log(log)
            , m_onEvent(std::move(onEvent))
        {
            BusConnect(pair);
        }
        ~VertexActionReceiver() override { BusDisconnect(); }
        void DuplicateSelectedVertices() override { Heard("duplicate"); }
        void DeleteSelectedVertices() override { Heard("delete"); }
        void ClearVertexSelection() override { Heard("clear"); }
        // Reports one selected vertex, so that an action which asks for the count finds something
        // to work on.
        int GetSelectedVerticesCount() override { return 1; }

    private:
        void Heard(const char* event)
        {
            m_log.push_back(std::string(event) + " " + m_name);
            if (m_onEvent)
            {
                // The reaction is taken out before it is called. It therefore runs for the first
                // event only, even if it causes another event on this receiver.
                std::exchange(m_onEvent, {})();
            }
        }
        std::string m_name;
        std::vector<std::string>& m_log;
        std::function<void()> m_onEvent;
    };

    // Fixture for a selection driven as the editor would drive it. SetUp builds the action context
    // and a watching action, and the helpers turn vertex positions into mouse rays and read the
    // selection back.
    class VertexSelectionTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main" });
            m_actions.RegisterActionUpdater(Updater);
            VqToolsFramework::ActionProperties properties;
            properties.m_name = "Watch";
            m_actions.RegisterAction("zeno.context.editor.mainwindow", "zeno.action.test.watch", properties, []() {});
            // The action does nothing itself. Its enabled state is asked for when the updater
            // runs, so counting the calls counts the updates.
            m_actions.InstallEnabledStateCallback("zeno.action.test.watch", [this]() {
                ++m_updates;
                return true;
            });
            m_actions.AddActionToUpdater(Updater, "zeno.action.test.watch");
            // Registering and wiring the action may already ask for its state; the count starts
            // from zero after that.
            m_updates = 0;
        }

        template<typename Selection>
        void Create(Selection& selection)
        {
            // Pair and the manager id are fixed here, so a selection for another entity has to
            // call its own Create directly.
            selection.Create(Pair, TestManagerId, nullptr, TranslationManipulators::Dimensions::Three, &ConfigureTranslationManipulatorAppearance3d);
            Draw();
        }

        // A frame with the mouse far from all the vertices, at x and z 100, so that nothing is
        // hovered.
        void Draw() { Draw(Mouse(VQ::Vector3(100.0f, -10.0f, 100.0f), 0, 0)); }
        void Draw(const ViewportInteraction::MouseInteraction& mouse)
        {
            VqFramework::DebugDisplayRequests display;
            m_manager.DrawManipulators(display, m_viewport.m_camera, mouse);
        }

        // The ray runs along +y. Callers that want to hit a vertex at y 0 start it at y -10, in
        // line with the vertex in x and z.
        static ViewportInteraction::MouseInteraction Mouse(const VQ::Vector3& origin, VQ::u32 buttons = 0, VQ::u32 modifiers = 0)
        {
            ViewportInteraction::MouseInteraction interaction;
            interaction.m_mousePick.m_rayOrigin = origin;
            interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
            interaction.m_mouseButtons.m_mouseButtons = buttons;
            interaction.m_keyboardModifiers.m_keyModifiers = modifiers;
            return interaction;
        }

        //! Hovers the handle of the vertex of Row and clicks it through the manager.
        void ClickVertex(size_t index, VQ::u32 modifiers = 0) { ClickAt(Row(index + 1).back(), modifiers); }
        // Clicks whatever handle lies in line with the vertex, seen along y. Vertices with the
        // same x and z cannot be told apart this way.
        void ClickAt(const VQ::Vector3& vertex, VQ::u32 modifiers = 0)
        {
            const VQ::Vector3 at(vertex.GetX(), -10.0f, vertex.GetZ());
            // The frame before the press lets the manager find the handle under the mouse; a press
            // without it would have no hovered handle to go to. The frame after the release brings
            // the hover up to date with handles or a gizmo that the click added or removed.
            Draw(Mouse(at, 0, modifiers));
            // In a helper an assert leaves just the helper, not the test, so a missed press shows
            // up as a failure here and the test runs on.
            ASSERT_TRUE(m_manager.ConsumeViewportMousePress(Mouse(at, 1, modifiers)));
            m_manager.ConsumeViewportMouseRelease(Mouse(at, 1, modifiers));
            Draw(Mouse(at, 0, modifiers));
        }

        // Reads the selection from the gizmo's vertex list, in the order the gizmo keeps it.
        // Without a gizmo nothing is selected and the list is empty.
        template<typename Selection>
        static Indices Selected(const Selection& selection)
        {
            Indices indices;
            if (auto* translation = selection.TranslationManipulator())
            {
                for (const auto& lookup : translation->m_vertexLookups)
                {
                    indices.push_back(lookup.m_vertexIndex);
                }
            }
            return indices;
        }

        // Needs a selection with a gizmo: the pointer is used without a check, so tests make sure
        // that something is selected first.
        template<typename Selection>
        static VQ::Vector3 GizmoPosition(const Selection& selection)
        {
            return selection.TranslationManipulator()->m_translationManipulators.GetLocalTransform().GetTranslation();
        }

        // The members outlive the locals of a test, so a selection is destroyed while the
        // viewport, the manager and the action manager still exist.
        ManipulatorTestViewport m_viewport;
        ManipulatorManager m_manager{ TestManagerId };
        ActionManager m_actions;
        ActionRefreshCounter m_refreshes;
        int m_updates = 0;
    };

    // Follows the handle flags through single, added and removed clicks. A handle is unregistered
    // while its vertex is the only one selected, since the gizmo takes its place, and is
    // registered again as soon as the selection grows or moves on.
    TEST_F(VertexSelectionTest, ClicksSelectOneVertexAndCtrlClicksToggleVerticesInAndOut)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(8));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        const auto& handles = selection.SelectionManipulators();
        ASSERT_EQ(handles.size(), 8u);

        ClickVertex(2);
        EXPECT_EQ(Selected(selection), (Indices{ 2 }));
        EXPECT_TRUE(handles[2]->Selected());
        EXPECT_FALSE(handles[2]->Registered()) << "the gizmo sits alone at a single selected vertex";
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(6.0f, 0.0f, 0.0f)));
        EXPECT_EQ(selection.GetState(), EditorVertexSelectionBase<VQ::Vector3>::State::Translating);
        EXPECT_EQ(m_refreshes.m_refreshes, 1);
        EXPECT_EQ(m_updates, 1) << "the action updater ran";

        ClickVertex(5, Ctrl);
        EXPECT_EQ(Selected(selection), (Indices{ 2, 5 }));
        EXPECT_TRUE(handles[2]->Registered());
        EXPECT_TRUE(handles[5]->Selected() && handles[5]->Registered());
        // Halfway between vertex 2 at x 6 and vertex 5 at x 15.
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(10.5f, 0.0f, 0.0f)));

        // The unregistered handle 2 is picked again: it is registered and drawn.
        ClickVertex(2, Ctrl);
        // Taking vertex 2 out leaves a single vertex, so the roles change over: handle 5 gives way
        // to the gizmo at x 15 and handle 2 stays registered but is no longer selected.
        EXPECT_EQ(Selected(selection), (Indices{ 5 }));
        EXPECT_FALSE(handles[5]->Registered());
        EXPECT_FALSE(handles[2]->Selected());
        EXPECT_TRUE(handles[2]->Registered());
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(15.0f, 0.0f, 0.0f)));

        m_refreshes.m_refreshes = 0;
        ClickVertex(7);
        EXPECT_EQ(Selected(selection), (Indices{ 7 }));
        EXPECT_FALSE(handles[5]->Selected());
        EXPECT_TRUE(handles[5]->Registered());
        EXPECT_EQ(m_refreshes.m_refreshes, 2) << "once for the clear, once for the new selection";

        // Escape in the translating state deselects.
        const auto overrides = selection.ActionOverrides();
        ASSERT_EQ(overrides.size(), 1u);
        EXPECT_EQ(overrides[0].m_title, QStringLiteral("Deselect Vertex"));
        EXPECT_EQ(overrides[0].m_keySequence, QKeySequence(Qt::Key_Escape));
        // The override is called directly, the way the Escape key would, and takes the selection
        // back to a state that offers no overrides.
        overrides[0].m_callback();
        EXPECT_EQ(selection.GetState(), EditorVertexSelectionBase<VQ::Vector3>::State::Selecting);
        EXPECT_TRUE(selection.ActionOverrides().empty());
        selection.Destroy();
    }

    TEST_F(VertexSelectionTest, TheGizmoSitsAtTheCentreOfTheSelectionsBoxAndMouseGesturesClearOrSnap)
    {
        // The points are uneven on purpose. The box runs from 0 to 10 in x and from 0 to 3 in z,
        // so its centre is (5, 0, 1.5), while the average would be about (3.67, 0, 1).
        const std::vector<VQ::Vector3> vertices = { VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(1.0f, 0.0f, 3.0f), VQ::Vector3(10.0f, 0.0f, 0.0f) };
        TestVertexContainer<VQ::Vector3> container(Entity, vertices);
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            ClickAt(vertices[i], i == 0 ? 0 : Ctrl);
        }
        ASSERT_EQ(Selected(selection), (Indices{ 0, 1, 2 }));
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(5.0f, 0.0f, 1.5f))) << "the box centre, not the average";

        // Ctrl and Shift with a middle press snap the selection to the surface under the cursor: here nothing is hit,
        // so the point 10 along the viewport's ray.
        ViewportInteraction::MouseInteractionEvent middle;
        // Button mask 2 is the middle button. With Ctrl alone the event must be left for others,
        // which HandleMouse says by returning false.
        middle.m_mouseInteraction = Mouse(VQ::Vector3::CreateZero(), 2, Ctrl);
        middle.m_mouseEvent = ViewportInteraction::MouseEvent::Down;
        EXPECT_FALSE(selection.HandleMouse(middle)) << "Ctrl alone does not snap";
        m_viewport.m_ray.m_origin = VQ::Vector3(4.0f, -10.0f, 2.0f);
        middle.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = Ctrl | 2;
        EXPECT_TRUE(selection.HandleMouse(middle));
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(4.0f, 0.0f, 2.0f)));
        // The gizmo goes from (5, 0, 1.5) to (4, 0, 2), and each selected vertex moves by the same
        // difference: (10, 0, 0) becomes (9, 0, 0.5).
        EXPECT_TRUE(container.m_vertices[2].IsClose(VQ::Vector3(9.0f, 0.0f, 0.5f))) << "moved rigidly by (-1, 0, 0.5)";
        EXPECT_TRUE(selection.SelectionManipulators()[2]->GetLocalPosition().IsClose(VQ::Vector3(9.0f, 0.0f, 0.5f)));

        ViewportInteraction::MouseInteractionEvent doubleClick;
        doubleClick.m_mouseInteraction = Mouse(VQ::Vector3::CreateZero(), 1);
        doubleClick.m_mouseEvent = ViewportInteraction::MouseEvent::DoubleClick;
        EXPECT_TRUE(selection.HandleMouse(doubleClick));
        EXPECT_EQ(selection.TranslationManipulator(), nullptr);
        // The second double click finds the selecting state and is not consumed, so others can
        // still use it.
        EXPECT_FALSE(selection.HandleMouse(doubleClick)) << "nothing to clear while selecting";
        selection.Destroy();
    }

    // For two-dimensional vertices the z of a target is dropped. The gizmo moves from (1.5, 1.5)
    // to (5, 5), so both vertices move by 3.5 in x and y, while the 9 in z reaches neither the
    // container nor the gizmo.
    TEST_F(VertexSelectionTest, AFlatSelectionMovesInItsPlaneOnly)
    {
        TestVertexContainer<VQ::Vector2> container(Entity, { VQ::Vector2(0.0f, 0.0f), VQ::Vector2(3.0f, 3.0f) });
        EditorVertexSelectionFixed<VQ::Vector2> selection;
        Create(selection);
        selection.SetSelectedPosition(VQ::Vector3(5.0f, 5.0f, 9.0f));
        // With no selection there is no gizmo to move from, and the call must not write to the
        // container at all.
        EXPECT_EQ(container.m_log, std::vector<std::string>{}) << "nothing selected: nothing moves";

        ClickAt(VQ::Vector3::CreateZero());
        ClickAt(VQ::Vector3(3.0f, 0.0f, 0.0f), Ctrl); // the second vertex (3, 3) lies at z 0 seen along y
        ASSERT_EQ(Selected(selection), (Indices{ 0, 1 }));
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(1.5f, 1.5f, 0.0f)));
        selection.SetSelectedPosition(VQ::Vector3(5.0f, 5.0f, 9.0f));
        EXPECT_TRUE(container.m_vertices[0].IsClose(VQ::Vector2(3.5f, 3.5f)));
        EXPECT_TRUE(container.m_vertices[1].IsClose(VQ::Vector2(6.5f, 6.5f)));
        EXPECT_TRUE(selection.SelectionManipulators()[1]->GetLocalPosition().IsClose(VQ::Vector3(6.5f, 6.5f, 0.0f)));
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(5.0f, 5.0f, 0.0f)));
        selection.Destroy();
    }

    TEST_F(VertexSelectionTest, APositionsUpdatedCallbackMayInstallAnotherWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        TestVertexContainer<VQ::Vector3> container(Entity, Row(2));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        std::vector<int> heard;
        // Held by value inside the callback, so that reading it after the swap touches the storage
        // of the running callback itself.
        const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
        // The owner swaps the callback from inside it, then goes on with what the running one holds.
        selection.SetVertexPositionsUpdatedCallback([&heard, &selection, tags] {
            selection.SetVertexPositionsUpdatedCallback([&heard] { heard.push_back(7); });
            heard.push_back(tags[0]);
        });
        ClickVertex(0);
        ASSERT_EQ(Selected(selection), (Indices{ 0 }));
        selection.SetSelectedPosition(VQ::Vector3(1.0f, 0.0f, 0.0f));
        selection.SetSelectedPosition(VQ::Vector3(2.0f, 0.0f, 0.0f));
        // The first move runs the original callback, which installs its successor and then still
        // gives 42; the second move runs the successor.
        EXPECT_EQ(heard, (std::vector<int>{ 42, 7 }));
        EXPECT_TRUE(container.m_vertices[0].IsClose(VQ::Vector3(2.0f, 0.0f, 0.0f))) << "the moves still reach the vertex";
        selection.Destroy();
    }

    // The gizmo's place comes from the box round the vertices that can be read. With vertices 6
    // and 7 gone that box is empty and its centre means nothing, so the old place at x 19.5,
    // between 18 and 21, has to stay.
    TEST_F(VertexSelectionTest, TheGizmoStaysWhereItIsWhenNoSelectedVertexCanBeReadAnyMore)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(8));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        ClickVertex(6);
        ClickVertex(7, Ctrl);
        ASSERT_EQ(Selected(selection), (Indices{ 6, 7 }));
        ASSERT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(19.5f, 0.0f, 0.0f)));

        // The container shrank behind the selection's back; the owner refreshes before rebuilding it.
        container.m_vertices.resize(4);
        selection.RefreshLocal();
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(19.5f, 0.0f, 0.0f))) << "no vertex to centre on: it keeps its place";
        // Checked on its own, so that a position of infinity or not-a-number from an empty box is
        // named as such.
        EXPECT_TRUE(GizmoPosition(selection).IsFinite());
        selection.Destroy();
    }

    //! The press on the gizmo begins a movement, which must end however the drag does: Escape during the drag
    //! clears the selection and so the gizmo, whose release never comes; a second press is taken by the gizmo as
    //! the drag starting over, so the movement goes on as one and the one release ends it; a snap (Ctrl+Shift and
    //! the middle button) pressed while the gizmo is held moves within the drag's movement, beginning none of its
    //! own. Each way the handles follow the container again afterwards, and the next movement is not refused.
    TEST_F(VertexSelectionTest, ClearingTheSelectionInTheMiddleOfADragEndsTheDragsMovement)
    {
        // Presses the gizmo's surface manipulator directly, without the manager. The ray points at
        // vertex 1 of the row, at x 3, where the gizmo sits after the click.
        const auto press = [](SurfaceManipulator& surface) { return surface.OnLeftMouseDown(Mouse(VQ::Vector3(3.0f, -10.0f, 0.0f), 1), 10.0f); };
        enum class During
        {
            Escape,
            SecondPress,
            Snap,
        };
        const std::pair<During, const char*> rows[] = {
            { During::Escape, "Escape" },
            { During::SecondPress, "a second press, then the release" },
            { During::Snap, "a snap, then the release" },
        };
        for (const auto& [during, name] : rows)
        {
            SCOPED_TRACE(name);
            TestVertexContainer<VQ::Vector3> container(Entity, Row(3));
            EditorVertexSelectionFixed<VQ::Vector3> selection;
            Create(selection);
            ClickVertex(1);
            ASSERT_NE(selection.TranslationManipulator(), nullptr);
            SurfaceManipulator* surface = selection.TranslationManipulator()->m_translationManipulators.GetSurfaceManipulator();
            // Recording starts after the set-up, so the asserts it collects come from the drag and
            // what follows it.
            const VqTest::RecordingTrace trace;
            ASSERT_TRUE(press(*surface));
            if (during == During::SecondPress)
            {
                ASSERT_TRUE(press(*surface));
                // A movement started twice without an end in between would raise an assert, which
                // the trace would hold.
                EXPECT_TRUE(trace.Asserts().empty()) << "the second press is a restart, not a second movement";
            }
            else if (during == During::Snap)
            {
                m_viewport.m_ray.m_origin = VQ::Vector3(4.0f, -10.0f, 2.0f);
                ViewportInteraction::MouseInteractionEvent middle;
                middle.m_mouseInteraction = Mouse(VQ::Vector3::CreateZero(), 2, Ctrl | 2);
                middle.m_mouseEvent = ViewportInteraction::MouseEvent::Down;
                EXPECT_TRUE(selection.HandleMouse(middle));
                // The message is built only when the expectation fails, which is when the list has
                // a first entry to show.
                EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
                EXPECT_FALSE(container.m_vertices[1].IsClose(Row(3)[1])) << "the snap moved the selected vertex";
            }
            if (during != During::Escape)
            {
                // Vertex 0 is not selected and is changed behind the selection's back. During a
                // movement RefreshLocal has to leave the handles alone, so handle 0 does not take
                // up the new place yet.
                container.m_vertices[0] = VQ::Vector3(0.0f, 0.0f, 4.0f);
                selection.RefreshLocal();
                EXPECT_FALSE(selection.SelectionManipulators()[0]->GetLocalPosition().IsClose(VQ::Vector3(0.0f, 0.0f, 4.0f)))
                    << "the handles keep still while the movement runs";
                surface->OnLeftMouseUp(Mouse(VQ::Vector3(3.0f, -10.0f, 0.0f), 0));
            }
            else
            {
                const auto overrides = selection.ActionOverrides();
                // One override exists in the translating state, and calling it clears the
                // selection while the gizmo is still pressed. No release is sent after it.
                ASSERT_EQ(overrides.size(), 1u);
                overrides[0].m_callback();
                ASSERT_EQ(selection.TranslationManipulator(), nullptr);
            }
            EXPECT_TRUE(trace.Asserts().empty());

            // Set again for the sake of the Escape row, which did not go through the change above.
            // The refresh now has to be followed, which shows that the movement has ended.
            container.m_vertices[0] = VQ::Vector3(0.0f, 0.0f, 4.0f);
            selection.RefreshLocal();
            EXPECT_TRUE(selection.SelectionManipulators()[0]->GetLocalPosition().IsClose(VQ::Vector3(0.0f, 0.0f, 4.0f)))
                << "the handles follow the container again";
            ClickVertex(2);
            // A fresh movement on another vertex: it would be refused if the previous one still
            // counted as running.
            selection.SetSelectedPosition(VQ::Vector3(6.0f, 0.0f, 1.0f));
            EXPECT_TRUE(container.m_vertices[2].IsClose(VQ::Vector3(6.0f, 0.0f, 1.0f)));
            selection.Destroy();
        }
    }

    TEST_F(VertexSelectionTest, SnappingAnEntityScaledToNothingMovesNoVertex)
    {
        // Supplies the entity's world transform and is changed further down, after the vertex has
        // been selected under the normal one.
        VqTest::TransformStandIn transform(Entity);
        TestVertexContainer<VQ::Vector3> container(Entity, Row(3));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        ClickVertex(1);
        ASSERT_EQ(Selected(selection), (Indices{ 1 }));

        // A world transform of scale 0 has no inverse: the cursor's point has no place in the entity's space.
        transform.m_world = VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateIdentity(), 0.0f);
        // With a usable transform this ray would snap the vertex to a point below the cursor, as
        // in the other snapping tests. Here the vertices and the gizmo must keep their places.
        m_viewport.m_ray.m_origin = VQ::Vector3(4.0f, -10.0f, 2.0f);
        ViewportInteraction::MouseInteractionEvent middle;
        middle.m_mouseInteraction = Mouse(VQ::Vector3::CreateZero(), 2, Ctrl | 2);
        middle.m_mouseEvent = ViewportInteraction::MouseEvent::Down;
        selection.HandleMouse(middle);
        for (size_t i = 0; i < container.m_vertices.size(); ++i)
        {
            EXPECT_TRUE(container.m_vertices[i].IsClose(Row(3)[i])) << i;
        }
        EXPECT_TRUE(GizmoPosition(selection).IsClose(Row(3)[1]));
        selection.Destroy();
    }

    //! The viewport draws a frame between mouse events; the box select measures the cursor's travel from frame to frame.
    void DrawViewportFrame()
    {
        // The frame goes out to all listeners on the display bus, with a default viewport id; what
        // is drawn into the local display is not looked at.
        VqFramework::DebugDisplayRequests display;
        VqFramework::ViewportDebugDisplayEventBus::Broadcast(
            &VqFramework::ViewportDebugDisplayEvents::DisplayViewport2d, VqFramework::ViewportInfo{}, display);
    }

    // The first drag covers vertex 4 and then shrinks, so a vertex that leaves the rectangle
    // before the release must not stay selected. The later drags check removal, a selection from
    // nothing, and a drag without effect.
    TEST_F(VertexSelectionTest, ABoxDragAddsTheVerticesInsideAndACtrlDragRemovesThem)
    {
        // The box select works in screen pixels, so the camera needs a real viewport size and
        // field of view for WorldToScreen to spread the vertices out.
        m_viewport.m_camera.m_viewportSize = { 800, 600 };
        m_viewport.m_camera.m_fovOrZoom = 1.0f;
        TestVertexContainer<VQ::Vector3> container(Entity, Row(5));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        ClickVertex(1);
        const auto screenOf = [this](size_t index) {
            return VqFramework::WorldToScreen(Row(index + 1).back(), m_viewport.m_camera);
        };
        const auto event = [](VqFramework::ScreenPoint point, ViewportInteraction::MouseEvent kind, VQ::u32 modifiers) {
            ViewportInteraction::MouseInteractionEvent mouseEvent;
            mouseEvent.m_mouseInteraction.m_mousePick.m_screenCoordinates = point;
            mouseEvent.m_mouseInteraction.m_mouseButtons.m_mouseButtons = 1;
            mouseEvent.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = modifiers;
            mouseEvent.m_mouseEvent = kind;
            return mouseEvent;
        };
        const auto frame = DrawViewportFrame;
        const auto drag = [&](size_t from, std::vector<size_t> overs, VQ::u32 modifiers) {
            // The rectangle starts 5 pixels up and left of one vertex and ends 5 down and right of
            // another. The row lies at one height on the screen, so the vertices between the two
            // are covered as well.
            const VqFramework::ScreenPoint start{ screenOf(from).m_x - 5, screenOf(from).m_y - 5 };
            selection.HandleMouse(event(start, ViewportInteraction::MouseEvent::Down, modifiers));
            // A frame follows each event because the cursor's travel is measured between frames;
            // without it a move would not count as a drag.
            frame();
            for (size_t over : overs)
            {
                const VqFramework::ScreenPoint end{ screenOf(over).m_x + 5, screenOf(over).m_y + 5 };
                selection.HandleMouse(event(end, ViewportInteraction::MouseEvent::Move, modifiers));
                frame();
            }
            // The release is sent at the start point, not at the end. The outcome is still what
            // the last move covered, as the checks after the drags show.
            selection.HandleMouse(event(start, ViewportInteraction::MouseEvent::Up, modifiers));
            frame();
        };
        const auto& handles = selection.SelectionManipulators();

        m_updates = 0;
        drag(3, { 4, 3 }, 0); // over 3 and 4, then shrunk to 3 alone
        // Vertex 1 was selected by the click and stays, since a drag without Ctrl adds. The gizmo
        // then stands between x 3 and x 9, at 6.
        EXPECT_EQ(Selected(selection), (Indices{ 1, 3 }));
        EXPECT_FALSE(handles[4]->Selected());
        EXPECT_TRUE(handles[1]->Registered() && handles[3]->Registered());
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(6.0f, 0.0f, 0.0f)));
        // The updater runs once for the finished drag, not for each change of the rectangle on the
        // way.
        EXPECT_EQ(m_updates, 1);

        drag(1, { 3 }, Ctrl); // removes every selected vertex
        EXPECT_EQ(selection.TranslationManipulator(), nullptr);
        EXPECT_EQ(selection.GetState(), EditorVertexSelectionBase<VQ::Vector3>::State::Selecting);
        // After the last vertex is removed no handle may stay hidden: all are registered and can
        // be clicked again.
        for (const auto& handle : handles)
        {
            EXPECT_FALSE(handle->Selected());
            EXPECT_TRUE(handle->Registered());
        }

        drag(2, { 2 }, 0); // one vertex from nothing: a gizmo alone at it
        EXPECT_EQ(Selected(selection), (Indices{ 2 }));
        EXPECT_FALSE(handles[2]->Registered());
        m_updates = 0;
        // The rectangle covers vertex 0, but only vertex 2 is selected, so the removal has nothing
        // to remove.
        drag(0, { 0 }, Ctrl); // covers nothing selected
        EXPECT_EQ(m_updates, 0) << "a drag that changes nothing triggers no update";
        selection.Destroy();
    }

    //! A mouse event of the first button at the screen point.
    ViewportInteraction::MouseInteractionEvent ButtonEvent(VqFramework::ScreenPoint point, ViewportInteraction::MouseEvent kind)
    {
        ViewportInteraction::MouseInteractionEvent mouseEvent;
        mouseEvent.m_mouseInteraction.m_mousePick.m_screenCoordinates = point;
        mouseEvent.m_mouseInteraction.m_mouseButtons.m_mouseButtons = 1;
        mouseEvent.m_mouseEvent = kind;
        return mouseEvent;
    }

    TEST_F(VertexSelectionTest, ABoxDragLeavesTheVerticesBehindTheCameraAlone)
    {
        m_viewport.m_camera.m_viewportSize = { 800, 600 };
        m_viewport.m_camera.m_fovOrZoom = 1.0f;
        // The camera stands at (0, -10, 0) looking along +y: vertex 2 lies 10 behind it, where the projection mirrors
        // it onto the screen point of vertex 1, which lies 10 in front of it.
        TestVertexContainer<VQ::Vector3> container(
            Entity, { VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(3.0f, 0.0f, 0.0f), VQ::Vector3(-3.0f, -20.0f, 0.0f) });
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        // Relative to the camera, vertex 1 is at (3, 10) in x and y and vertex 2 at (-3, -10).
        // Both give 0.3 for x divided by depth, hence the same screen point; only the sign of the
        // depth tells them apart.
        const VqFramework::ScreenPoint at = VqFramework::WorldToScreen(VQ::Vector3(3.0f, 0.0f, 0.0f), m_viewport.m_camera);
        selection.HandleMouse(ButtonEvent({ at.m_x - 5, at.m_y - 5 }, ViewportInteraction::MouseEvent::Down));
        DrawViewportFrame();
        selection.HandleMouse(ButtonEvent({ at.m_x + 5, at.m_y + 5 }, ViewportInteraction::MouseEvent::Move));
        DrawViewportFrame();
        // Checked while the button is still down, since the handles already show the selection
        // during the drag. The list checked after the release is the committed result.
        EXPECT_FALSE(selection.SelectionManipulators()[2]->Selected()) << "not seen, not selected";
        selection.HandleMouse(ButtonEvent({ at.m_x - 5, at.m_y - 5 }, ViewportInteraction::MouseEvent::Up));
        DrawViewportFrame();
        EXPECT_EQ(Selected(selection), (Indices{ 1 }));
        selection.Destroy();
    }

    // Being in front of the camera is not enough for a vertex to be picked: it must also lie
    // beyond the near plane. The screen point cannot decide this, because it is the same for both
    // vertices.
    TEST_F(VertexSelectionTest, ABoxDragLeavesTheVerticesNearerThanTheNearPlaneAlone)
    {
        m_viewport.m_camera.m_viewportSize = { 800, 600 };
        m_viewport.m_camera.m_fovOrZoom = 1.0f;
        // The camera stands at (0, -10, 0) looking along +y with its near plane 0.1 in front of it. Each vertex 2
        // lies on the line from the camera to vertex 1, so it projects onto vertex 1's screen point, but closer to
        // the camera than the near plane, where nothing is drawn.
        const VQ::Vector3 camera(0.0f, -10.0f, 0.0f);
        const VQ::Vector3 seen(3.0f, 0.0f, 0.0f);
        struct Case
        {
            const char* m_name;
            float m_fractionOfTheWay;
        };
        const Case cases[] = {
            { "halfway to the near plane", 0.005f },
            { "just in front of the camera", 0.0001f },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            // Vertex 1 is 10 in front of the camera, so a fraction of 0.005 puts the hidden vertex
            // at depth 0.05 and 0.0001 puts it at 0.001. Both are nearer than the near plane at
            // 0.1.
            const VQ::Vector3 hidden = camera + (seen - camera) * test.m_fractionOfTheWay;
            TestVertexContainer<VQ::Vector3> container(Entity, { VQ::Vector3(0.0f, 0.0f, 0.0f), seen, hidden });
            EditorVertexSelectionFixed<VQ::Vector3> selection;
            Create(selection);
            const VqFramework::ScreenPoint at = VqFramework::WorldToScreen(seen, m_viewport.m_camera);
            selection.HandleMouse(ButtonEvent({ at.m_x - 5, at.m_y - 5 }, ViewportInteraction::MouseEvent::Down));
            DrawViewportFrame();
            selection.HandleMouse(ButtonEvent({ at.m_x + 5, at.m_y + 5 }, ViewportInteraction::MouseEvent::Move));
            DrawViewportFrame();
            EXPECT_FALSE(selection.SelectionManipulators()[2]->Selected()) << "not drawn, not selected";
            selection.HandleMouse(ButtonEvent({ at.m_x - 5, at.m_y - 5 }, ViewportInteraction::MouseEvent::Up));
            DrawViewportFrame();
            EXPECT_EQ(Selected(selection), (Indices{ 1 }));
            selection.Destroy();
        }
    }

    //! The modifier keys the editor reports as held now.
    struct HeldModifiers : ViewportInteraction::EditorModifierKeyRequestBus::Handler
    {
        // Answers the editor's question about the keys held now, apart from the modifiers that
        // travel with a mouse event. A test can so change a key without sending an event.
        HeldModifiers() { BusConnect(); }
        ~HeldModifiers() override { BusDisconnect(); }
        ViewportInteraction::KeyboardModifiers QueryKeyboardModifiers() override { return m_held; }
        ViewportInteraction::KeyboardModifiers m_held;
    };

    //! Pressing Ctrl mid-drag undoes the drag and redoes it as a removal, from what was selected when it began,
    //! at the next display of the viewport the drag is in. Escape before the Ctrl clears that selection: the
    //! recomputed drag then starts from nothing, and no handle shows as selected that the gizmo does not hold.
    TEST_F(VertexSelectionTest, PressingCtrlMidDragUndoesTheDragAndRedoesItAsARemoval)
    {
        // In the plain row vertex 1 is selected when the drag begins; the rectangle covers 3 and
        // 4. Turned into a removal it takes away nothing that was selected, so the drag's
        // additions vanish and vertex 1 remains.
        m_viewport.m_camera.m_viewportSize = { 800, 600 };
        m_viewport.m_camera.m_fovOrZoom = 1.0f;
        for (const bool escapeFirst : { false, true })
        {
            SCOPED_TRACE(escapeFirst ? "Escape, then Ctrl" : "Ctrl");
            HeldModifiers held;
            TestVertexContainer<VQ::Vector3> container(Entity, Row(5));
            EditorVertexSelectionFixed<VQ::Vector3> selection;
            Create(selection);
            ClickVertex(1);
            const auto at = [this](size_t index, int shift, ViewportInteraction::MouseEvent kind) {
                const VqFramework::ScreenPoint point = VqFramework::WorldToScreen(Row(index + 1).back(), m_viewport.m_camera);
                return ButtonEvent({ point.m_x + shift, point.m_y + shift }, kind);
            };
            selection.HandleMouse(at(3, -5, ViewportInteraction::MouseEvent::Down));
            DrawViewportFrame();
            selection.HandleMouse(at(4, 5, ViewportInteraction::MouseEvent::Move));
            DrawViewportFrame();
            const auto& handles = selection.SelectionManipulators();
            EXPECT_TRUE(handles[3]->Selected() && handles[4]->Selected());
            if (escapeFirst)
            {
                // Deselects in the middle of the drag. The additions of the rectangle stay visible
                // on the handles, but the selection the drag began from is gone and must not come
                // back when the drag is redone.
                const auto overrides = selection.ActionOverrides();
                ASSERT_EQ(overrides.size(), 1u);
                overrides[0].m_callback();
                ASSERT_EQ(selection.TranslationManipulator(), nullptr);
            }

            // The key changes without a mouse event, so the selection can learn of it only by
            // asking during a display.
            held.m_held.m_keyModifiers = Ctrl;
            UnitTest::RecordingDebugDisplay display;
            // The rectangle is in the pixels of the viewport it is dragged in: another viewport's frame, drawn
            // first, leaves it to that viewport even when its camera is the same.
            ManipulatorTestViewport other(1);
            // With equal cameras only the viewport id can tell the two apart, so the id has to be
            // what decides.
            other.m_camera = m_viewport.m_camera;
            selection.DisplayEntityViewport(VqFramework::ViewportInfo{ 1 }, display);
            EXPECT_TRUE(handles[3]->Selected() && handles[4]->Selected()) << "another viewport judges nothing";
            EXPECT_EQ(handles[1]->Selected(), !escapeFirst);
            // The id of the viewport the drag is in. This display alone, with no move in between,
            // has to undo the additions.
            selection.DisplayEntityViewport(VqFramework::ViewportInfo{ 0 }, display);
            EXPECT_FALSE(handles[3]->Selected() || handles[4]->Selected()) << "undone at the next display, without a move";
            EXPECT_EQ(handles[1]->Selected(), !escapeFirst);

            // The release carries Ctrl as well, in step with the held state, so the drag is
            // committed as a removal.
            auto up = at(4, 5, ViewportInteraction::MouseEvent::Up);
            up.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = Ctrl;
            selection.HandleMouse(up);
            EXPECT_EQ(Selected(selection), escapeFirst ? Indices{} : Indices{ 1 }) << "the rectangle covered nothing selected";
            // The handle flags are compared one by one with the gizmo's list, since a handle left
            // highlighted would show a selection that does not exist.
            for (size_t index = 0; index < handles.size(); ++index)
            {
                EXPECT_EQ(handles[index]->Selected(), !escapeFirst && index == 1) << "handle " << index;
            }
            selection.Destroy();
        }
    }

    //! A release can go missing (the button let go while another window had the mouse): the next drag starts over the
    //! one left open, whose changes were never committed.
    TEST_F(VertexSelectionTest, ADragWhoseReleaseNeverCameIsUndoneByTheNextDrag)
    {
        m_viewport.m_camera.m_viewportSize = { 800, 600 };
        m_viewport.m_camera.m_fovOrZoom = 1.0f;
        TestVertexContainer<VQ::Vector3> container(Entity, Row(5));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        ClickVertex(1);
        const auto at = [this](size_t index, int shift, ViewportInteraction::MouseEvent kind) {
            const VqFramework::ScreenPoint point = VqFramework::WorldToScreen(Row(index + 1).back(), m_viewport.m_camera);
            return ButtonEvent({ point.m_x + shift, point.m_y + shift }, kind);
        };
        const auto& handles = selection.SelectionManipulators();
        selection.HandleMouse(at(3, -5, ViewportInteraction::MouseEvent::Down));
        DrawViewportFrame();
        selection.HandleMouse(at(4, 5, ViewportInteraction::MouseEvent::Move));
        DrawViewportFrame();
        // The open drag has marked 3 and 4. These marks are provisional and have to be taken back
        // when the next press comes.
        ASSERT_TRUE(handles[3]->Selected() && handles[4]->Selected());

        // A second press without a release in between. The new drag covers vertex 3 alone, so a
        // mark left on vertex 4 could only come from the first one.
        selection.HandleMouse(at(3, -5, ViewportInteraction::MouseEvent::Down));
        DrawViewportFrame();
        selection.HandleMouse(at(3, 5, ViewportInteraction::MouseEvent::Move));
        DrawViewportFrame();
        selection.HandleMouse(at(3, 5, ViewportInteraction::MouseEvent::Up));
        // Vertex 1 from the click and vertex 3 from the second drag; vertex 4 is gone from the
        // list and from the handles.
        EXPECT_EQ(Selected(selection), (Indices{ 1, 3 }));
        for (size_t index = 0; index < handles.size(); ++index)
        {
            EXPECT_EQ(handles[index]->Selected(), index == 1 || index == 3) << "handle " << index;
        }
        selection.Destroy();
    }

    // Counts the warnings instead of showing them. The real one is a modal message, which would
    // hold the test until someone answered it.
    class QuietVariableSelection : public EditorVertexSelectionVariable<VQ::Vector3>
    {
    public:
        using EditorVertexSelectionVariable::EditorVertexSelectionVariable;
        int m_warnings = 0;

    protected:
        void ShowVertexDeletionWarning() override { ++m_warnings; }
    };

    TEST_F(VertexSelectionTest, DuplicatesGoRightAfterTheirOriginalsAndBecomeTheSelection)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(5));
        QuietVariableSelection selection(Pair);
        Create(selection);
        ClickVertex(1);
        ClickVertex(3, Ctrl);
        EditorVertexSelectionVariableRequestBus::Event(Pair, &EditorVertexSelectionVariableRequests::DuplicateSelectedVertices);
        ASSERT_EQ(container.m_vertices.size(), 7u);
        // Each copy follows its original directly, so the originals 1 and 3 give copies at 2 and
        // 5: the copy of 3 moves up by one for the vertex inserted before it.
        const std::vector<VQ::Vector3> expected = { Row(5)[0], Row(5)[1], Row(5)[1], Row(5)[2], Row(5)[3], Row(5)[3], Row(5)[4] };
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_TRUE(container.m_vertices[i].IsClose(expected[i])) << i;
        }
        // The copies are selected, not the originals, and the list holds the higher index first.
        // They lie at x 3 and 9, so the gizmo stands at 6.
        EXPECT_EQ(Selected(selection), (Indices{ 5, 2 }));
        EXPECT_TRUE(GizmoPosition(selection).IsClose(VQ::Vector3(6.0f, 0.0f, 0.0f)));
        int count = 0;
        EditorVertexSelectionVariableRequestBus::EventResult(count, Pair, &EditorVertexSelectionVariableRequests::GetSelectedVerticesCount);
        EXPECT_EQ(count, 2);
        selection.Destroy();
    }

    TEST_F(VertexSelectionTest, DeletingRemovesFromTheHighestIndexAndNeverTheLastVertex)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(4));
        QuietVariableSelection selection(Pair);
        Create(selection);
        // Vertex 0 is clicked without Ctrl to start the selection and the others are added to it,
        // until the whole container is selected.
        for (size_t i : { 0, 1, 2, 3 })
        {
            ClickVertex(i, i == 0 ? 0 : Ctrl);
        }
        // Deleting everything is refused as a whole: one warning, four vertices left and the
        // selection untouched, rather than three vertices removed and one spared.
        selection.DestroySelected();
        EXPECT_EQ(selection.m_warnings, 1);
        EXPECT_EQ(container.m_vertices.size(), 4u);
        EXPECT_EQ(Selected(selection).size(), 4u) << "a refused deletion keeps the selection";

        ClickVertex(0);
        ClickVertex(2, Ctrl);
        // Empties the log so that it holds the removals of this deletion alone.
        container.m_log.clear();
        const auto overrides = selection.ActionOverrides();
        ASSERT_EQ(overrides.size(), 3u);
        EXPECT_EQ(overrides[1].m_title, QStringLiteral("Delete Vertices"));
        overrides[1].m_callback();
        // The order matters because a removal shifts the later vertices down. Removing 0 first
        // would make old vertex 2 the new vertex 1, and removing index 2 would then take old
        // vertex 3.
        EXPECT_EQ(container.m_log, (std::vector<std::string>{ "remove 2", "remove 0" }));
        ASSERT_EQ(container.m_vertices.size(), 2u);
        EXPECT_TRUE(container.m_vertices[0].IsClose(Row(4)[1]));
        EXPECT_TRUE(container.m_vertices[1].IsClose(Row(4)[3]));
        EXPECT_EQ(selection.GetState(), EditorVertexSelectionBase<VQ::Vector3>::State::Selecting);
        selection.Destroy();
    }

    // Uses the real selection class, so that the refusal goes through the actual message box.
    TEST_F(VertexSelectionTest, AnAltClickDeletesOneVertexAndTheLastOneIsRefusedWithAMessage)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(2));
        EditorVertexSelectionVariable<VQ::Vector3> selection(Pair);
        Create(selection);
        // Alt over a handle greys it out.
        UnitTest::RecordingDebugDisplay display;
        m_manager.DrawManipulators(display, m_viewport.m_camera, Mouse(VQ::Vector3(3.0f, -10.0f, 0.0f), 0, Alt));
        // The same frame is drawn twice with the mouse on the handle, so that the second one runs
        // with the hover already known. The display keeps the calls of both, and grey has to
        // appear in at least one.
        m_manager.DrawManipulators(display, m_viewport.m_camera, Mouse(VQ::Vector3(3.0f, -10.0f, 0.0f), 0, Alt));
        bool grey = false;
        for (const auto& color : display.Named("SetColor"))
        {
            grey = grey || UnitTest::ValuesNear(color.m_values, { 0.5f, 0.5f, 0.5f, 0.5f });
        }
        EXPECT_TRUE(grey);

        ClickVertex(1, Alt);
        EXPECT_EQ(container.m_log, (std::vector<std::string>{ "remove 1" }));
        selection.Destroy();
        // The container now has one vertex fewer, so the selection is built again to have one
        // handle for each remaining vertex.
        Create(selection);

        QString shown;
        // Has to be set up before the click: the message box runs its own event loop, and the
        // click does not return until the box has been answered.
        VqTest::AnswerNextModal([&shown](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle() + ": " + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        ClickVertex(0, Alt);
        EXPECT_EQ(shown, QStringLiteral("Information: It is not possible to delete all vertices."));
        EXPECT_EQ(container.m_vertices.size(), 1u);
        selection.Destroy();
    }

    TEST_F(VertexSelectionTest, TheWindowUnderTheLastVertexMessageMayCloseWhileTheMessageIsOpen)
    {
        // The message comes up over the active window, which may close while the message runs its event loop.
        TestVertexContainer<VQ::Vector3> container(Entity, Row(1));
        EditorVertexSelectionVariable<VQ::Vector3> selection(Pair);
        Create(selection);
        // Deliberately not held by a smart pointer, since the answer to the message below deletes
        // it.
        auto* window = new QWidget();
        window->show();
        QApplication::setActiveWindow(window);
        // The message takes the active window as its parent, so the rest has a meaning only if
        // this window really is the active one.
        ASSERT_EQ(QApplication::activeWindow(), window);
        bool overWindow = false;
        VqTest::AnswerNextModal([&](QWidget* box) {
            // The parent is compared before the window is deleted. In Qt a deleted widget deletes
            // its children too, so the message box disappears while its event loop is still
            // running, and the click still has to return normally.
            overWindow = box->parentWidget() == window;
            delete window;
        });
        ClickVertex(0, Alt);
        EXPECT_TRUE(overWindow);
        EXPECT_EQ(container.m_vertices.size(), 1u);
        selection.Destroy();
    }

    TEST_F(VertexSelectionTest, TheEditorsVertexActionsReachEveryActiveSelectionAndFollowTheSelection)
    {
        HotKeyManager hotKeys;
        MenuManager menus(nullptr);
        const VQ::EntityComponentIdPair other(VQ::EntityId(6000), 3);
        // Both components belong to the mode, so an action triggered once is meant for both
        // selections.
        OneComponentMode componentMode({ Pair, other });
        TestVertexContainer<VQ::Vector3> container(Entity, Row(4));
        // Out of the way of the clicks on the first entity's vertices.
        TestVertexContainer<VQ::Vector3> otherContainer(
            other.GetEntityId(), { VQ::Vector3(0.0f, 0.0f, 20.0f), VQ::Vector3(3.0f, 0.0f, 20.0f), VQ::Vector3(6.0f, 0.0f, 20.0f) });
        VqToolsFramework::ActionProperties endProperties;
        endProperties.m_name = "End";
        m_actions.RegisterAction("zeno.context.editor.mainwindow", "zeno.action.componentMode.end", endProperties, []() {});

        MenuProperties editMenu;
        editMenu.m_name = "Edit";
        menus.RegisterMenu("zeno.menu.editor.edit", editMenu);
        EditorVertexSelectionActionManagement::RegisterEditorVertexSelectionActions();
        EditorVertexSelectionActionManagement::BindEditorVertexSelectionActionsToMenus();
        EditorVertexSelectionActionManagement::DisableComponentModeEndOnVertexSelection();
        // The three entries are expected at 6000, 6001 and 6002, in the order listed here.
        int sortKey = 6000;
        for (const char* action : { "zeno.action.vertexSelection.duplicate", "zeno.action.vertexSelection.delete",
                 "zeno.action.vertexSelection.clearSelection" })
        {
            const auto key = menus.GetSortKeyOfActionInMenu("zeno.menu.editor.edit", action);
            ASSERT_TRUE(key.IsSuccess()) << action;
            EXPECT_EQ(key.GetValue(), sortKey++);
        }
        QuietVariableSelection selection(Pair);
        QuietVariableSelection otherSelection(other);
        Create(selection);
        // Created directly because the fixture's helper is bound to the first pair.
        otherSelection.Create(other, TestManagerId, nullptr, TranslationManipulators::Dimensions::Three, &ConfigureTranslationManipulatorAppearance3d);

        // An action that is not registered counts as disabled, so a misspelt name would fail the
        // checks that expect true.
        const auto enabled = [this](const char* action) {
            const auto result = m_actions.IsActionEnabled(action);
            return result.IsSuccess() && result.GetValue();
        };
        EXPECT_TRUE(IsVertexSelectionEmpty());
        EXPECT_FALSE(enabled("zeno.action.vertexSelection.delete"));
        EXPECT_TRUE(enabled("zeno.action.componentMode.end"));

        ClickVertex(0);
        ClickVertex(2, Ctrl);
        EXPECT_FALSE(IsVertexSelectionEmpty());
        EXPECT_TRUE(enabled("zeno.action.vertexSelection.delete"));
        // Ending the component mode is blocked while vertices are selected, so that Escape can
        // first deselect them instead of leaving the mode.
        EXPECT_FALSE(enabled("zeno.action.componentMode.end"));

        m_actions.TriggerAction("zeno.action.vertexSelection.delete");
        EXPECT_EQ(container.m_vertices.size(), 2u);
        // The action reached both selections, but this one has no selected vertices, so its
        // container keeps all three.
        EXPECT_EQ(otherContainer.m_vertices.size(), 3u) << "the other selection had nothing selected";

        ClickVertex(0);
        m_actions.TriggerAction("zeno.action.vertexSelection.clearSelection");
        EXPECT_TRUE(IsVertexSelectionEmpty());
        EXPECT_FALSE(enabled("zeno.action.vertexSelection.duplicate"));
        EXPECT_TRUE(enabled("zeno.action.componentMode.end"));
        otherSelection.Destroy();
        selection.Destroy();
    }

    // The receivers hear an action one after the other, and the first one changes the list of
    // active components as it does so. Those that were active when the action was triggered must
    // still be served, and one that joins later must not be.
    TEST_F(VertexSelectionTest, AVertexActionWhoseEventEndsOrStartsAComponentModeReachesTheComponentsActiveWhenItWasTriggered)
    {
        HotKeyManager hotKeys;
        const VQ::EntityComponentIdPair first(VQ::EntityId(7001), 1);
        const VQ::EntityComponentIdPair second(VQ::EntityId(7002), 1);
        const VQ::EntityComponentIdPair added(VQ::EntityId(7003), 1);
        EditorVertexSelectionActionManagement::RegisterEditorVertexSelectionActions();
        struct Change
        {
            const char* m_name;
            std::vector<VQ::EntityComponentIdPair> m_activeAfter;
        };
        // The three rows empty the list, shorten it and lengthen it, which are the changes that
        // would upset a loop still running over it.
        const Change changes[] = {
            { "the mode ends", {} },
            { "the other component leaves", { first } },
            { "a component joins", { first, second, added } },
        };
        const std::pair<const char*, const char*> actions[] = {
            { "zeno.action.vertexSelection.duplicate", "duplicate" },
            { "zeno.action.vertexSelection.delete", "delete" },
            { "zeno.action.vertexSelection.clearSelection", "clear" },
        };
        for (const Change& change : changes)
        {
            for (const auto& action : actions)
            {
                SCOPED_TRACE(std::string(change.m_name) + ", " + action.second);
                LiveComponentModes modes({ first, second });
                std::vector<std::string> log;
                // The change happens inside the first event, before the second receiver has heard
                // anything.
                VertexActionReceiver firstReceiver(first, log, [&modes, &change]() { modes.Change(change.m_activeAfter); });
                VertexActionReceiver secondReceiver(second, log);
                // Connected from the start, so an event sent to the added component would show up
                // in the log.
                VertexActionReceiver addedReceiver(added, log);
                ASSERT_TRUE(m_actions.TriggerAction(action.first).IsSuccess());
                EXPECT_FALSE(modes.m_changedDuringWalk) << "the components are not walked while their events run";
                const std::string event = action.second;
                // The same two entries are expected for each change, even when the mode has ended
                // and the list is empty.
                EXPECT_EQ(log, (std::vector<std::string>{ event + " 7001", event + " 7002" }));
            }
        }
    }

    // The container told of a moved vertex may clear or rebuild the selection from there; the move of the selection
    // that was dragged still reaches every vertex of it, and nothing freed is touched.
    TEST_F(VertexSelectionTest, AContainerThatClearsOrRebuildsTheSelectionWhenAVertexMovesStillGetsTheWholeMove)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        //! Runs the reaction once, at the first vertex it is asked to move.
        struct ReactingContainer : TestVertexContainer<VQ::Vector3>
        {
            using TestVertexContainer<VQ::Vector3>::TestVertexContainer;
            bool UpdateVertex(size_t index, const VQ::Vector3& vertex) override
            {
                // Moves the reaction into a local and clears the member first, so it runs once and
                // stays alive while it runs, even if it leads back into this method.
                if (const std::function<void()> react = std::exchange(m_react, nullptr))
                {
                    react();
                }
                // The reaction comes before the write, so the selection has already been cleared
                // or rebuilt when the first vertex is changed.
                return TestVertexContainer<VQ::Vector3>::UpdateVertex(index, vertex);
            }
            std::function<void()> m_react;
        };
        struct Case
        {
            const char* name;
            std::function<void(EditorVertexSelectionFixed<VQ::Vector3>&)> react;
        };
        const Case cases[] = {
            { "cleared", [](EditorVertexSelectionFixed<VQ::Vector3>& selection) { selection.ClearSelected(); } },
            { "rebuilt",
                [this](EditorVertexSelectionFixed<VQ::Vector3>& selection)
                {
                    // Destroys the very selection whose move is still in progress further up the
                    // call stack, then builds new handles over the same container.
                    selection.Destroy();
                    Create(selection);
                } },
        };
        for (const Case& c : cases)
        {
            ReactingContainer container(Entity, Row(4));
            EditorVertexSelectionFixed<VQ::Vector3> selection;
            Create(selection);
            ClickVertex(0);
            ClickVertex(1, Ctrl);
            ClickVertex(2, Ctrl);
            ASSERT_EQ(Selected(selection), (Indices{ 0, 1, 2 })) << c.name;
            // Set after the clicks, so the first vertex update of the move below is what triggers
            // it.
            container.m_react = [&selection, &c] { c.react(selection); };
            selection.SetSelectedPosition(VQ::Vector3(4.0f, 0.0f, 0.0f));
            // The selected vertices at x 0, 3 and 6 have their centre at 3, so a target of 4 moves
            // each by 1. Vertex 3 was not selected and stays at 9.
            EXPECT_EQ(container.m_vertices, (std::vector<VQ::Vector3>{ VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(4.0f, 0.0f, 0.0f),
                                                 VQ::Vector3(7.0f, 0.0f, 0.0f), VQ::Vector3(9.0f, 0.0f, 0.0f) }))
                << c.name;
            EXPECT_EQ(selection.TranslationManipulator(), nullptr) << c.name;
            selection.Destroy();
        }
    }

    // Created again without being destroyed first (an owner rebuilding it): the selection starts from nothing, so no
    // handle or gizmo of the first round is left registered over the new ones.
    TEST_F(VertexSelectionTest, ASelectionGoneWithoutDestroyLeavesNothingToClickInTheManager)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        TestVertexContainer<VQ::Vector3> container(Entity, Row(3));
        // Weak pointers do not keep the objects alive. If they are still valid after the selection
        // has gone, something else, such as the manager, still holds them.
        std::weak_ptr<BaseManipulator> handle;
        std::weak_ptr<BaseManipulator> gizmo;
        {
            // The scope ends the selection without a call to Destroy, with a vertex selected and
            // the gizmo in place, so its destructor has to give up both.
            EditorVertexSelectionFixed<VQ::Vector3> selection;
            Create(selection);
            ClickVertex(1);
            handle = selection.SelectionManipulators()[2]->weak_from_this();
            gizmo = selection.TranslationManipulator()->m_translationManipulators.GetSurfaceManipulator()->weak_from_this();
        }
        EXPECT_TRUE(handle.expired()) << "a handle of the selection";
        EXPECT_TRUE(gizmo.expired()) << "the gizmo of the selection";

        const VQ::Vector3 at(Row(3).back().GetX(), -10.0f, 0.0f);
        // The frame gives the manager the chance to find a handle under the mouse, so that the
        // refused press means nothing is there and not that nothing was looked for.
        Draw(Mouse(at));
        EXPECT_FALSE(m_manager.ConsumeViewportMousePress(Mouse(at, 1))) << "nothing left to pick where vertex 2 was";
        m_manager.ConsumeViewportMouseRelease(Mouse(at, 1));
    }

    TEST_F(VertexSelectionTest, ASecondCreateStartsFromNothing)
    {
        TestVertexContainer<VQ::Vector3> container(Entity, Row(3));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        // Holds the handles of the first round by shared pointer, so they can still be asked
        // whether they are registered after the selection has let go of them.
        const std::vector<VQStd::shared_ptr<SelectionManipulator>> first(
            selection.SelectionManipulators().begin(), selection.SelectionManipulators().end());
        ClickVertex(1);
        ASSERT_NE(selection.TranslationManipulator(), nullptr);
        // Weakly: a gizmo left registered is kept alive by the manager, one properly gone is freed.
        const std::weak_ptr<BaseManipulator> oldGizmo =
            selection.TranslationManipulator()->m_translationManipulators.GetSurfaceManipulator()->weak_from_this();

        // The second round begins with a vertex selected and a gizmo present. Both have to be gone
        // afterwards, and the count must be 3 handles, not 6.
        Create(selection);
        EXPECT_EQ(selection.SelectionManipulators().size(), 3u) << "one handle per vertex";
        for (std::size_t index = 0; index < first.size(); ++index)
        {
            EXPECT_FALSE(first[index]->Registered()) << "handle " << index << " of the first round";
        }
        EXPECT_EQ(selection.TranslationManipulator(), nullptr);
        EXPECT_TRUE(oldGizmo.expired()) << "the gizmo of the first round";

        // A click in the second round has to reach a new handle; an old one still registered at
        // the same place could take the press instead.
        ClickVertex(2);
        EXPECT_EQ(Selected(selection), (Indices{ 2 }));
        EXPECT_FALSE(selection.SelectionManipulators()[2]->Registered()) << "the gizmo sits alone at the selected vertex";
        selection.Destroy();
    }
} // namespace EditorVertexSelectionTests

namespace EditorVertexSelectionTests
{
    // An owner rebuilding its selection when the vertex count changes destroys it mid-translation and creates it
    // again: the new round starts where a fresh selection does, with the selecting state's actions.
    TEST_F(VertexSelectionTest, CreateAfterDestroyStartsInTheSelectingState)
    {
        using State = EditorVertexSelectionBase<VQ::Vector3>::State;
        TestVertexContainer<VQ::Vector3> container(Entity, Row(3));
        EditorVertexSelectionFixed<VQ::Vector3> selection;
        Create(selection);
        ClickVertex(1);
        ASSERT_EQ(selection.GetState(), State::Translating);
        ASSERT_EQ(selection.ActionOverrides().size(), 1u) << "the translating state offers Deselect";

        // The count is reset after the click, so the 1 expected below belongs to Destroy alone.
        m_refreshes.m_refreshes = 0;
        selection.Destroy();
        EXPECT_EQ(selection.GetState(), State::Selecting);
        EXPECT_TRUE(selection.ActionOverrides().empty());
        EXPECT_EQ(m_refreshes.m_refreshes, 1) << "the component mode re-reads the actions";
        selection.Destroy();
        // The first Destroy has already returned to the selecting state, so the second finds no
        // change to announce.
        EXPECT_EQ(m_refreshes.m_refreshes, 1) << "a second Destroy changes nothing";

        Create(selection);
        EXPECT_EQ(selection.GetState(), State::Selecting);
        EXPECT_EQ(selection.TranslationManipulator(), nullptr);
        EXPECT_TRUE(selection.ActionOverrides().empty());

        ClickVertex(2);
        EXPECT_EQ(Selected(selection), (Indices{ 2 }));
        EXPECT_EQ(selection.GetState(), State::Translating);
        // One from Destroy and one from this click. Create adds none, because the state was
        // already Selecting.
        EXPECT_EQ(m_refreshes.m_refreshes, 2) << "the click's change of state is announced again";

        // A selection going away mid-translation asks no one to re-read its actions: its owner is being torn down.
        {
            EditorVertexSelectionFixed<VQ::Vector3> doomed;
            // The first selection is removed before the other is created over the same container,
            // so their handles do not compete for the click.
            selection.Destroy();
            Create(doomed);
            ClickVertex(0);
            ASSERT_EQ(doomed.GetState(), State::Translating);
            // Reset as the last step in the scope, so that whatever is counted afterwards comes
            // from the destructor of doomed, which runs while it is still translating.
            m_refreshes.m_refreshes = 0;
        }
        EXPECT_EQ(m_refreshes.m_refreshes, 0);
    }
} // namespace EditorVertexSelectionTests

/*
 * Checks what the transform selection draws in a viewport by reading back the calls kept by a
 * RecordingDebugDisplay. DrawnIn pairs each recorded shape with the colour set before it, and
 * InColor, Ends and PreviewAxes narrow the result to the lines or boxes a test is about. Frame3d
 * and Frame2d each run one drawing pass into a fresh recorder; Frame3d first advances the world so
 * that a test's changes reach the entity cache. The fixture registers a console for the drawing
 * variables, and its destructor drops the selection, resets the variables and then takes the
 * console down.
 */
#include "TransformSelectionViewportUi.h"

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionDisplay.h>

#include <Common/RecordingDebugDisplay.h>
#include <Console/ConsoleFixture.h>

#include <VqCore/Math/Color.h>

#include <gtest/gtest.h>

namespace
{
    using namespace TransformSelectionWorld;
    using UnitTest::RecordingDebugDisplay;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    // Matched to within 1e-3, so 200 / 255, about 0.784, needs no exact float. PreviewAxes finds
    // its lines by these three colours, so they must stay distinct from the other line colours of
    // a pass.
    const VQ::Color PreviewX(200.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f);
    const VQ::Color PreviewY(127.0f / 255.0f, 190.0f / 255.0f, 127.0f / 255.0f, 1.0f);
    const VQ::Color PreviewZ(120.0f / 255.0f, 120.0f / 255.0f, 180.0f / 255.0f, 1.0f);
    const VQ::Color GizmoColors[] = { VQ::Color(1.0f, 0.349f, 0.369f, 1.0f), VQ::Color(0.541f, 0.788f, 0.149f, 1.0f),
        VQ::Color(0.098f, 0.51f, 0.769f, 1.0f) };
    const VQ::Color LockedPivot(0.5f, 0.5f, 0.5f, 1.0f);
    const VQ::Color VisiblePivot(1.0f, 1.0f, 0.0f, 0.9f);
    // Equal to White, but the two do not clash: this one is looked up among wire boxes, White is
    // compared with text labels.
    const VQ::Color HiddenPivot(1.0f, 1.0f, 1.0f, 1.0f);
    const VQ::Color White(1.0f, 1.0f, 1.0f, 1.0f);

    //! One drawn shape (line, box or 2D line) with the colour set before it.
    struct Drawn
    {
        std::string m_name;
        VQ::Color m_color;
        // The meaning depends on the call: a DrawLine has its two ends as six values, a DrawLine2d
        // its start, its end and then a depth.
        std::vector<float> m_values;
        std::string m_text;
    };

    // Colour is state in the display, not part of a shape, so the calls are walked in order and
    // the latest SetColor is carried to each shape of the wanted name. A shape drawn before the
    // first SetColor gets the zero colour, which matches none of the colours above.
    std::vector<Drawn> DrawnIn(const RecordingDebugDisplay& display, const char* name)
    {
        std::vector<Drawn> drawn;
        VQ::Color color = VQ::Color::CreateZero();
        for (const RecordingDebugDisplay::Call& call : display.Calls())
        {
            if (call.m_name == "SetColor")
            {
                color = VQ::Color(call.m_values[0], call.m_values[1], call.m_values[2], call.m_values[3]);
            }
            else if (call.m_name == name)
            {
                drawn.push_back({ call.m_name, color, call.m_values, call.m_text });
            }
        }
        return drawn;
    }

    std::vector<Drawn> InColor(const std::vector<Drawn>& drawn, const VQ::Color& color)
    {
        std::vector<Drawn> found;
        for (const Drawn& shape : drawn)
        {
            if (shape.m_color.IsClose(color, 1e-3f))
            {
                found.push_back(shape);
            }
        }
        return found;
    }

    //! The line's two ends from its six recorded values.
    std::pair<VQ::Vector3, VQ::Vector3> Ends(const Drawn& line)
    {
        // Needs six values. It also serves DrawWireBox, where the two ends are the minimum and
        // maximum corners.
        const std::vector<float>& v = line.m_values;
        return { VQ::Vector3(v[0], v[1], v[2]), VQ::Vector3(v[3], v[4], v[5]) };
    }

    //! The preview-axis lines of a drawing, X, Y then Z as they were drawn.
    std::vector<std::pair<VQ::Vector3, VQ::Vector3>> PreviewAxes(const RecordingDebugDisplay& display)
    {
        std::vector<std::pair<VQ::Vector3, VQ::Vector3>> axes;
        for (const Drawn& line : DrawnIn(display, "DrawLine"))
        {
            if (line.m_color.IsClose(PreviewX, 1e-3f) || line.m_color.IsClose(PreviewY, 1e-3f) || line.m_color.IsClose(PreviewZ, 1e-3f))
            {
                axes.push_back(Ends(line));
            }
        }
        return axes;
    }

    TEST(DrawPreviewAxisTest, DrawsEachAxisTowardsTheCameraAtTheGivenLengthBetweenTheRenderStateSwitches)
    {
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
        struct Case
        {
            const char* m_name;
            VQ::Transform m_transform;
            //! The three line ends, X, Y, Z; every line starts at the translation.
            VQ::Vector3 m_ends[3];
        };
        const VQ::Vector3 at(5.0f, 0.0f, 0.0f);
        // An axis flips when it points away from the camera, as seen from the translation. For
        // "turned" the camera lies in direction (0, -10, 0) - (5, 0, 0) = (-5, -10, 0). X runs
        // along +y, product -10, so it flips and ends at (5, -2, 0); y runs along -x, product 5,
        // so it stays and ends at (3, 0, 0). Z is at right angles, product 0, and keeps its sign.
        const Case cases[] = {
            // The camera looks along +y: the y axis points back at it.
            { "identity", VQ::Transform::CreateIdentity(),
                { VQ::Vector3(2.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, -2.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 2.0f) } },
            // Turned a quarter about z at (5, 0, 0): x runs along +y and flips, y runs along -x and stays.
            { "turned", VQ::Transform(at, VQ::Quaternion::CreateRotationZ(VQ::Constants::HalfPi), 1.0f),
                { at + VQ::Vector3(0.0f, -2.0f, 0.0f), at + VQ::Vector3(-2.0f, 0.0f, 0.0f), at + VQ::Vector3(0.0f, 0.0f, 2.0f) } },
            // Scaled up the length stays; at (5, 0, 0) the camera sees it from -x too, so x flips as well.
            { "scaled up", VQ::Transform(at, VQ::Quaternion::CreateIdentity(), 3.0f),
                { at + VQ::Vector3(-2.0f, 0.0f, 0.0f), at + VQ::Vector3(0.0f, -2.0f, 0.0f), at + VQ::Vector3(0.0f, 0.0f, 2.0f) } },
            { "scaled to nothing", VQ::Transform(at, VQ::Quaternion::CreateIdentity(), 0.0f), { at, at, at } },
        };
        for (const Case& c : cases)
        {
            RecordingDebugDisplay display;
            // A value that can be recognised when the closing SetState brings back what GetState
            // saved.
            display.m_state = 7;
            DrawPreviewAxis(display, c.m_transform, 2.0f, camera);
            // The whole sequence is compared: the state is saved before the first switch and
            // restored after the last, and a colour comes before each line.
            EXPECT_EQ(display.Names(), "GetState CullOff DepthTestOff DepthWriteOff SetLineWidth SetColor DrawLine SetColor DrawLine SetColor "
                                       "DrawLine CullOn DepthTestOn DepthWriteOn SetLineWidth SetState")
                << c.m_name;
            const std::vector<RecordingDebugDisplay::Call> widths = display.Named("SetLineWidth");
            EXPECT_TRUE(UnitTest::ValuesNear(widths.front().m_values, { 4.0f }));
            EXPECT_TRUE(UnitTest::ValuesNear(widths.back().m_values, { 1.0f }));
            EXPECT_TRUE(UnitTest::ValuesNear(display.Named("SetState").front().m_values, { 7.0f })) << "the saved state comes back";

            const std::vector<Drawn> lines = DrawnIn(display, "DrawLine");
            ASSERT_EQ(lines.size(), 3u);
            const VQ::Color colors[] = { PreviewX, PreviewY, PreviewZ };
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_TRUE(lines[axis].m_color.IsClose(colors[axis], 1e-3f)) << c.m_name << axis;
                EXPECT_TRUE(Near(Ends(lines[axis]).first, c.m_transform.GetTranslation())) << c.m_name << axis;
                // With a scale of 3 the length stays 2 and does not become 6. With a scale of 0 an
                // axis has no direction left to normalise, and its line must end where it starts.
                EXPECT_TRUE(Near(Ends(lines[axis]).second, c.m_ends[axis])) << c.m_name << axis;
            }
        }
    }

    // Answers that component mode is on for as long as the object lives, so a test controls the
    // mode by the object's scope.
    class ComponentModeAnswer : public ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        ComponentModeAnswer() { BusConnect(); }
        ~ComponentModeAnswer() override { BusDisconnect(); }
        bool InComponentMode() override { return true; }
    };

    //! Entities 1 and 2 at the top, 3 above 1 and its child.
    class TransformSelectionDisplayTest : public OverlayWorldTest
    {
    protected:
        // Entity 1 is at (-2, 0, 0), 2 at (2, 0, 0) and 3 at (-2, 0, 3). The mouse positions in
        // the tests below are given as world x and z.
        TransformSelectionDisplayTest() { m_world.AddTwoRootsAndAChild(); }
        ~TransformSelectionDisplayTest() override
        {
            // The selection is destroyed while the console is still registered, and the console
            // goes last because the two commands need it.
            m_selection.reset();
            // The variables outlive the console: put them back for the next test.
            m_console->PerformCommand("ed_viewportDrawPivot false");
            m_console->PerformCommand("ed_viewportDisplayManipulatorPosition false");
            VqTests::DestroyRegisteredConsole(m_console);
        }

        //! The 3D pass of one viewport frame, after the cache has followed the viewport.
        std::unique_ptr<RecordingDebugDisplay> Frame3d()
        {
            m_world.Frame();
            auto display = std::make_unique<RecordingDebugDisplay>();
            Selection().DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, *display);
            return display;
        }

        std::unique_ptr<RecordingDebugDisplay> Frame2d()
        {
            auto display = std::make_unique<RecordingDebugDisplay>();
            Selection().DisplayViewportSelection2d(VqFramework::ViewportInfo{ TestViewportId }, *display);
            return display;
        }

        // Turns a size on screen into a size in the world at this position, so the expected
        // lengths follow the camera's distance instead of being fixed numbers.
        float Multiplier(const VQ::Vector3& position) const { return CalculateScreenToWorldMultiplier(position, m_world.m_viewport.m_camera); }

        std::unique_ptr<VQ::Console> m_console = VqTests::CreateRegisteredConsole();
    };

    // A box needs the variable on, its entity selected and its entity in the viewport's cache. The
    // test withholds each of these at some point, and the box is then missing.
    TEST_F(TransformSelectionDisplayTest, PivotBoxesShowEachSelectedEntitysStateAndNeedTheVariableASelectionAndTheCache)
    {
        Selection(Ids({ 1, 2, 3 }));
        m_world[2].m_visible = false;
        m_world[3].m_visible = false;
        m_world[3].m_locked = true; // locked wins over hidden
        EXPECT_TRUE(DrawnIn(*Frame3d(), "DrawWireBox").empty()) << "the variable is off by default";

        m_console->PerformCommand("ed_viewportDrawPivot true");
        const std::unique_ptr<RecordingDebugDisplay> display = Frame3d();
        const std::vector<Drawn> boxes = DrawnIn(*display, "DrawWireBox");
        EXPECT_EQ(boxes.size(), 3u) << "one for each selected entity";
        // Entity 1 is plain, 2 is hidden, and 3 is both hidden and locked and so drawn as locked.
        // The three colours differ, so a box is found without relying on the drawing order.
        const std::pair<VQ::Color, VQ::Vector3> expected[] = { { VisiblePivot, VQ::Vector3(-2.0f, 0.0f, 0.0f) },
            { HiddenPivot, VQ::Vector3(2.0f, 0.0f, 0.0f) }, { LockedPivot, VQ::Vector3(-2.0f, 0.0f, 3.0f) } };
        for (const auto& [color, center] : expected)
        {
            const std::vector<Drawn> found = InColor(boxes, color);
            ASSERT_EQ(found.size(), 1u) << center.GetX() << " " << center.GetZ();
            // Half the box's edge: the corners lie this far from the pivot along each of the three
            // axes.
            const float h = 0.075f * Multiplier(center);
            EXPECT_TRUE(Near(Ends(found[0]).first, center - VQ::Vector3(h), 1e-4f));
            EXPECT_TRUE(Near(Ends(found[0]).second, center + VQ::Vector3(h), 1e-4f));
        }
        // The boxes are drawn with depth test and culling off, and both come back on afterwards.
        const std::string names = display->Names();
        // The searches run outwards from the first box: backwards for the switches off, forwards
        // for a box directly followed by the switches on, which come in the reverse order.
        const std::size_t firstBox = names.find("DrawWireBox");
        ASSERT_NE(firstBox, std::string::npos);
        EXPECT_NE(names.rfind("DepthTestOff CullOff", firstBox), std::string::npos);
        EXPECT_NE(names.find("DrawWireBox CullOn DepthTestOn", firstBox), std::string::npos);

        // An entity the viewport does not show is not in the cache and gets no box.
        m_world.m_viewport.m_shown = Ids({ 1, 3 });
        // Entity 2 is still selected but left out of the viewport, so the box in the hidden colour
        // is the one that must be gone.
        EXPECT_TRUE(InColor(DrawnIn(*Frame3d(), "DrawWireBox"), HiddenPivot).empty());
        Selection().DeselectEntities();
        EXPECT_TRUE(DrawnIn(*Frame3d(), "DrawWireBox").empty()) << "nothing selected, no pivots";
    }

    // One frame reads the modifier keys and settles the reference frame, the checked button and
    // the manipulators' rotation together. A lock that is held wins over shift.
    TEST_F(TransformSelectionDisplayTest, ShiftTurnsTheManipulatorsToTheWorldUntilReleasedAndALockedFrameOverridesIt)
    {
        // The turn of 0.5 radians about z tells entity 1's own frame from the world's, whose
        // rotation is the identity. The entity has no parent, so its parent frame gives the
        // identity too.
        m_world[1].m_transform.SetWorldTM(VQ::Transform(VQ::Vector3(-2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(0.5f), 1.0f));
        EditorTransformComponentSelection& selection = Selection(Ids({ 1 }));
        selection.CreateSpaceSelectionCluster();
        const SpaceCluster& space = selection.GetSpaceCluster();
        const VQ::Quaternion own = VQ::Quaternion::CreateRotationZ(0.5f);

        struct Step
        {
            const char* m_name;
            VQ::u32 m_modifiers;
            ViewportUi::ButtonId m_press; //!< a space button pressed before the frame, or none
            ReferenceFrame m_frame;
            ViewportUi::ButtonId m_active;
            VQ::Quaternion m_orientation;
        };
        // The steps share one selection, so their order matters: the fourth locks local, the fifth
        // moves the lock to world, the sixth presses world again and releases it, and the last
        // locks parent. A step put in between changes what the later ones start from.
        const Step steps[] = {
            { "plain", 0, {}, ReferenceFrame::Local, space.m_localButtonId, own },
            { "shift held", Shift, {}, ReferenceFrame::World, space.m_worldButtonId, VQ::Quaternion::CreateIdentity() },
            { "shift released", 0, {}, ReferenceFrame::Local, space.m_localButtonId, own },
            { "local locked, shift held", Shift, space.m_localButtonId, ReferenceFrame::Local, space.m_localButtonId, own },
            { "lock moved to world", 0, space.m_worldButtonId, ReferenceFrame::World, space.m_worldButtonId, VQ::Quaternion::CreateIdentity() },
            { "lock released", 0, space.m_worldButtonId, ReferenceFrame::Local, space.m_localButtonId, own },
            { "parent locked, shift held", Shift, space.m_parentButtonId, ReferenceFrame::Parent, space.m_parentButtonId,
                VQ::Quaternion::CreateIdentity() },
        };
        for (const Step& step : steps)
        {
            m_world.m_keys.m_modifiers.m_keyModifiers = step.m_modifiers;
            if (step.m_press.Value() != 0)
            {
                m_ui.Click(step.m_press);
            }
            // Run for its effect on the selection; the drawing is not looked at.
            Frame3d();
            EXPECT_EQ(selection.GetReferenceFrame(), step.m_frame) << step.m_name;
            EXPECT_EQ(m_ui.CheckedButtons(space.m_spaceSelectionClusterId), std::vector<ViewportUi::ButtonId>{ step.m_active }) << step.m_name;
            EXPECT_TRUE(selection.GetManipulatorTransform()->GetRotation().IsClose(step.m_orientation, 1e-4f)) << step.m_name;
        }
    }

    TEST_F(TransformSelectionDisplayTest, TheParentsAxesShowWhileTheManipulatorsTakeTheParentsFrame)
    {
        EditorTransformComponentSelection& selection = Selection(Ids({ 3 }));
        selection.CreateSpaceSelectionCluster();
        EXPECT_TRUE(PreviewAxes(*Frame3d()).empty()) << "local frame: no parent axes";

        m_ui.Click(selection.GetSpaceCluster().m_parentButtonId);
        const auto axes = PreviewAxes(*Frame3d());
        ASSERT_EQ(axes.size(), 3u);
        // Entity 3 is selected, but the axes belong at its parent, entity 1, and not at the
        // child's own place 3 units higher.
        const VQ::Vector3 parent(-2.0f, 0.0f, 0.0f);
        for (const auto& [from, to] : axes)
        {
            EXPECT_TRUE(Near(from, parent));
            EXPECT_NEAR((to - from).GetLength(), Multiplier(parent), 1e-4f);
        }

        selection.DeselectEntities();
        EXPECT_TRUE(PreviewAxes(*Frame3d()).empty()) << "nothing selected";
    }

    // Follows a drag from press through move to release and looks at the axes after each. They
    // mark where the drag began, so they stay behind when the entity moves.
    TEST_F(TransformSelectionDisplayTest, ADragShowsTheAxesWhereItStartedAtTwiceTheScreenSize)
    {
        Selection(Ids({ 1 }));
        EXPECT_TRUE(PreviewAxes(*Frame3d()).empty());
        m_world.DrawManipulators();
        // The press lands 1 unit to the right of entity 1, and the manager must report it as
        // consumed: without a manipulator under the mouse there would be no drag to look at.
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(m_world.At(MouseEvent::Down, -1.0f, 0.0f).m_mouseInteraction));
        EXPECT_EQ(DrawnIn(*Frame3d(), "DrawLine").size(), 3u) << "the axes show from the press on, before any move";
        m_world.m_manager->ConsumeViewportMouseMove(m_world.At(MouseEvent::Move, 0.0f, 0.0f, 0).m_mouseInteraction);

        const std::unique_ptr<RecordingDebugDisplay> display = Frame3d();
        EXPECT_EQ(DrawnIn(*display, "DrawLine").size(), 3u) << "the axes are the only lines";
        const auto axes = PreviewAxes(*display);
        ASSERT_EQ(axes.size(), 3u);
        // The mouse went from x = -1 to 0, yet the lines must still start at -2, where the entity
        // was before the drag.
        const VQ::Vector3 start(-2.0f, 0.0f, 0.0f);
        for (const auto& [from, to] : axes)
        {
            EXPECT_TRUE(Near(from, start));
            EXPECT_NEAR((to - from).GetLength(), 2.0f * Multiplier(start), 1e-4f);
        }
        m_world.m_manager->ConsumeViewportMouseRelease(m_world.At(MouseEvent::Up, 0.0f, 0.0f).m_mouseInteraction);
        EXPECT_TRUE(DrawnIn(*Frame3d(), "DrawLine").empty()) << "the drag is over";
    }

    TEST_F(TransformSelectionDisplayTest, TheSnappingGridIsDrawnOnTheManipulatorsOnlyWhenMovingWithGridSnappingShownOutsideComponentMode)
    {
        EditorTransformComponentSelection& selection = Selection(Ids({ 1 }));
        struct Case
        {
            const char* m_name;
            bool m_showGrid;
            bool m_gridSnapping;
            Mode m_mode;
            bool m_componentMode;
            bool m_selected;
            bool m_drawn;
        };
        // The first case meets every condition and each of the others changes a single one, so a
        // failing case names the condition that was missed.
        const Case cases[] = {
            { "moving", true, true, Mode::Translation, false, true, true },
            { "rotating", true, true, Mode::Rotation, false, true, false },
            { "scaling", true, true, Mode::Scale, false, true, false },
            { "component mode", true, true, Mode::Translation, true, true, false },
            { "grid snapping off", true, false, Mode::Translation, false, true, false },
            { "grid not shown", false, true, Mode::Translation, false, true, false },
            { "nothing selected", true, true, Mode::Translation, false, false, false },
        };
        // The case with nothing selected has to stay last, because the loop does not select the
        // entity again.
        for (const Case& c : cases)
        {
            m_world.m_viewport.m_showGrid = c.m_showGrid;
            m_world.m_viewport.m_gridSnapping = c.m_gridSnapping;
            m_world.m_viewport.m_gridSize = 0.5f;
            selection.SetTransformMode(c.m_mode);
            if (!c.m_selected)
            {
                selection.DeselectEntities();
            }
            // Lives until the end of the pass, so the mode is on during the frame below and off
            // again for the next case.
            std::unique_ptr<ComponentModeAnswer> componentMode = c.m_componentMode ? std::make_unique<ComponentModeAnswer>() : nullptr;
            const std::unique_ptr<RecordingDebugDisplay> display = Frame3d();
            const std::vector<RecordingDebugDisplay::Call> grids = display->Named("DrawLines");
            ASSERT_EQ(grids.size(), c.m_drawn ? 1u : 0u) << c.m_name;
            if (c.m_drawn)
            {
                // The grid is laid in the manipulators' frame.
                const std::vector<RecordingDebugDisplay::Call> frames = display->Named("PushMatrix");
                ASSERT_FALSE(frames.empty());
                // These values match entity 1's transform, at (-2, 0, 0) with no rotation and a
                // scale of 1, so the grid follows the manipulators and not the world's origin.
                EXPECT_TRUE(UnitTest::ValuesNear(frames.back().m_values, { -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f }));
            }
        }
    }

    // The selection box belongs to the 2D pass and must not depend on a selection: the drag leaves
    // it open, it is drawn once, and the release removes it.
    TEST_F(TransformSelectionDisplayTest, WithNothingSelectedABoxUnderWayIsStillDrawn)
    {
        EditorTransformComponentSelection& selection = Selection();
        // A box over empty space below the entities.
        m_world.BoxDrag(selection, { -1.0f, -2.0f }, { 1.0f, -3.0f }, 0, false);
        // Had the box caught an entity, the drawing below would no longer be the case with nothing
        // selected.
        ASSERT_TRUE(selection.GetSelectedEntityIds().empty());
        EXPECT_EQ(Frame2d()->Named("DrawWireQuad2d").size(), 1u);
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Up, 1.0f, -3.0f));
        EXPECT_TRUE(Frame2d()->Named("DrawWireQuad2d").empty()) << "released: the box is gone";
    }

    TEST_F(TransformSelectionDisplayTest, TheManipulatorPositionIsWrittenBottomLeftWhenAsked)
    {
        EXPECT_TRUE(DrawnIn(*Frame2d(), "Draw2dTextLabel").size() == 3u) << "only the gizmo's labels by default";
        m_console->PerformCommand("ed_viewportDisplayManipulatorPosition true");
        const std::pair<EntityIdList, std::string> cases[] = {
            { {}, "Manipulator World Position: none" },
            { Ids({ 1 }), "Manipulator World Position: -2.00000000,0.00000000,0.00000000" },
        };
        for (const auto& [selected, text] : cases)
        {
            m_world.m_host.SetSelectedEntities(selected);
            const std::vector<Drawn> labels = DrawnIn(*Frame2d(), "Draw2dTextLabel");
            // The position comes first and the gizmo's three labels follow, so index 0 is the text
            // under test.
            ASSERT_EQ(labels.size(), 4u);
            EXPECT_EQ(labels[0].m_text, text);
            EXPECT_TRUE(labels[0].m_color.IsClose(White));
            // 25 pixels above the bottom of the 100 pixel high viewport, not centred.
            EXPECT_TRUE(UnitTest::ValuesNear(labels[0].m_values, { 15.0f, 75.0f, 0.6f, 0.0f }));
        }
    }

    // Two views a quarter turn apart show that the gizmo's lines follow the camera while its
    // origin stays. Lines are given in fractions of the viewport, labels in pixels.
    TEST_F(TransformSelectionDisplayTest, TheOrientationGizmoSitsInItsCornerAndTurnsWithTheCamera)
    {
        struct Case
        {
            const char* m_name;
            VQ::Vector3 m_forward;
            VQ::Vector3 m_side;
            //! The axis that points along the view and so shrinks to a point.
            int m_viewAxis;
        };
        const Case cases[] = {
            { "looking along +y", VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(1.0f, 0.0f, 0.0f), 1 },
            { "looking along +x", VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, -1.0f, 0.0f), 0 },
        };
        for (const Case& c : cases)
        {
            m_world.m_viewport.m_camera.m_forward = c.m_forward;
            m_world.m_viewport.m_camera.m_side = c.m_side;
            const std::unique_ptr<RecordingDebugDisplay> display = Frame2d();
            const std::vector<Drawn> lines = DrawnIn(*display, "DrawLine2d");
            ASSERT_EQ(lines.size(), 3u) << c.m_name;
            // A tenth in from the right and from the top; in the viewport of 200 by 100 pixels
            // that is pixel (180, 10).
            const VQ::Vector2 origin(0.9f, 0.1f);
            for (int axis = 0; axis < 3; ++axis)
            {
                const std::vector<float>& v = lines[axis].m_values;
                EXPECT_TRUE(lines[axis].m_color.IsClose(GizmoColors[axis], 1e-3f)) << c.m_name << axis;
                EXPECT_TRUE(VQ::Vector2(v[0], v[1]).IsClose(origin, 1e-4f)) << c.m_name << axis << ": " << v[0] << " " << v[1];
                EXPECT_FLOAT_EQ(v[4], 1.0f) << "depth";
                const float length = VQ::Vector2(v[2] - v[0], v[3] - v[1]).GetLength();
                // The axis along the view projects onto the origin, so its line has no length; the
                // other two must be clearly longer than rounding error.
                if (axis == c.m_viewAxis)
                {
                    EXPECT_NEAR(length, 0.0f, 1e-4f) << c.m_name << axis;
                }
                else
                {
                    EXPECT_GT(length, 0.01f) << c.m_name << axis;
                }
            }
            // Z points up the screen (y grows downwards) whichever way the camera turns about it.
            EXPECT_NEAR(lines[2].m_values[2], 0.9f, 1e-4f) << c.m_name;
            EXPECT_LT(lines[2].m_values[3], 0.1f) << c.m_name;

            const std::vector<RecordingDebugDisplay::Call> widths = display->Named("SetLineWidth");
            ASSERT_EQ(widths.size(), 2u);
            EXPECT_TRUE(UnitTest::ValuesNear(widths[0].m_values, { 4.0f }));
            // The width goes back to 1 after the gizmo, so that its wide lines do not carry over
            // into later drawing.
            EXPECT_TRUE(UnitTest::ValuesNear(widths[1].m_values, { 1.0f }));

            const std::vector<Drawn> labels = DrawnIn(*display, "Draw2dTextLabel");
            ASSERT_EQ(labels.size(), 3u);
            const char* const texts[] = { "X", "Y", "Z" };
            for (int axis = 0; axis < 3; ++axis)
            {
                const std::vector<float>& v = lines[axis].m_values;
                const VQ::Vector2 end(v[2], v[3]);
                // The label sits a fifth of the line's length beyond its end. A line ending at
                // (0.95, 0.1), 0.05 from the origin, would put it at (0.96, 0.1), which is pixel
                // (192, 10). For the axis along the view it falls on the origin.
                const VQ::Vector2 label = end + (end - origin) * 0.2f;
                EXPECT_EQ(labels[axis].m_text, texts[axis]);
                EXPECT_TRUE(labels[axis].m_color.IsClose(White));
                EXPECT_TRUE(UnitTest::ValuesNear(labels[axis].m_values, { label.GetX() * 200.0f, label.GetY() * 100.0f, 1.0f, 1.0f }, 1e-3f))
                    << c.m_name << axis;
            }
        }
    }

    // Two jobs are left to the frame instead of the event that causes them: rebuilding the
    // manipulators after a lock change and moving the hover accent after a mouse move.
    TEST_F(TransformSelectionDisplayTest, TheFramesHousekeepingRebuildsADirtySelectionAndMovesTheHoverAccent)
    {
        EditorTransformComponentSelection& selection = Selection(Ids({ 1, 2 }));
        // The flag is set before the notification, so that whatever looks at the entity from then
        // on finds it locked.
        m_world[2].m_locked = true;
        EditorEntityLockComponentNotificationBus::Event(VQ::EntityId(2), &EditorEntityLockComponentNotifications::OnEntityLockChanged, true);
        Frame3d();
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 1u) << "the frame rebuilt the manipulators without the locked entity";

        m_world.Frame();
        // Over entity 1 the next frame turns the accent on, and over empty space the frame after
        // that turns it off. Each move needs its frame before the highlights are read.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, -2.0f, 0.0f, 0));
        Frame3d();
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, 0.0f, -3.0f, 0));
        Frame3d();
        EXPECT_EQ(m_world.m_host.m_highlights, (std::vector<std::string>{ "on 1", "off 1" }));

        // Sticky select withholds the accent from a non-empty selection.
        m_world.m_viewport.m_stickySelect = true;
        // The mouse is now at entity 3, which is not selected, while entities 1 and 2 still are.
        // The frame adds no highlight, so the count stays at the two from before.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, -2.0f, 3.0f, 0));
        Frame3d();
        EXPECT_EQ(m_world.m_host.m_highlights.size(), 2u);
    }
} // namespace

/*
 * Exercises the manager that draws viewport handles, picks them and routes the mouse to them,
 * together with the handles themselves. A handle registers by manager id, a draw makes it submit
 * its bound, a press that hits the bound starts a drag, and moves, wheel turns and the release
 * then go to the dragged handle. A draw must therefore come before a press made through the
 * manager. SphereManipulator logs its callbacks and can run a hook inside them, while
 * RecordingEditor logs what reaches the editor. Many tests use such hooks to unregister handles or
 * destroy the manager halfway through a call.
 */
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>
#include <VqToolsFramework/Manipulators/MultiLinearManipulator.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Component/ComponentTestTypes.h>
#include <Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ManipulatorManagerTests
{
    using namespace VqToolsFramework;
    using ViewportInteraction::MouseInteraction;

    // Manager and manipulators find each other through this id alone: it is the bus address to
    // which registrations and bound updates are sent. Tests that need a different manager, or an
    // address where nobody answers, use 77 and 99.
    const ManipulatorManagerId TestManagerId(1234);

    // A handle with one sphere bound that it registers every time it draws.
    class SphereManipulator : public BaseManipulator
    {
    public:
        VQ_RTTI(SphereManipulator, "{5D7C3F0A-4A7B-4C3B-9C1E-2B9A4E6F1D20}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(SphereManipulator, VQ::SystemAllocator)

        SphereManipulator(const VQ::Vector3& center, bool left, bool right)
            : m_center(center)
        {
            // A press is taken only for a button enabled here. With both flags false the
            // manipulator can still be hit, but it declines the press.
            if (left)
            {
                EnableLeftMouseDownImpl();
            }
            if (right)
            {
                EnableRightMouseDownImpl();
            }
        }

        // The state and the counters are recorded first, then the hook runs, and the bound is
        // submitted last. A hook that unregisters this manipulator or destroys the manager
        // therefore acts while the rest of the draw is still to come.
        void Draw(const ManipulatorManagerState& state, VqFramework::DebugDisplayRequests&, const VqFramework::CameraState&,
                  const MouseInteraction&) override
        {
            m_sawInteracting = state.m_interacting;
            ++m_visits;
            ++m_draws;
            if (m_inside)
            {
                // The member is emptied before the hook is called, so a nested draw or bound
                // refresh can't run it a second time. The function taken out lives until the end
                // of this statement, which lets the hook clear m_inside without destroying the
                // closure it is running in.
                std::exchange(m_inside, nullptr)();
            }
            // With radius 1 and the centre at height 0, a ray coming straight down from height 10
            // meets the sphere at height 1, at distance 9. The tests expect that number.
            Picking::BoundShapeSphere sphere;
            sphere.m_center = m_center;
            sphere.m_radius = 1.0f;
            // The manager id is read after the hook, so it reflects any unregistering done there.
            // The current bound id is passed in and the returned one is kept, which lets the next
            // draw refresh this bound instead of adding another.
            ManipulatorManagerRequestBus::EventResult(m_boundId, GetManipulatorManagerId(), &ManipulatorManagerRequests::UpdateBound,
                                                      GetManipulatorId(), m_boundId, sphere);
        }

        std::vector<std::string> m_calls;
        // Default-constructed until the first draw submits a bound, and again after
        // InvalidateImpl. In between it names the bound that SetBoundsDirtyImpl marks and
        // InvalidateImpl deletes.
        Picking::RegisteredBoundId m_boundId;
        // Whether the manager reported a drag in progress at the last draw.
        bool m_sawInteracting = false;
        //! Draws and bound refreshes heard, and what the next of them does from inside (once).
        int m_visits = 0;
        std::function<void()> m_inside;
        // Counts draws alone. m_visits also rises on bound refreshes, which unregistering causes
        // too, so it can't tell whether a manager went on drawing.
        int m_draws = 0;
        //! What the next press or release does from inside its callback (once).
        std::function<void()> m_insidePress;
        std::function<void()> m_insideRelease;
        //! The interaction of the last release.
        MouseInteraction m_release;

    protected:
        void OnLeftMouseDownImpl(const MouseInteraction&, float distance) override
        {
            // The cast drops the fraction, so a hit at distance 9.0 is logged as "left down 9".
            // The entry is written before the hook runs, so the press is on record even if the
            // hook ends everything.
            m_calls.push_back("left down " + std::to_string(int(distance)));
            if (m_insidePress)
            {
                std::exchange(m_insidePress, nullptr)();
            }
        }
        void OnRightMouseDownImpl(const MouseInteraction&, float) override { m_calls.push_back("right down"); }
        void OnLeftMouseUpImpl(const MouseInteraction& interaction) override
        {
            m_calls.push_back("left up");
            // Copied before the hook runs, so that whatever the hook tears down can't change what
            // was recorded.
            m_release = interaction;
            if (m_insideRelease)
            {
                std::exchange(m_insideRelease, nullptr)();
            }
        }
        void OnRightMouseUpImpl(const MouseInteraction& interaction) override
        {
            m_calls.push_back("right up");
            m_release = interaction;
        }
        void OnMouseMoveImpl(const MouseInteraction&) override { m_calls.push_back("move"); }
        void OnMouseWheelImpl(const MouseInteraction&) override { m_calls.push_back("wheel"); }
        // Counted as a visit just like a draw, because hiding an entity walks the manipulators
        // through this callback. The hook runs before the bound is marked dirty; if it
        // unregistered this manipulator, InvalidateImpl has already reset the bound id used below.
        void SetBoundsDirtyImpl() override
        {
            ++m_visits;
            if (m_inside)
            {
                std::exchange(m_inside, nullptr)();
            }
            ManipulatorManagerRequestBus::Event(GetManipulatorManagerId(), &ManipulatorManagerRequests::SetBoundDirty, m_boundId);
        }
        // Deletes the bound from the manager and forgets its id. If the id were kept, a draw after
        // a later registration would ask for an update of a bound that no longer exists.
        void InvalidateImpl() override
        {
            ManipulatorManagerRequestBus::Event(GetManipulatorManagerId(), &ManipulatorManagerRequests::DeleteManipulatorBound, m_boundId);
            m_boundId = Picking::RegisteredBoundId();
        }

    private:
        VQ::Vector3 m_center;
    };

    // Records what the manipulators ask of the editor application.
    class RecordingEditor
        : public ToolsApplicationRequestBus::Handler
        , public ToolsApplicationEventBus::Handler
        , public PropertyEditorEntityChangeNotificationBus::Handler
    {
    public:
        // The first two buses are joined without an address, the third at one entity. Property
        // changes are therefore logged for that entity alone, while undo batches and refreshes are
        // logged whichever entity they concern.
        explicit RecordingEditor(VQ::EntityId entity)
        {
            ToolsApplicationRequestBus::Handler::BusConnect();
            ToolsApplicationEventBus::Handler::BusConnect();
            PropertyEditorEntityChangeNotificationBus::Handler::BusConnect(entity);
        }
        // Leaves the buses while the log still exists, so no event can reach a recorder that is
        // partly destroyed.
        ~RecordingEditor() override
        {
            ToolsApplicationRequestBus::Handler::BusDisconnect();
            ToolsApplicationEventBus::Handler::BusDisconnect();
            PropertyEditorEntityChangeNotificationBus::Handler::BusDisconnect();
        }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) override
        {
            m_log.push_back(std::string("begin ") + label);
            // The pointer is just a non-null marker for an open batch. No sequence point lies
            // behind it, so it must not be dereferenced.
            return reinterpret_cast<UndoSystem::URSequencePoint*>(this);
        }
        void AddDirtyEntity(VQ::EntityId) override { m_log.push_back("dirty"); }
        bool EndUndoBatch() override
        {
            m_log.push_back("end");
            return true;
        }
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        EntityIdList GetSelectedEntities() override { return {}; }
        EntityIdList GetHighlightedEntities() override { return {}; }
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair, PropertyModificationRefreshLevel level) override
        {
            // The level is logged as its number, which gives entries such as "refresh 1".
            m_log.push_back("refresh " + std::to_string(level));
        }
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override { m_log.push_back("changed " + std::to_string(componentId)); }

        // All three buses write into this one log, so a test can check the order across them, for
        // instance that the property change comes before the end of the undo batch.
        std::vector<std::string> m_log;
    };

    // The ray points straight down, so x and y of the origin decide what it hits. From (0, 0, 10)
    // it strikes a unit sphere at the origin; from (50, 0, 10) it misses every sphere these tests
    // create.
    MouseInteraction Ray(const VQ::Vector3& origin, VQ::u32 buttons)
    {
        MouseInteraction interaction;
        interaction.m_mousePick.m_rayOrigin = origin;
        interaction.m_mousePick.m_rayDirection = -VQ::Vector3::CreateAxisZ();
        interaction.m_mouseButtons.m_mouseButtons = buttons;
        return interaction;
    }

    // The button values are separate bits, so a press can carry both: Left | Right is 5.
    constexpr VQ::u32 Left = 1;
    constexpr VQ::u32 Right = 4;

    class ManipulatorManagerTest : public ::testing::Test
    {
    protected:
        // Creates a manipulator that is registered already and keeps a reference to it for
        // TearDown. It has no bound yet: the test must draw before the ray can hit it.
        VQStd::shared_ptr<SphereManipulator> Make(const VQ::Vector3& center, bool left = true, bool right = false)
        {
            auto manipulator = VQStd::make_shared<SphereManipulator>(center, left, right);
            manipulator->Register(TestManagerId);
            m_owned.push_back(manipulator);
            return manipulator;
        }

        // The default ray lies far from every manipulator, so such a draw submits the bounds
        // without hovering over anything.
        void Draw(const MouseInteraction& interaction = Ray(VQ::Vector3(100, 100, 100), 0))
        {
            m_manager.DrawManipulators(m_display, VqFramework::CameraState(), interaction);
        }

        void TearDown() override
        {
            // Runs while the manager member still exists. Tests may have unregistered some of
            // these themselves, and a second Unregister must do no harm.
            for (auto& manipulator : m_owned)
            {
                manipulator->Unregister();
            }
        }

        // Declared first, hence destroyed last: messages raised while the manager and the
        // manipulators go away still have a recorder.
        VqTest::RecordingTrace m_trace;
        ManipulatorManager m_manager{ TestManagerId };
        VqFramework::DebugDisplayRequests m_display;
        // Holds a second reference next to the manager's, so unregistering a manipulator doesn't
        // destroy it while a test still looks at it. A test that loops over rows must unregister
        // and clear these itself, or handles of one row would be hit in the next.
        std::vector<VQStd::shared_ptr<SphereManipulator>> m_owned;
    };

    TEST_F(ManipulatorManagerTest, IssuesIdsOncePerRegistrationAndNeverReusesThem)
    {
        auto first = Make(VQ::Vector3(0, 0, 0));
        auto second = Make(VQ::Vector3(5, 0, 0));
        EXPECT_EQ(first->GetManipulatorId(), ManipulatorId(1));
        EXPECT_EQ(second->GetManipulatorId(), ManipulatorId(2));
        EXPECT_EQ(first->GetManipulatorManagerId(), TestManagerId);

        // Goes straight to the manager instead of through Register, so no unregistering comes
        // first. The manager already holds this manipulator, so it keeps id 1 and no number is
        // used up: the next one issued is 3.
        ManipulatorManagerRequestBus::Event(TestManagerId, &ManipulatorManagerRequests::RegisterManipulator, first);
        EXPECT_EQ(first->GetManipulatorId(), ManipulatorId(1));

        // Registering again unregisters first and issues a new id.
        first->Register(TestManagerId);
        EXPECT_EQ(first->GetManipulatorId(), ManipulatorId(3));

        first->Unregister();
        EXPECT_FALSE(first->Registered());
        EXPECT_EQ(first->GetManipulatorId(), InvalidManipulatorId);
        first->Register(TestManagerId);
        // Ids 1 and 3 are free again by now, yet the count goes on to 4. An id kept from an
        // earlier registration can therefore not end up naming another manipulator.
        EXPECT_EQ(first->GetManipulatorId(), ManipulatorId(4));

        // Nobody answers at another id, so the manipulator stays unregistered.
        auto stray = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        stray->Register(ManipulatorManagerId(99));
        EXPECT_FALSE(stray->Registered());
    }

    // The manager's reference may be the only one: registering again must not let the first half free the manipulator.
    TEST_F(ManipulatorManagerTest, AManipulatorOnlyItsManagerHoldsRegistersAgain)
    {
        auto held = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        held->Register(TestManagerId);
        // Watches the lifetime without adding to it, so that after the reset below the manager's
        // reference is the only owning one.
        const VQStd::weak_ptr<SphereManipulator> watched = held;
        SphereManipulator* manipulator = held.get();
        held.reset();
        ASSERT_FALSE(watched.expired());

        manipulator->Register(TestManagerId);
        ASSERT_FALSE(watched.expired());
        EXPECT_TRUE(manipulator->Registered());
        EXPECT_EQ(manipulator->GetManipulatorId(), ManipulatorId(2));
        // This drops the last reference and destroys the manipulator, so the raw pointer dangles
        // from here on and only the weak pointer may be used.
        manipulator->Unregister();
        EXPECT_TRUE(watched.expired());
    }

    TEST_F(ManipulatorManagerTest, ReportsNullRegistrationsAndForeignManipulators)
    {
        ManipulatorManager other(ManipulatorManagerId(77));
        auto foreign = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        foreign->Register(ManipulatorManagerId(77));
        // The second manager must refuse a manipulator that belongs to the first and leave its
        // manager id at 77.
        m_manager.RegisterManipulator(foreign);
        m_manager.RegisterManipulator(nullptr);
        m_manager.UnregisterManipulator(nullptr);
        EXPECT_EQ(foreign->GetManipulatorManagerId(), ManipulatorManagerId(77));
        // The foreign registration is reported, but not as an error: the exact list checked next
        // holds nothing but the two null cases.
        EXPECT_TRUE(m_trace.Saw("This manipulator was registered with a different manipulator manager!"));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Manipulators: Attempting to register a null Manipulator",
                                                                "Manipulators: Attempting to unregister a null Manipulator" }));
        foreign->Unregister();
    }

    TEST_F(ManipulatorManagerTest, RoutesADragToThePressedManipulatorUntilItsButtonIsReleased)
    {
        auto manipulator = Make(VQ::Vector3(0, 0, 0));
        const VQ::EntityId entity(42);
        // The pair ties the manipulator to component 7 of the entity, which is what makes the
        // "dirty", "refresh" and "changed 7" entries appear in the editor's log.
        manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 7));
        RecordingEditor editor(entity);
        Draw();

        // Without a drag a move over the manipulator isn't consumed, so the viewport can still use
        // it.
        EXPECT_EQ(m_manager.ConsumeViewportMouseMove(Ray(VQ::Vector3(0, 0, 10), 0)), ConsumeMouseMoveResult::NotConsumed);
        EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)));
        EXPECT_TRUE(manipulator->PerformingAction());
        EXPECT_TRUE(m_manager.IsInteracting());
        // This ray is 50 units away from the sphere. The move is consumed all the same, because
        // during a drag events go to the active manipulator without a new pick.
        EXPECT_EQ(m_manager.ConsumeViewportMouseMove(Ray(VQ::Vector3(50, 0, 10), 0)), ConsumeMouseMoveResult::Consumed);
        EXPECT_TRUE(m_manager.ConsumeViewportMouseWheel(Ray(VQ::Vector3(50, 0, 10), 0)));
        // A further press during the drag that hits nothing is swallowed, yet the manipulator
        // isn't told of it: its log shows one "left down".
        EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(50, 0, 10), Left)));
        // The release of a button other than the one that began the drag is left to others, and
        // the drag goes on.
        EXPECT_FALSE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(50, 0, 10), Right)));
        EXPECT_TRUE(m_manager.IsInteracting());
        EXPECT_TRUE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(50, 0, 10), Left)));
        EXPECT_FALSE(m_manager.IsInteracting());
        EXPECT_FALSE(manipulator->PerformingAction());
        // The same press on empty space that was consumed during the drag is declined now, which
        // shows that no state is left behind.
        EXPECT_FALSE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(50, 0, 10), Left)));

        EXPECT_EQ(manipulator->m_calls, (std::vector<std::string>{ "left down 9", "move", "wheel", "left up" }));
        // The three refreshes come from the press, the move and the wheel turn. The release adds
        // the property change and closes the batch, in that order, so the change still falls
        // inside the undo step.
        EXPECT_EQ(editor.m_log, (std::vector<std::string>{ "begin Manipulator Left Mouse Down", "dirty", "refresh 1", "refresh 1", "refresh 1",
                                                           "changed 7", "end" }));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    //! A manipulator as its owner holds it.
    struct HeldManipulator
    {
        VQStd::shared_ptr<SphereManipulator> m_manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
    };

    TEST_F(ManipulatorManagerTest, RegisterAndUnregisterInEveryOrderLeaveTheManipulatorRegisteredOnceOrNot)
    {
        // The matrix is given the steps as callbacks: make creates an owner, start and stop
        // register and unregister, and state boils the outcome down to a string that can be
        // compared.
        VqTest::LifecycleCalls<HeldManipulator> calls;
        calls.make = [] { return std::make_unique<HeldManipulator>(); };
        calls.start = [](HeldManipulator& held)
        {
            held.m_manipulator->Register(TestManagerId);
            return held.m_manipulator->Registered();
        };
        calls.stop = [](HeldManipulator& held) { held.m_manipulator->Unregister(); };
        calls.state = [this](HeldManipulator& held)
        {
            // What a user sees: whether a press on it is taken, and by how many registrations.
            held.m_manipulator->m_calls.clear();
            // A manipulator registered since the last draw has no bound yet, and the press would
            // miss it.
            Draw();
            const bool taken = m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left));
            // Ends the drag the press may have begun, so that reading the state doesn't change
            // what the next step finds.
            m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), Left));
            // An idle registered manipulator gives "registered, takes a press: 2 calls", one for
            // the press and one for the release. Being registered twice would show up as a higher
            // count. Nothing is logged for an unregistered one, so its count is 0.
            return std::string(held.m_manipulator->Registered() ? "registered" : "unregistered") + (taken ? ", takes a press: " : ", no press") +
                std::to_string(held.m_manipulator->m_calls.size()) + " calls";
        };
        // A drag under way when its owner lets the manipulator go.
        calls.launchWork = [this](HeldManipulator&)
        {
            Draw();
            // The release is left out on purpose, so the drag is still open when the next step
            // runs.
            m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left));
        };
        VqTest::RunLifecycleMatrix(calls);
        // Closes a drag that the last step may have left open. The result isn't checked, as there
        // may be nothing to end.
        m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), Left));
        EXPECT_FALSE(m_manager.IsInteracting());
    }

    TEST_F(ManipulatorManagerTest, TriesTheLeftButtonFirstAndSkipsManipulatorsThatDecline)
    {
        auto rightOnly = Make(VQ::Vector3(0, 0, 0), false, true);
        auto declines = Make(VQ::Vector3(5, 0, 0), false, false);
        Draw();

        // The ray does hit the manipulator at x = 5, but it accepts neither button, so the press
        // is not consumed and no drag begins.
        EXPECT_FALSE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(5, 0, 10), Left | Right)));
        EXPECT_FALSE(declines->PerformingAction());

        // Both buttons are down. Left is offered first and declined, then Right is accepted, so
        // the drag belongs to Right: releasing Left leaves it running and releasing Right ends it.
        EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left | Right)));
        EXPECT_EQ(rightOnly->m_calls, (std::vector<std::string>{ "right down" }));
        EXPECT_FALSE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), Left)));
        EXPECT_TRUE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), Right)));
        EXPECT_EQ(rightOnly->m_calls.back(), "right up");
    }

    TEST_F(ManipulatorManagerTest, APressThatHandsTheDragToAnotherManipulatorEndsTheFirstDrag)
    {
        // Each row: the button of the first drag, that of the press on the second manipulator, and what the first hears.
        const struct Row
        {
            VQ::u32 m_first;
            VQ::u32 m_second;
            const char* m_firstUp;
        } rows[] = {
            { Right, Left, "right up" },
            { Left, Right, "left up" },
        };
        for (const Row& row : rows)
        {
            // Both manipulators accept both buttons, so the rows differ in nothing but which
            // button starts which drag.
            auto first = Make(VQ::Vector3(0, 0, 0), true, true);
            auto second = Make(VQ::Vector3(5, 0, 0), true, true);
            // A new recorder for each row, so the log holds the batches of that row alone.
            RecordingEditor editor{ VQ::EntityId(42) };
            Draw();
            ASSERT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), row.m_first)));
            // The second press comes while the first drag is still open. The first manipulator
            // must get its release before the second one becomes active.
            ASSERT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(5, 0, 10), row.m_second)));
            // Two calls, the press and one release: the first manipulator must not be told twice
            // that its drag is over.
            EXPECT_EQ(first->m_calls.size(), 2u) << row.m_firstUp;
            EXPECT_EQ(first->m_calls.back(), row.m_firstUp) << "the first drag ends as at its release";
            EXPECT_FALSE(first->PerformingAction());
            EXPECT_TRUE(second->PerformingAction());
            EXPECT_FALSE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(5, 0, 10), row.m_first))) << "the first drag's button no longer ends anything";
            EXPECT_TRUE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(5, 0, 10), row.m_second)));
            // Every undo batch opened is closed, the first before the second opens.
            const std::vector<std::string> batches = [&editor]
            {
                std::vector<std::string> kept;
                std::copy_if(editor.m_log.begin(), editor.m_log.end(), std::back_inserter(kept),
                             [](const std::string& entry) { return entry == "end" || entry.rfind("begin ", 0) == 0; });
                return kept;
            }();
            ASSERT_EQ(batches.size(), 4u) << row.m_firstUp;
            EXPECT_EQ(batches[1], "end") << row.m_firstUp;
            EXPECT_EQ(batches[3], "end") << row.m_firstUp;
            // The next row puts its manipulators at the same places. Any left registered would
            // compete with them for the presses.
            first->Unregister();
            second->Unregister();
            m_owned.clear();
        }
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(ManipulatorManagerTest, LaterBoundWinsAtEqualDistanceAndHoverFollowsTheRay)
    {
        // Draw order follows the manager's map, so the bounds are made one frame apart.
        auto earlier = Make(VQ::Vector3(0, 0, 0));
        // This draw submits the earlier bound on its own. The draw after the next registration
        // updates it and adds the later one, which fixes the order of the two.
        Draw();
        auto later = Make(VQ::Vector3(0, 0, 0));
        Draw(Ray(VQ::Vector3(0, 0, 10), 0));
        EXPECT_TRUE(later->MouseOver());
        EXPECT_FALSE(earlier->MouseOver());

        const auto hit = m_manager.PickManipulator(Ray(VQ::Vector3(0, 0, 10), 0).m_mousePick);
        // Stops the test here if nothing was hit, because the checks that follow read through the
        // optional.
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->m_manipulator, later);
        EXPECT_FLOAT_EQ(hit->m_distance, 9.0f);

        // A dirty bound is not picked until the next draw refreshes it.
        later->SetBoundsDirty();
        EXPECT_EQ(m_manager.PickManipulator(Ray(VQ::Vector3(0, 0, 10), 0).m_mousePick)->m_manipulator, earlier);

        // While a drag is in progress the hover state is frozen.
        EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)));
        // The pointer is 100 units away by now. The draw reports the drag in progress and
        // refreshes the dirty bound, but the later manipulator still counts as hovered.
        Draw(Ray(VQ::Vector3(100, 0, 10), 0));
        EXPECT_TRUE(earlier->m_sawInteracting);
        EXPECT_TRUE(later->MouseOver());
        EXPECT_TRUE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(100, 0, 10), Left)));
        // With the drag over, the next draw works out the hover state again and finds nothing
        // under the ray.
        Draw(Ray(VQ::Vector3(100, 0, 10), 0));
        EXPECT_FALSE(later->MouseOver());
        EXPECT_FALSE(m_manager.PickManipulator(Ray(VQ::Vector3(100, 0, 10), 0).m_mousePick).has_value());
    }

    TEST_F(ManipulatorManagerTest, HidingAnEntityDirtiesOnlyTheManipulatorsEditingIt)
    {
        auto edits = Make(VQ::Vector3(0, 0, 0));
        auto other = Make(VQ::Vector3(5, 0, 0));
        edits->AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(8), 1));
        Draw();
        // A notice with true means the entity is shown, and the bound stays valid. The same notice
        // with false makes the bound dirty, so the pick finds nothing until another draw.
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedVisibility, VQ::EntityId(8), true);
        EXPECT_TRUE(m_manager.PickManipulator(Ray(VQ::Vector3(0, 0, 10), 0).m_mousePick).has_value());
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedVisibility, VQ::EntityId(8), false);
        EXPECT_FALSE(m_manager.PickManipulator(Ray(VQ::Vector3(0, 0, 10), 0).m_mousePick).has_value());
        EXPECT_TRUE(m_manager.PickManipulator(Ray(VQ::Vector3(5, 0, 10), 0).m_mousePick).has_value());
    }

    // A manipulator's draw or bound refresh may take manipulators away or add some: the manager's walk goes over
    // those registered when it began that are still registered when their turn comes.
    TEST_F(ManipulatorManagerTest, AWalkOverTheManipulatorsSurvivesOneThatUnregistersOrRegistersFromInside)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQ::EntityId hidden(8);
        enum class Inside
        {
            UnregisterItself,
            UnregisterTheOthers,
            RegisterMore,
        };
        struct Row
        {
            const char* m_what;
            // Starts the walk under test: either a draw of all manipulators or the notice that the
            // entity is hidden.
            std::function<void()> m_walk;
            Inside m_inside;
        };
        const auto draw = [this] { Draw(); };
        // Sent to the bus, not to the manager. It reaches the manipulators because each of them is
        // given a pair with the hidden entity.
        const auto hide = [hidden]
        { EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedVisibility, hidden, false); };
        const Row rows[] = {
            { "a draw unregistering itself", draw, Inside::UnregisterItself },
            { "a draw unregistering the others", draw, Inside::UnregisterTheOthers },
            { "a draw registering more", draw, Inside::RegisterMore },
            { "hiding, a bound refresh unregistering itself", hide, Inside::UnregisterItself },
            { "hiding, a bound refresh unregistering the others", hide, Inside::UnregisterTheOthers },
            { "hiding, a bound refresh registering more", hide, Inside::RegisterMore },
        };
        for (const Row& row : rows)
        {
            std::vector<VQStd::shared_ptr<SphereManipulator>> walked;
            for (int index = 0; index < 3; ++index)
            {
                walked.push_back(Make(VQ::Vector3(float(index), 0, 0)));
                walked.back()->AddEntityComponentIdPair(VQ::EntityComponentIdPair(hidden, 1));
            }
            std::vector<VQStd::shared_ptr<SphereManipulator>> added;
            for (const auto& manipulator : walked)
            {
                // Every manipulator gets the same hook, since the test doesn't depend on which one
                // is visited first. The hook holds itself as a raw pointer: a shared pointer
                // stored inside the manipulator's own hook would keep the manipulator alive. The
                // captured references belong to this row, and the hook must run before the row
                // ends.
                manipulator->m_inside = [this, &row, &walked, &added, self = manipulator.get()]
                {
                    for (const auto& each : walked)
                    {
                        each->m_inside = nullptr; // only the first visited acts
                    }
                    // Unregistering refreshes the bounds too: that refresh is not one of the walk's.
                    const auto unregister = [](SphereManipulator& manipulator)
                    {
                        const int visits = manipulator.m_visits;
                        manipulator.Unregister();
                        manipulator.m_visits = visits;
                    };
                    switch (row.m_inside)
                    {
                    case Inside::UnregisterItself: unregister(*self); break;
                    case Inside::UnregisterTheOthers:
                        for (const auto& other : walked)
                        {
                            if (other.get() != self)
                            {
                                unregister(*other);
                            }
                        }
                        break;
                    case Inside::RegisterMore:
                        // Forty additions far outnumber the three manipulators being walked, so a
                        // container that moves its elements when it grows would do so in the
                        // middle of the walk.
                        for (int more = 0; more < 40; ++more)
                        {
                            added.push_back(Make(VQ::Vector3(float(more), 9, 0)));
                        }
                        break;
                    }
                };
                // Reset as the last step before the walk, so that visits caused while setting up
                // aren't counted.
                manipulator->m_visits = 0;
            }
            row.m_walk();
            int visits = 0;
            for (const auto& manipulator : walked)
            {
                // No manipulator may be visited twice, even if the set changes during the walk.
                EXPECT_LE(manipulator->m_visits, 1) << row.m_what;
                visits += manipulator->m_visits;
            }
            // If the first visited removes the other two, it is the only one counted, which gives
            // 1. If it removes itself, its own visit has already been counted and the other two
            // follow, which gives 3. Adding more doesn't change the 3 either.
            EXPECT_EQ(visits, row.m_inside == Inside::UnregisterTheOthers ? 1 : 3) << row.m_what;
            for (const auto& manipulator : added)
            {
                EXPECT_EQ(manipulator->m_visits, 0) << row.m_what << ": one added during the walk is not in it";
            }
            // m_owned holds the walked manipulators as well as the added ones, since both came
            // from Make. The next row starts with an empty manager.
            for (const auto& manipulator : m_owned)
            {
                manipulator->Unregister();
            }
            m_owned.clear();
        }
    }

    TEST_F(ManipulatorManagerTest, UnregisteringTheActiveManipulatorEndsTheDragAndDropsItsBounds)
    {
        auto manipulator = Make(VQ::Vector3(0, 0, 0));
        Draw();
        EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)));
        // Unregistering in mid-drag has to end the action, clear the active manipulator and delete
        // the bound. The button is still held down at this point, so its real release arrives
        // later and must find nothing to end.
        manipulator->Unregister();
        EXPECT_FALSE(m_manager.IsInteracting());
        EXPECT_FALSE(manipulator->PerformingAction());
        EXPECT_FALSE(m_manager.PickManipulator(Ray(VQ::Vector3(0, 0, 10), 0).m_mousePick).has_value());
        EXPECT_FALSE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), Left)));
    }

    // A handle whose owner lets it go from inside one of its drag callbacks, as a mode that ends
    // itself on a move or a wheel turn does.
    class SelfDroppingManipulator : public SphereManipulator
    {
    public:
        // The owner arrives as a reference to the very shared pointer the new object is about to
        // be stored in. It and both flags must outlive the manipulator, because the destructor and
        // Drop write through them.
        SelfDroppingManipulator(VQStd::shared_ptr<SelfDroppingManipulator>& owner, bool& destroyed, bool& destroyedInCallback)
            : SphereManipulator(VQ::Vector3(0, 0, 0), true, false)
            , m_owner(owner)
            , m_destroyed(destroyed)
            , m_destroyedInCallback(destroyedInCallback)
        {
        }
        ~SelfDroppingManipulator() override { m_destroyed = true; }

    protected:
        void OnMouseMoveImpl(const MouseInteraction&) override { Drop(); }
        void OnMouseWheelImpl(const MouseInteraction&) override { Drop(); }

    private:
        // Gives up the owner's reference and then, by unregistering, the manager's. Unless the
        // caller holds a further one for the length of the callback, the object is gone when
        // Unregister returns.
        void Drop()
        {
            // The references are copied into locals while the object certainly exists. Had
            // Unregister destroyed it, reading the members afterwards would touch freed memory,
            // whereas the flags themselves live in the test.
            bool& destroyed = m_destroyed;
            bool& destroyedInCallback = m_destroyedInCallback;
            m_owner.reset();
            Unregister();
            // True if the destructor has already run at this point, which means inside the
            // callback. The test expects false here and true once the manager's call has returned.
            destroyedInCallback = destroyed;
        }

        // A reference, not a copy: a shared pointer to itself held in here would keep the
        // manipulator alive for good.
        VQStd::shared_ptr<SelfDroppingManipulator>& m_owner;
        bool& m_destroyed;
        bool& m_destroyedInCallback;
    };

    TEST_F(ManipulatorManagerTest, AManipulatorItsOwnerDropsDuringAMoveOrWheelCallbackLivesUntilTheCallbackReturns)
    {
        for (const bool wheel : { false, true })
        {
            bool destroyed = false;
            bool destroyedInCallback = false;
            VQStd::shared_ptr<SelfDroppingManipulator> owner;
            // The still empty owner is bound by reference and then assigned, so by the time a
            // callback runs it refers to this object.
            owner = VQStd::make_shared<SelfDroppingManipulator>(owner, destroyed, destroyedInCallback);
            owner->Register(TestManagerId);
            Draw();
            ASSERT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)));
            if (wheel)
            {
                EXPECT_TRUE(m_manager.ConsumeViewportMouseWheel(Ray(VQ::Vector3(0, 0, 10), 0)));
            }
            else
            {
                EXPECT_EQ(m_manager.ConsumeViewportMouseMove(Ray(VQ::Vector3(0, 0, 10), 0)), ConsumeMouseMoveResult::Consumed);
            }
            EXPECT_FALSE(destroyedInCallback) << (wheel ? "wheel" : "move");
            // The object was kept alive through the callback, but no longer: when the manager's
            // call returns, the last reference must be gone.
            EXPECT_TRUE(destroyed) << (wheel ? "wheel" : "move");
            EXPECT_FALSE(m_manager.IsInteracting());
        }
    }

    // A handle whose press ends its own mode: its owner unregisters it from inside the press.
    class UnregisteredByItsPress : public SphereManipulator
    {
    public:
        UnregisteredByItsPress()
            : SphereManipulator(VQ::Vector3(0, 0, 0), true, true)
        {
        }

    protected:
        // The base version runs first to log the press, and then the manipulator leaves the
        // manager. All this happens before the manager learns whether the press was taken.
        void OnLeftMouseDownImpl(const MouseInteraction& interaction, float distance) override
        {
            SphereManipulator::OnLeftMouseDownImpl(interaction, distance);
            Unregister();
        }
        void OnRightMouseDownImpl(const MouseInteraction& interaction, float distance) override
        {
            SphereManipulator::OnRightMouseDownImpl(interaction, distance);
            Unregister();
        }
    };

    TEST_F(ManipulatorManagerTest, AManipulatorUnregisteredByItsOwnPressDoesNotBecomeActive)
    {
        for (const VQ::u32 button : { Left, Right })
        {
            SCOPED_TRACE(button == Left ? "left" : "right");
            const VQ::EntityId entity(42);
            RecordingEditor editor(entity);
            auto manipulator = VQStd::make_shared<UnregisteredByItsPress>();
            manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 7));
            manipulator->Register(TestManagerId);
            Draw();
            // The press still counts as consumed although the manipulator is gone afterwards, so
            // it isn't passed on to whatever lies behind it.
            EXPECT_TRUE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), button))) << "the manipulator took the press";
            EXPECT_FALSE(manipulator->Registered());
            EXPECT_FALSE(m_manager.IsInteracting());
            // From here on each kind of event checks that no drag was left behind. If the manager
            // had made the manipulator active after its press returned, the move, the wheel turn
            // and even a press on empty space would be swallowed.
            EXPECT_EQ(m_manager.ConsumeViewportMouseMove(Ray(VQ::Vector3(0, 0, 10), button)), ConsumeMouseMoveResult::NotConsumed);
            EXPECT_FALSE(m_manager.ConsumeViewportMouseWheel(Ray(VQ::Vector3(0, 0, 10), 0)));
            EXPECT_FALSE(m_manager.ConsumeViewportMousePress(Ray(VQ::Vector3(30, 0, 10), Left))) << "a press on nothing reaches the host";
            EXPECT_FALSE(m_manager.ConsumeViewportMouseRelease(Ray(VQ::Vector3(0, 0, 10), button)));
            // The press is the one call logged. No release is delivered, neither when the
            // manipulator unregisters nor when the button comes up.
            EXPECT_EQ(manipulator->m_calls.size(), 1u);
            // Taking the last entry of an empty log would be undefined, so the test stops here in
            // that case.
            ASSERT_FALSE(editor.m_log.empty());
            EXPECT_EQ(editor.m_log.back(), "end") << "the undo batch its press opened is closed";
        }
    }

    // A handle whose owner lets it go when its drag ends, as a mode that ends itself at a release does.
    class UnregisteredByItsRelease : public SphereManipulator
    {
    public:
        UnregisteredByItsRelease()
            : SphereManipulator(VQ::Vector3(0, 0, 0), true, true)
        {
        }

    protected:
        // Unregisters after the release has been logged. When the release was itself caused by
        // unregistering or by the manager's destruction, this is a second Unregister nested in the
        // first teardown, and it must not send another release.
        void OnLeftMouseUpImpl(const MouseInteraction& interaction) override
        {
            SphereManipulator::OnLeftMouseUpImpl(interaction);
            Unregister();
        }
        void OnRightMouseUpImpl(const MouseInteraction& interaction) override
        {
            SphereManipulator::OnRightMouseUpImpl(interaction);
            Unregister();
        }
    };

    TEST(ManipulatorManager, ADragEndedByUnregisteringOrByTheManagersEndIsReleasedWhereThePointerWasLastSeen)
    {
        enum class Ending
        {
            Unregister,
            DestroyManager,
        };
        struct Case
        {
            const char* m_name;
            VQ::u32 m_button;
            Ending m_ending;
            // Chooses UnregisteredByItsRelease, which covers a teardown entered again from inside
            // the release it sends.
            bool m_releaseUnregisters;
        };
        const Case cases[] = {
            { "left, unregistered", Left, Ending::Unregister, false },
            { "right, unregistered", Right, Ending::Unregister, false },
            { "left, manager destroyed", Left, Ending::DestroyManager, false },
            { "right, manager destroyed", Right, Ending::DestroyManager, false },
            { "left, unregistered, the release unregisters again", Left, Ending::Unregister, true },
            { "right, manager destroyed, the release unregisters", Right, Ending::DestroyManager, true },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            VqTest::RecordingTrace trace;
            const VQ::EntityId entity(42);
            RecordingEditor editor(entity);
            // Both branches of the conditional need a common type, so the derived pointer is
            // converted explicitly.
            VQStd::shared_ptr<SphereManipulator> manipulator = test.m_releaseUnregisters
                ? VQStd::shared_ptr<SphereManipulator>(VQStd::make_shared<UnregisteredByItsRelease>())
                : VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, true);
            manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 7));
            auto manager = std::make_unique<ManipulatorManager>(TestManagerId);
            manipulator->Register(TestManagerId);
            VqFramework::DebugDisplayRequests display;
            manager->DrawManipulators(display, VqFramework::CameraState(), Ray(VQ::Vector3(100, 100, 100), 0));
            ASSERT_TRUE(manager->ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), test.m_button)));
            // The last position the manager sees before the drag is cut off. The move carries no
            // buttons, which matters for the button check below.
            manager->ConsumeViewportMouseMove(Ray(VQ::Vector3(0.5f, 0, 10), 0));
            // Drops the entries of the press and the move, so that what remains was caused by the
            // ending alone.
            editor.m_log.clear();

            if (test.m_ending == Ending::Unregister)
            {
                manipulator->Unregister();
                EXPECT_FALSE(manager->IsInteracting());
                EXPECT_FALSE(manager->ConsumeViewportMouseRelease(Ray(VQ::Vector3(0.5f, 0, 10), test.m_button)))
                    << "the drag is over: the real release finds nothing to end";
            }
            else
            {
                manager.reset();
            }

            const std::string up = test.m_button == Left ? "left up" : "right up";
            // Exactly one release, including the cases where the release callback unregisters
            // again.
            EXPECT_EQ(std::count(manipulator->m_calls.begin(), manipulator->m_calls.end(), up), 1);
            EXPECT_EQ(manipulator->m_calls.back(), up);
            // The last move had a button value of 0, so the button can't come from there: the
            // release sent at the end must carry the one that started the drag.
            EXPECT_EQ(manipulator->m_release.m_mouseButtons.m_mouseButtons, test.m_button);
            EXPECT_TRUE(manipulator->m_release.m_mousePick.m_rayOrigin.IsClose(VQ::Vector3(0.5f, 0, 10))) << "released at the last move";
            EXPECT_EQ(editor.m_log, (std::vector<std::string>{ "changed 7", "end" })) << "the editor hears of the change and the batch closes";
            EXPECT_FALSE(manipulator->PerformingAction());
            EXPECT_FALSE(manipulator->Registered());
            EXPECT_TRUE(trace.Asserts().empty());
            // The text after << is evaluated when the check fails, which is when the list has at
            // least one entry, so front() is valid there.
            EXPECT_TRUE(trace.Warnings().empty()) << trace.Warnings().front();
            if (manager)
            {
                manager.reset();
            }
        }
    }

    TEST(ManipulatorManager, DestructionLeavesEveryManipulatorUnregistered)
    {
        auto manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        {
            // The inner scope ends the manager's life before the manipulator's. The test's own
            // reference keeps the manipulator alive, so its state can be read afterwards.
            ManipulatorManager manager(TestManagerId);
            manipulator->Register(TestManagerId);
            ASSERT_TRUE(manipulator->Registered());
        }
        EXPECT_FALSE(manipulator->Registered());
        EXPECT_EQ(manipulator->GetManipulatorId(), InvalidManipulatorId);
    }

    TEST(ManipulatorManager, AnInvalidateCallbackMayUnregisterAnyHandleAndReplaceItselfEvenWhileTheManagerGoes)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Row
        {
            const char* m_what;
            bool m_destroyTheManager; //!< else the handle is unregistered on its own
            bool m_itself; //!< the callback unregisters its own handle, else the others
        };
        const Row rows[] = {
            { "unregistering the handle, which unregisters the others", false, false },
            { "unregistering the handle, which unregisters itself again", false, true },
            { "destroying the manager, which unregisters the others", true, false },
            { "destroying the manager, which unregisters itself", true, true },
        };
        for (const Row& row : rows)
        {
            std::vector<VQStd::shared_ptr<SphereManipulator>> others;
            auto manager = std::make_unique<ManipulatorManager>(TestManagerId);
            for (int index = 0; index < 3; ++index)
            {
                others.push_back(VQStd::make_shared<SphereManipulator>(VQ::Vector3(float(index), 0, 0), true, false));
                others.back()->Register(TestManagerId);
            }
            auto handle = MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
            std::vector<int> heard;
            // Captured by value, the numbers live inside the closure. The callback reads one after
            // it has been replaced, so if the replacement destroyed the running closure, something
            // other than 42 could be heard.
            const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
            // The owner takes handles away and swaps the callback, then goes on with what it holds.
            handle->InstallInvalidateCallback([&heard, &handle, &others, itself = row.m_itself, tags] {
                if (itself)
                {
                    handle->Unregister();
                }
                else
                {
                    for (const auto& other : others)
                    {
                        other->Unregister();
                    }
                }
                // Replaces the callback while it is still running. The replacement must not be
                // called for the invalidation in progress, only for a later one.
                handle->InstallInvalidateCallback([&heard] { heard.push_back(7); });
                heard.push_back(tags[0]);
            });
            handle->Register(TestManagerId);
            if (row.m_destroyTheManager)
            {
                manager.reset();
            }
            else
            {
                handle->Unregister();
            }
            EXPECT_EQ(heard, std::vector<int>{ 42 }) << row.m_what << ": told once";
            EXPECT_FALSE(handle->Registered()) << row.m_what;
            for (const auto& other : others)
            {
                // The others stay registered in one row alone: the manager survives and the
                // callback unregistered its own handle. In the remaining rows either the callback
                // or the manager's end has removed them.
                EXPECT_EQ(other->Registered(), !row.m_destroyTheManager && row.m_itself) << row.m_what;
                other->Unregister();
            }
            // The handle is unregistered by now, but a direct Invalidate still reaches its
            // callback. This is the first call of the replacement, which adds the 7.
            handle->Invalidate();
            EXPECT_EQ(heard, (std::vector<int>{ 42, 7 })) << row.m_what << ": the replacement is the one heard next";
        }
    }

    TEST(ManipulatorManager, AnOwnerThatReplacesItsHandleOnEveryInvalidationDoesNotHoldTheManagerAlive)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // The owner's usual answer to losing its handle: a fresh one, registered at once. While the manager
        // is going, each fresh one would be the next to lose: the manager must refuse it, not go on for ever.
        constexpr int Bound = 50;
        int replacements = 0;
        std::vector<VQStd::shared_ptr<MultiLinearManipulator>> handles;
        std::function<void()> replace;
        replace = [&]
        {
            // Counted before the comparison, so call 51 stops the chain. If the manager accepted
            // registrations while being destroyed, the test would then fail with a wrong count
            // instead of running on for ever.
            if (++replacements > Bound)
            {
                return;
            }
            handles.push_back(MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity()));
            handles.back()->InstallInvalidateCallback(replace);
            // Runs while the manager is in its destructor. The registration has to be refused, or
            // this handle would be invalidated next and call replace again.
            handles.back()->Register(TestManagerId);
        };
        auto manager = std::make_unique<ManipulatorManager>(TestManagerId);
        handles.push_back(MultiLinearManipulator::MakeShared(VQ::Transform::CreateIdentity()));
        handles.back()->InstallInvalidateCallback(replace);
        handles.back()->Register(TestManagerId);
        ASSERT_TRUE(handles.back()->Registered());
        manager.reset();
        // One call, for the original handle. The fresh one never became registered, so there was
        // nothing to take from it.
        EXPECT_EQ(replacements, 1) << "each replacement registered into the going manager was invalidated and replaced again";
        for (const auto& handle : handles)
        {
            EXPECT_FALSE(handle->Registered());
        }
        // A manager under the same id afterwards takes registrations as before.
        ManipulatorManager next(TestManagerId);
        handles.back()->Register(TestManagerId);
        EXPECT_TRUE(handles.back()->Registered());
        // The handle still carries the replacing callback. Left in place, it would answer the
        // Unregister below by registering yet another handle with the new manager.
        handles.back()->InstallInvalidateCallback({});
        handles.back()->Unregister();
    }

    // The owner of a viewport may end it, and its manager, from inside anything the manager calls out to (a
    // manipulator's draw that closes the viewport's mode, a release that ends the last tool): the call that was
    // running must stop there and leave the manager alone.
    TEST(ManipulatorManager, AManagerDestroyedFromInsideItsCallsIsNotUsedAfterwards)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQ::EntityId hidden(8);
        using Handles = std::vector<VQStd::shared_ptr<SphereManipulator>>;
        // Names the callback from which the manager is destroyed, and thereby which hook of the
        // handle is used.
        enum class Where
        {
            Draw,
            BoundRefresh,
            Press,
            Release,
        };
        struct Row
        {
            const char* m_what;
            int m_count;
            Where m_where;
            //! What happens once the first handle was drawn and its drag, for a release, started.
            std::function<bool(std::unique_ptr<ManipulatorManager>&, const Handles&)> m_call;
        };
        // The smart pointer is passed by reference, so the hook resets the same variable through
        // which the call was made. A draw has no result to report, hence the plain true.
        const auto draw = [](std::unique_ptr<ManipulatorManager>& manager, const Handles&)
        {
            VqFramework::DebugDisplayRequests display;
            manager->DrawManipulators(display, VqFramework::CameraState(), Ray(VQ::Vector3(0, 0, 10), 0));
            return true;
        };
        const Row rows[] = {
            { "a draw, the only handle", 1, Where::Draw, draw },
            { "a draw, among others", 3, Where::Draw, draw },
            { "hiding, a bound refresh",
                3, Where::BoundRefresh,
                [hidden](std::unique_ptr<ManipulatorManager>&, const Handles&)
                {
                    EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedVisibility, hidden, false);
                    return true;
                } },
            { "a press", 1, Where::Press,
                [](std::unique_ptr<ManipulatorManager>& manager, const Handles&)
                { return manager->ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)); } },
            { "a press on another handle, the release of the drag it ends", 2, Where::Release,
                [](std::unique_ptr<ManipulatorManager>& manager, const Handles&)
                { return manager->ConsumeViewportMousePress(Ray(VQ::Vector3(5, 0, 10), Left)); } },
            { "unregistering the dragged handle, its release", 1, Where::Release,
                [](std::unique_ptr<ManipulatorManager>&, const Handles& handles)
                {
                    // The manager isn't called directly here. Unregistering the dragged handle
                    // sends it a release, and the hook in that release destroys the manager while
                    // Unregister is still running.
                    handles.front()->Unregister();
                    return true;
                } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            VqTest::RecordingTrace trace;
            auto manager = std::make_unique<ManipulatorManager>(TestManagerId);
            Handles handles;
            for (int index = 0; index < row.m_count; ++index)
            {
                // Five units apart, the unit spheres don't overlap, so a ray at x = 5 hits the
                // second handle alone.
                handles.push_back(VQStd::make_shared<SphereManipulator>(VQ::Vector3(5.0f * float(index), 0, 0), true, false));
                handles.back()->AddEntityComponentIdPair(VQ::EntityComponentIdPair(hidden, 1));
                handles.back()->Register(TestManagerId);
            }
            VqFramework::DebugDisplayRequests display;
            // Submits the bounds before any hook is installed, so this draw can't set one off.
            manager->DrawManipulators(display, VqFramework::CameraState(), Ray(VQ::Vector3(100, 100, 100), 0));
            if (row.m_where == Where::Release)
            {
                // Starts the drag on the first handle, the one that later gets the release hook.
                ASSERT_TRUE(manager->ConsumeViewportMousePress(Ray(VQ::Vector3(0, 0, 10), Left)));
            }
            for (const auto& handle : handles)
            {
                handle->m_draws = 0;
                // Ends the manager from inside the callback. The pointers in handles keep the
                // manipulators alive, so the callback that is running still has its object to
                // return to.
                const auto end = [&manager, &handles]
                {
                    for (const auto& each : handles)
                    {
                        each->m_inside = nullptr; // only the first visited acts
                    }
                    manager.reset();
                };
                if (row.m_where == Where::Draw || row.m_where == Where::BoundRefresh)
                {
                    handle->m_inside = end;
                }
                else if (row.m_where == Where::Press)
                {
                    handle->m_insidePress = end;
                }
                else if (handle == handles.front())
                {
                    handle->m_insideRelease = end;
                }
            }
            // A press counts as consumed even though the manager was destroyed while handling it,
            // so the result must not be read from the manager afterwards.
            EXPECT_TRUE(row.m_call(manager, handles)) << "the call was taken by the manager";
            EXPECT_EQ(manager, nullptr);
            int draws = 0;
            for (const auto& handle : handles)
            {
                draws += handle->m_draws;
                // This covers handles the walk hadn't reached yet as well: the manager's
                // destruction unregisters all of them.
                EXPECT_FALSE(handle->Registered());
                EXPECT_FALSE(handle->PerformingAction());
            }
            // In a draw row the first handle visited ends the manager, so the count stays at 1
            // even with three handles. In the other rows nothing is drawn after the counters were
            // reset.
            EXPECT_EQ(draws, row.m_where == Where::Draw ? 1 : 0) << "a manager gone drew on";
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }

    TEST(BaseManipulator, KeepsItsEntityComponentPairsAndWarnsOnEventsOutOfOrder)
    {
        VqTest::RecordingTrace trace;
        auto manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        const VQ::EntityId entity(3);
        for (VQ::ComponentId component : { 1u, 2u, 3u })
        {
            manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, component));
        }
        manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(4), 1));
        EXPECT_TRUE(manipulator->HasEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 2)));
        // Removes all three pairs of entity 3 at once and must leave the pair of entity 4 alone.
        manipulator->RemoveEntityId(entity);
        EXPECT_FALSE(manipulator->HasEntityId(entity));
        EXPECT_TRUE(manipulator->HasEntityId(VQ::EntityId(4)));
        manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 9));
        EXPECT_TRUE(manipulator->HasEntityId(entity));
        // Entity 3 has just component 9 by now, so this removes a pair that isn't there. The test
        // checks that nothing turns up by mistake and doesn't look at the returned value.
        const auto absent = manipulator->RemoveEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 1));
        EXPECT_FALSE(manipulator->HasEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 1)));
        (void)absent;

        const MouseInteraction none = Ray(VQ::Vector3(0, 0, 10), 0);
        // A move without a press gives the first warning and isn't passed on: no "move" appears in
        // the calls.
        manipulator->OnMouseMove(none);
        // A release without a press gives a warning too, but it does reach the subclass. That is
        // the first "left up" in the list.
        manipulator->OnLeftMouseUp(none);
        EXPECT_TRUE(manipulator->OnLeftMouseDown(none, 1.0f));
        // A second press during the action is accepted with a warning. The subclass gets no
        // release in between, so the calls show two presses in a row.
        EXPECT_TRUE(manipulator->OnLeftMouseDown(none, 2.0f));
        // The right button was never enabled, so the press is declined, and it adds no warning.
        EXPECT_FALSE(manipulator->OnRightMouseDown(none, 2.0f));
        // Hover is frozen during an action but the subclass still hears of it.
        EXPECT_FALSE(manipulator->OnMouseOver(ManipulatorId(5), none));
        manipulator->OnLeftMouseUp(none);
        EXPECT_EQ(manipulator->m_calls, (std::vector<std::string>{ "left up", "left down 1", "left down 2", "left up" }));
        // The manipulator was never registered with a manager, which is why the messages show id
        // 0.
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{
                                        "Manipulators: MouseMove action received, but this manipulator is not performing an action",
                                        "Manipulators: MouseUp action received, but this manipulator (id: 0) didn't receive MouseDown action before",
                                        "Manipulators: MouseDown action received, but the manipulator (id: 0) is still performing an action" }));
    }

    TEST(BaseManipulator, APressDuringADragEndsTheEarlierUndoBatchBeforeOpeningItsOwn)
    {
        VqTest::RecordingTrace trace;
        const VQ::EntityId entity(3);
        RecordingEditor editor(entity);
        auto manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
        manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, 1));
        const MouseInteraction none = Ray(VQ::Vector3(0, 0, 10), 0);
        EXPECT_TRUE(manipulator->OnLeftMouseDown(none, 1.0f));
        EXPECT_TRUE(manipulator->OnLeftMouseDown(none, 2.0f)); // the drag starts over
        manipulator->OnLeftMouseUp(none);
        // The second press closes the open batch before it begins its own, with no "changed" in
        // front of that "end": the property change is announced once, at the real release. Without
        // the early "end" two batches would open and one would close.
        EXPECT_EQ(editor.m_log, (std::vector<std::string>{ "begin Manipulator Left Mouse Down", "dirty", "refresh 1", "end",
                                    "begin Manipulator Left Mouse Down", "dirty", "refresh 1", "changed 1", "end" }))
            << "every batch opened is closed";
    }

    VQTEST_PLAIN_COMPONENT(FirstEditedPart, "{7C1E2A40-91B3-4F5D-8A6E-3D2C1B0A9F81}");
    VQTEST_PLAIN_COMPONENT(SecondEditedPart, "{7C1E2A40-91B3-4F5D-8A6E-3D2C1B0A9F82}");

    TEST(BaseManipulator, AWholeEntityPairTellsEveryComponentOfItsEntityAtTheRelease)
    {
        const VQ::EntityId entityId(3);
        VQ::Entity entity(entityId);
        auto* first = new FirstEditedPart();
        auto* second = new SecondEditedPart();
        ASSERT_TRUE(entity.AddComponent(first));
        ASSERT_TRUE(entity.AddComponent(second));
        // The component ids aren't fixed in the test, so the expected entries are built from the
        // ids the components report once they belong to the entity.
        const std::string changedFirst = "changed " + std::to_string(first->GetId());
        const std::string changedSecond = "changed " + std::to_string(second->GetId());
        struct Case
        {
            const char* m_name;
            bool m_entityFound;
            std::vector<std::string> m_changed;
        };
        for (const Case& test : { Case{ "entity found", true, { changedFirst, changedSecond } }, Case{ "entity gone", false, {} } })
        {
            VqTest::RecordingTrace trace;
            VqTest::ReflectionApplicationStub application;
            // Knows this one entity, and denies it in the "entity gone" case. The lookup then
            // yields null and the release must do without any components to name.
            application.m_findEntity = [&](const VQ::EntityId& id) { return test.m_entityFound && id == entityId ? &entity : nullptr; };
            RecordingEditor editor(entityId);
            auto manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
            // Component id 0 makes the pair refer to the whole entity. At the release the entity
            // is looked up and a change is announced for each of its components instead of for a
            // component 0.
            manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entityId, 0));
            const MouseInteraction none = Ray(VQ::Vector3(0, 0, 10), 0);
            EXPECT_TRUE(manipulator->OnLeftMouseDown(none, 1.0f));
            manipulator->OnLeftMouseUp(none);
            std::vector<std::string> changed;
            // The log also holds the batch, dirty and refresh entries. They are filtered out,
            // leaving the changes in the order they arrived.
            std::copy_if(editor.m_log.begin(), editor.m_log.end(), std::back_inserter(changed),
                [](const std::string& entry) { return entry.rfind("changed", 0) == 0; });
            EXPECT_EQ(changed, test.m_changed) << test.m_name << ": every component, in the entity's order";
            EXPECT_EQ(trace.Warnings().size(), 1u) << test.m_name << ": the pair without a component is reported";
        }
    }

    // Adds pairs to the manipulator whose action it hears of, the first time it hears of one.
    class PairAddingEditor : public RecordingEditor
    {
    public:
        // The manipulator is kept by reference, so it must outlive this editor.
        PairAddingEditor(VQ::EntityId entity, BaseManipulator& manipulator)
            : RecordingEditor(entity)
            , m_entity(entity)
            , m_manipulator(manipulator)
        {
        }
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair pair, PropertyModificationRefreshLevel level) override
        {
            // Logged before the pairs are added, so the entry for the current pair precedes
            // anything the addition might cause.
            RecordingEditor::InvalidatePropertyDisplayForComponent(pair, level);
            AddPairsOnce();
        }
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override
        {
            RecordingEditor::OnEntityComponentPropertyChanged(componentId);
            AddPairsOnce();
        }
        void AddPairsOnce()
        {
            if (m_added)
            {
                return;
            }
            // Set before the loop, so a notification that arrived while pairs are being added
            // couldn't start a second round of adding.
            m_added = true;
            // Adds 64 pairs, with ids 100 to 163, while the manipulator is still going through its
            // own pairs. A list walked in place could move its storage at this moment.
            for (VQ::ComponentId component = 100; component < 164; ++component)
            {
                m_manipulator.AddEntityComponentIdPair(VQ::EntityComponentIdPair(m_entity, component));
            }
        }
        VQ::EntityId m_entity;
        BaseManipulator& m_manipulator;
        bool m_added = false;
    };

    TEST(BaseManipulator, PairsAddedByAnEditorThatHearsOfADragAreNotHeardOfInThatSameRound)
    {
        VqTest::RecordingTrace trace;
        const VQ::EntityId entity(3);
        const MouseInteraction none = Ray(VQ::Vector3(0, 0, 10), 0);
        struct Case
        {
            const char* m_name;
            int m_step; // the press, a move or the release is the round in which the editor adds pairs
            const char* m_heard;
        };
        for (const Case& test : { Case{ "press", 0, "refresh" }, Case{ "move", 1, "refresh" }, Case{ "release", 2, "changed" } })
        {
            auto manipulator = VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false);
            for (VQ::ComponentId component : { 1u, 2u, 3u })
            {
                manipulator->AddEntityComponentIdPair(VQ::EntityComponentIdPair(entity, component));
            }
            PairAddingEditor editor(entity, *manipulator);
            // Keeps the editor from adding anything until the step under test begins. Clearing the
            // flag below arms it for that step.
            editor.m_added = true;
            // The index is the step number of the case: 0 presses, 1 moves, 2 releases. All three
            // run in order for every case, since a move or a release needs the press before it.
            const std::function<void()> steps[] = { [&] { manipulator->OnLeftMouseDown(none, 1.0f); },
                [&] { manipulator->OnMouseMove(none); }, [&] { manipulator->OnLeftMouseUp(none); } };
            for (int step = 0; step < 3; ++step)
            {
                if (step == test.m_step)
                {
                    editor.m_log.clear();
                    editor.m_added = false;
                }
                steps[step]();
                if (step == test.m_step)
                {
                    const std::string heard = test.m_heard;
                    // Entries are matched by how they begin, because the level or the component id
                    // follows the word. The three original pairs give 3; had the round taken in
                    // the new ones as well, it would be 67.
                    const auto heardOf = std::count_if(editor.m_log.begin(), editor.m_log.end(),
                        [&heard](const std::string& entry) { return entry.rfind(heard, 0) == 0; });
                    EXPECT_TRUE(editor.m_added) << test.m_name;
                    EXPECT_EQ(heardOf, 3) << test.m_name << ": the three pairs there were when the round began";
                }
            }
        }
    }

    // Two handles driven as one; records what was pushed down to them.
    class PairOfHandles : public Manipulators
    {
    public:
        PairOfHandles()
            : m_first(VQStd::make_shared<SphereManipulator>(VQ::Vector3(0, 0, 0), true, false))
            , m_second(VQStd::make_shared<SphereManipulator>(VQ::Vector3(5, 0, 0), true, false))
        {
        }

        VQStd::shared_ptr<SphereManipulator> m_first;
        VQStd::shared_ptr<SphereManipulator> m_second;
        std::vector<std::string> m_pushed;

    protected:
        // The group reaches its members through this function, so an operation on the group, such
        // as Register or AddEntityComponentIdPair, is applied to both handles.
        void ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& fn) override
        {
            fn(m_first.get());
            fn(m_second.get());
        }
        // These four overrides record that the group passed a new value down, and in which order.
        // The handles themselves aren't moved.
        void SetSpaceImpl(const VQ::Transform&) override { m_pushed.push_back("space"); }
        void SetLocalTransformImpl(const VQ::Transform&) override { m_pushed.push_back("transform"); }
        void SetLocalPositionImpl(const VQ::Vector3&) override { m_pushed.push_back("position"); }
        void SetLocalOrientationImpl(const VQ::Quaternion&) override { m_pushed.push_back("orientation"); }
    };

    TEST(Manipulators, ForwardsBookkeepingToEveryMemberAndStoresTheGroupsSpace)
    {
        ManipulatorManager manager(TestManagerId);
        PairOfHandles gizmo;
        EXPECT_FALSE(gizmo.Registered());
        // Unregistering a group that was never registered must do nothing.
        gizmo.Unregister();
        EXPECT_FALSE(gizmo.m_first->Registered());

        gizmo.Register(TestManagerId);
        EXPECT_TRUE(gizmo.m_first->Registered());
        EXPECT_TRUE(gizmo.m_second->Registered());
        gizmo.AddEntityComponentIdPair(VQ::EntityComponentIdPair(VQ::EntityId(6), 2));
        EXPECT_TRUE(gizmo.m_second->HasEntityId(VQ::EntityId(6)));

        EXPECT_FALSE(gizmo.PerformingAction());
        // Presses one member directly, past the group and the manager. A single busy member is
        // enough for the whole group to count as performing an action.
        ASSERT_TRUE(gizmo.m_second->OnLeftMouseDown(Ray(VQ::Vector3(5, 0, 10), Left), 9.0f));
        EXPECT_TRUE(gizmo.PerformingAction());
        gizmo.m_second->OnLeftMouseUp(Ray(VQ::Vector3(5, 0, 10), Left));

        gizmo.RemoveEntityId(VQ::EntityId(6));
        EXPECT_FALSE(gizmo.m_first->HasEntityId(VQ::EntityId(6)));

        gizmo.SetSpace(VQ::Transform::CreateTranslation(VQ::Vector3(1, 2, 3)));
        gizmo.SetLocalTransform(VQ::Transform::CreateTranslation(VQ::Vector3(4, 0, 0)));
        // Replaces the rotation of the stored local transform, and the next call replaces its
        // translation. Together they turn the translation (4, 0, 0) into (0, 7, 0) while the
        // rotation of one radian stays, so neither setter may overwrite the other's part.
        gizmo.SetLocalOrientation(VQ::Quaternion::CreateRotationZ(1.0f));
        gizmo.SetLocalPosition(VQ::Vector3(0, 7, 0));
        // The scale is stored and can be read back, but it adds no entry to m_pushed, which ends
        // with the position.
        gizmo.SetNonUniformScale(VQ::Vector3(2, 2, 2));
        EXPECT_TRUE(gizmo.GetSpace().GetTranslation().IsClose(VQ::Vector3(1, 2, 3)));
        EXPECT_TRUE(gizmo.GetLocalTransform().GetTranslation().IsClose(VQ::Vector3(0, 7, 0)));
        EXPECT_TRUE(gizmo.GetLocalTransform().GetRotation().IsClose(VQ::Quaternion::CreateRotationZ(1.0f)));
        EXPECT_TRUE(gizmo.GetNonUniformScale().IsClose(VQ::Vector3(2, 2, 2)));
        EXPECT_EQ(gizmo.m_pushed, (std::vector<std::string>{ "space", "transform", "orientation", "position" }));

        gizmo.Unregister();
        EXPECT_FALSE(gizmo.Registered());
    }
} // namespace ManipulatorManagerTests

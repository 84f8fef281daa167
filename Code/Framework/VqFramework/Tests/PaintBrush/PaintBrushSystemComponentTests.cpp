/*
 * Drives the component that keeps paint sessions, partly over its bus and partly by direct calls.
 * A start names an entity, opens a brush for the paintable component listening there and returns
 * an id, and later calls reach that brush through the id. Recording paintables note notifications
 * as words, so tests compare whole ordered lists, while a recording trace holds the error and
 * assert texts. Several tests call back from inside a notification, ending sessions, asking for
 * new ones or destroying the component; a brush must still close towards its paintable, and do so
 * once.
 */
#include "PaintableRecorder.h"

#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::PaintBrushSession;
    using VqFramework::PaintBrushSessionBus;
    using VqFramework::PaintBrushSettings;
    using Events = std::vector<std::string>;

    // The component is declared after the trace and the paintables, so it is destroyed before
    // them, and sessions still open at that point can send their closing news to listeners that
    // exist.
    struct PaintSessions : ::testing::Test
    {
        PaintSessions() { m_system.Activate(); }
        ~PaintSessions() override { m_system.Deactivate(); }

        VQ::Uuid Start(VQ::EntityId entity)
        {
            VQ::Uuid id;
            PaintBrushSessionBus::BroadcastResult(id, &PaintBrushSession::StartPaintSession, entity);
            return id;
        }

        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::PaintableRecorder m_other{ VQ::EntityComponentIdPair(VQ::EntityId(5), 1) };
        // A start is given the entity alone, so component 3 of entity 9 has to be looked up; the
        // paintable at entity 5 is there to show that nobody else is told.
        VqFrameworkTest::PaintableRecorder m_paintable{ VQ::EntityComponentIdPair(VQ::EntityId(9), 3) };
        VqFramework::PaintBrushSystemComponent m_system;
        PaintBrushSettings m_settings;
    };

    TEST_F(PaintSessions, EachStartMakesItsOwnSessionForTheEntitysPaintableComponent)
    {
        const VQ::Uuid first = Start(VQ::EntityId(9));
        const VQ::Uuid second = Start(VQ::EntityId(9));
        ASSERT_FALSE(first.IsNull());
        EXPECT_NE(first, second);
        EXPECT_EQ(m_paintable.m_events, (Events{ "entered", "entered" }));
        EXPECT_TRUE(m_other.m_events.empty());

        // Two sessions on one entity have separate brushes: ending the first leaves the second
        // able to stroke, paint and close.
        m_system.EndPaintSession(first);
        m_system.BeginBrushStroke(second, m_settings);
        EXPECT_TRUE(m_system.IsInBrushStroke(second));
        m_system.PaintToLocation(second, VQ::Vector3(1, 2, 3), m_settings);
        // The brush stands where it has just painted, so this makes no stamp and the list below
        // holds no smooth event; the reset after it sends no news either.
        m_system.SmoothToLocation(second, VQ::Vector3(1, 2, 3), m_settings);
        m_system.ResetBrushStrokeTracking(second);
        m_system.EndBrushStroke(second);
        EXPECT_FALSE(m_system.IsInBrushStroke(second));
        m_system.EndPaintSession(second);
        EXPECT_EQ(m_paintable.m_events, (Events{ "entered", "entered", "exited", "started", "paint", "finished", "exited" }));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PaintSessions, UnknownEntitiesAndSessionsAreReported)
    {
        EXPECT_TRUE(Start(VQ::EntityId(77)).IsNull());
        const VQ::Uuid id = Start(VQ::EntityId(9));
        m_system.EndPaintSession(id);
        // This second end, the query below and the paint call with a random id report the same
        // error, which gives the three equal entries in the expected list.
        m_system.EndPaintSession(id);
        EXPECT_FALSE(m_system.IsInBrushStroke(id));
        m_system.PaintToLocation(VQ::Uuid::CreateRandom(), VQ::Vector3(0, 0, 0), m_settings);
        const std::string invalid = "PaintBrushSystemComponent: Paint Brush Session ID isn't valid.";
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "PaintBrushSystemComponent: Entity doesn't have a paintable component.", invalid, invalid, invalid }));
    }

    TEST_F(PaintSessions, EndingASessionDuringAStrokeStillClosesTheStrokeAndPaintMode)
    {
        const VQ::Uuid id = Start(VQ::EntityId(9));
        m_system.BeginBrushStroke(id, m_settings);
        m_system.EndPaintSession(id);
        // The early end is reported, yet the stroke is finished before paint mode is exited, the
        // same order as in a regular close.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "EndPaintMode() called while a brush stroke is still active." }));
        EXPECT_EQ(m_paintable.m_events, (Events{ "entered", "started", "finished", "exited" }));
    }

    //! A paintable that ends its session from inside one of the brush's notifications.
    struct EndingPaintable : VqFrameworkTest::PaintableRecorder
    {
        using PaintableRecorder::PaintableRecorder;
        void Notified(const char* event)
        {
            if (m_endOn == event && m_end)
            {
                // The function is taken out of the member before it runs: ending a session sends
                // further news to this same object, and a function still in place could run again
                // from inside itself. The exchange also keeps it alive during the call.
                std::exchange(m_end, nullptr)();
            }
        }
        void OnPaintModeEntered() override
        {
            PaintableRecorder::OnPaintModeEntered();
            Notified("entered");
        }
        void OnBrushStrokeStarted(const VQ::Color& color) override
        {
            PaintableRecorder::OnBrushStrokeStarted(color);
            Notified("started");
        }
        void OnBrushStrokeFinished() override
        {
            PaintableRecorder::OnBrushStrokeFinished();
            Notified("finished");
        }
        void OnPaintModeExited() override
        {
            PaintableRecorder::OnPaintModeExited();
            Notified("exited");
        }
        void OnPaintStamps(const VQ::Color& color, const VQ::Aabb& area, PointsInStrokeFn& points, BlendFn& blend) override
        {
            PaintableRecorder::OnPaintStamps(color, area, points, blend);
            Notified("paint");
        }
        void OnSmoothStamps(const VQ::Color& color, const VQ::Aabb& area, PointsInStrokeFn& points, VQStd::span<const VQ::Vector3> offsets,
            SmoothingFn& smooth) override
        {
            PaintableRecorder::OnSmoothStamps(color, area, points, offsets, smooth);
            Notified("smooth");
        }
        std::string m_endOn;
        std::function<void()> m_end;
    };

    TEST_F(PaintSessions, APaintableMayEndItsSessionFromInsideTheBrushsNews)
    {
        const struct
        {
            const char* endOn;
            // The list stops growing with the close set off by the named event. For "paint" the
            // session ends inside PaintToLocation, so the smooth call and EndBrushStroke that
            // follow name a closed session and add nothing.
            Events events;
        } rows[] = {
            { "started", { "entered", "started", "finished", "exited" } },
            { "paint", { "entered", "started", "paint", "finished", "exited" } },
            { "smooth", { "entered", "started", "paint", "smooth", "finished", "exited" } },
            { "finished", { "entered", "started", "paint", "smooth", "finished", "exited" } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.endOn);
            EndingPaintable paintable{ VQ::EntityComponentIdPair(VQ::EntityId(11), 2) };
            const VQ::Uuid id = Start(VQ::EntityId(11));
            paintable.m_endOn = row.endOn;
            paintable.m_end = [this, id] { m_system.EndPaintSession(id); };
            m_system.BeginBrushStroke(id, m_settings);
            m_system.PaintToLocation(id, VQ::Vector3(1, 2, 3), m_settings);
            // Moved 8 along X, more than the 2.5 between stamps at default settings, so this call
            // does have stamps to hand over.
            m_system.SmoothToLocation(id, VQ::Vector3(9, 2, 3), m_settings);
            m_system.EndBrushStroke(id);
            EXPECT_EQ(paintable.m_end, nullptr) << "the session was ended";
            EXPECT_EQ(paintable.m_events, row.events);
            EXPECT_FALSE(m_system.IsInBrushStroke(id));
        }
    }

    TEST_F(PaintSessions, APaintableMayEndSessionsWhileTheComponentClosesThem)
    {
        EndingPaintable paintable{ VQ::EntityComponentIdPair(VQ::EntityId(11), 2) };
        {
            // A component apart from the fixture's, which is also connected to the bus; the direct
            // calls below make sure that this one holds the sessions.
            VqFramework::PaintBrushSystemComponent system;
            system.Activate();
            const VQ::Uuid first = system.StartPaintSession(VQ::EntityId(11));
            const VQ::Uuid second = system.StartPaintSession(VQ::EntityId(11));
            paintable.m_endOn = "exited";
            paintable.m_end = [&system, first, second]
            {
                // Runs inside the first close. Neither id is found any more, so both calls report
                // an error and leave the closing to the destructor, which goes on to send the
                // second exit.
                system.EndPaintSession(first);
                system.EndPaintSession(second);
            };
            system.Deactivate();
        }
        EXPECT_EQ(paintable.m_end, nullptr);
        EXPECT_EQ(paintable.m_events, (Events{ "entered", "entered", "exited", "exited" })) << "each brush closed once";
        const std::string invalid = "PaintBrushSystemComponent: Paint Brush Session ID isn't valid.";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ invalid, invalid })) << "the closing sessions are no longer open";
    }

    // The component can go (its entity is destroyed) while a paintable is told of a session's start or end:
    // the call that told it must then not touch the component, and the brush still closes towards the paintable.
    TEST_F(PaintSessions, APaintableMayDestroyTheComponentFromInsideASessionsStartOrEnd)
    {
        const struct
        {
            const char* destroyOn;
            // Chooses the call the component dies in: EndPaintSession if true, StartPaintSession
            // if not.
            bool end;
            Events events;
        } rows[] = {
            { "entered", false, { "entered", "exited" } },
            { "exited", true, { "entered", "exited" } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.destroyOn);
            EndingPaintable paintable{ VQ::EntityComponentIdPair(VQ::EntityId(11), 2) };
            auto system = std::make_unique<VqFramework::PaintBrushSystemComponent>();
            // The table the calls would still write to is filled, so that a write after the component is gone
            // lands in freed buckets.
            for (int i = 0; i < 64; ++i)
            {
                // These sessions belong to the paintable at entity 5, so their news stays out of
                // the compared list.
                system->StartPaintSession(VQ::EntityId(5));
            }
            paintable.m_events.clear();
            paintable.m_endOn = row.destroyOn;
            // Runs while a member function of the component is still on the stack; reset() clears
            // the pointer before it deletes, so the null check below holds.
            paintable.m_end = [&system] { system.reset(); };
            VQ::Uuid id;
            if (row.end)
            {
                paintable.m_endOn.clear();
                id = system->StartPaintSession(VQ::EntityId(11));
                paintable.m_endOn = row.destroyOn;
                system->EndPaintSession(id);
            }
            else
            {
                id = system->StartPaintSession(VQ::EntityId(11));
                EXPECT_TRUE(id.IsNull()) << "no component is left to hold the session";
            }
            EXPECT_EQ(system, nullptr);
            EXPECT_EQ(paintable.m_events, row.events);
        }
    }

    // Activation twice is one activation, deactivation without one does nothing, and the sessions outlive both.
    TEST(PaintBrushSystemComponentLifecycle, ActivatingTwiceOrDeactivatingFirstLeavesOneConnectionOrNone)
    {
        // No fixture here: its own activated component would already be a handler and spoil the
        // checks for none and for exactly one.
        VqTest::RecordingTrace trace;
        VqFrameworkTest::PaintableRecorder paintable{ VQ::EntityComponentIdPair(VQ::EntityId(12), 4) };
        VqFramework::PaintBrushSystemComponent system;
        system.Deactivate();
        EXPECT_FALSE(PaintBrushSessionBus::HasHandlers());
        system.Activate();
        system.Activate();
        EXPECT_EQ(PaintBrushSessionBus::GetTotalNumOfEventHandlers(), 1u);
        VQ::Uuid id;
        PaintBrushSessionBus::BroadcastResult(id, &PaintBrushSession::StartPaintSession, VQ::EntityId(12));
        EXPECT_FALSE(id.IsNull());
        system.Deactivate();
        EXPECT_FALSE(PaintBrushSessionBus::HasHandlers()) << "one deactivation ends a double activation";
        system.Deactivate();
        system.Activate();
        // Starts as true, so a false can come only from a component that answered on the bus after
        // its reactivation.
        bool inStroke = true;
        PaintBrushSessionBus::BroadcastResult(inStroke, &PaintBrushSession::IsInBrushStroke, id);
        EXPECT_FALSE(inStroke);
        // The id is still known after two deactivations; an unknown one would have left an error
        // in the trace, which has to be empty at the end.
        system.EndPaintSession(id);
        EXPECT_EQ(paintable.m_events, (Events{ "entered", "exited" })) << "the session outlived the deactivation";
        system.Deactivate();
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(PaintSessions, DestroyingTheComponentClosesOpenSessions)
    {
        VqFrameworkTest::PaintableRecorder paintable{ VQ::EntityComponentIdPair(VQ::EntityId(11), 2) };
        {
            VqFramework::PaintBrushSystemComponent system;
            system.Activate();
            system.StartPaintSession(VQ::EntityId(11));
            system.Deactivate();
            // Deactivation alone ends nothing, so the list has no exit until the destructor runs
            // at the closing brace.
            EXPECT_EQ(paintable.m_events, (Events{ "entered" }));
        }
        EXPECT_EQ(paintable.m_events, (Events{ "entered", "exited" }));
    }
} // namespace

namespace
{
    // A paintable told that its session closed with the component asks the same component for a new session,
    // and ends that one when it closes in turn: the table being destroyed had a session put in and taken out
    // of it (valgrind: an invalid free). A component that is going starts no session.
    TEST_F(PaintSessions, APaintableAskingForASessionWhileTheComponentClosesThemIsRefused)
    {
        struct Again : VqFrameworkTest::PaintableRecorder
        {
            using PaintableRecorder::PaintableRecorder;
            void OnPaintModeExited() override
            {
                PaintableRecorder::OnPaintModeExited();
                if (m_onExit)
                {
                    m_onExit();
                }
            }
            std::function<void()> m_onExit;
        };
        Again paintable{ VQ::EntityComponentIdPair(VQ::EntityId(11), 2) };
        // Declared outside the block because the function writes it while the component is being
        // destroyed.
        VQ::Uuid second;
        {
            VqFramework::PaintBrushSystemComponent system;
            system.Activate();
            system.StartPaintSession(VQ::EntityId(11));
            int exits = 0;
            paintable.m_onExit = [&]
            {
                if (++exits == 1)
                {
                    // Called from within the destructor; the component refuses and returns a null
                    // id, so no second brush opens and the other branch is not reached.
                    second = system.StartPaintSession(VQ::EntityId(11));
                }
                else
                {
                    system.EndPaintSession(second);
                }
            };
        }
        // The function refers to locals of the block that has ended, so it is dropped before the
        // recorder could use it again.
        paintable.m_onExit = nullptr;
        EXPECT_TRUE(second.IsNull());
        EXPECT_EQ(paintable.m_events, (Events{ "entered", "exited" }));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PaintBrushSystemComponent: Paint session requested from a component that is being destroyed." });
    }
} // namespace
